#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class TextEditorLogic;

// What a list logic may do with its editor panel.
class TextEditor {
public:
    virtual ~TextEditor() = default;

    virtual void showTitle(const QString& title) = 0;
    // Replaces the whole text.
    virtual void showText(const QString& text) = 0;
    // The whole text as it is now.
    virtual QString text() const = 0;
    // Replaces the whole text as one edit the user can undo.
    virtual void replaceTextUndoably(const QString& text) = 0;
    // Adds lines at the end of the text, leaving the caret and the rest of the text alone.
    virtual void appendLines(const QStringList& lines) = 0;
    // Whether the text holds changes that are not in the list file yet.
    virtual void showUnsavedChanges(bool unsaved) = 0;
    // A file import at work: a busy indication, the import button unavailable.
    virtual void showImportProgress(bool working) = 0;
    virtual void showImportButton() = 0;
    virtual void configureSwitch(const QString& title, bool on) = 0;
    // Lines of the list file that the list leaves out; the editor marks them as not understood.
    virtual void markNotUnderstoodLines(const QStringList& lines) = 0;
    // A message for the user; empty hides it.
    virtual void showMessage(const QString& message) = 0;
    // Asks for a GEDCOM file to import without blocking; none when the user cancelled.
    virtual void chooseGedcomFile(
        const QString& message, const QString& directory, std::function<void(std::optional<QUrl> file)> completion)
        = 0;
};

// What the editor panel asks of the logic of its list.
class TextEditorLogic {
public:
    virtual ~TextEditorLogic() = default;

    // The user saved; the text is the editor's whole text.
    virtual void saveText(const QString& text) = 0;
    // The user pressed Return; the text is the whole text before the line break.
    virtual void textDidCommit(const QString& text) = 0;
    // The user changed the text (typing, pasting, undoing); not called for the logic's own changes.
    virtual void textDidChange() = 0;
    // The panel is about to appear; its text is empty and its import button hidden.
    virtual void loadText() = 0;
    virtual void switchDidChange(bool on) = 0;
    virtual void importText() = 0;
};
