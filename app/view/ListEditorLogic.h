#pragma once

#include "AppLogic/Data/ObservableVariable.h"
#include "view/TextEditorLogic.h"
#include "view/ViewContext.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// What the four list logics share: the list is shown as text, one entry per line; Return sends
// the text to the state, Save sends it, writes the list file and ends the editing. Text that is
// not in the list file yet, committed with Return or not, is kept as the list's draft until it
// is saved: the editor shows it again when it comes back, and entries that arrive from elsewhere
// (a reload of the file included) are added below the user's lines instead of replacing them.
class ListEditorLogic : public QObject, public TextEditorLogic {
    Q_OBJECT
public:
    ListEditorLogic(TextEditor& editor, const ViewContext& context);

    void saveText(const QString& text) override;
    void textDidCommit(const QString& text) override;
    void textDidChange() override;
    void loadText() override;
    void switchDidChange(bool on) override;
    void importText() override;

protected:
    virtual QString title() const = 0;
    // Done after the title, before the reload: a switch, the import button.
    virtual void prepareEditor(const DataState& state);
    // The action that reads the list file again; none when there is none.
    virtual std::optional<UserAction> reloadAction() const = 0;
    // The list of the state in its text form.
    virtual QString listText(const DataState& state) const = 0;
    virtual UserAction updateAction(const QString& text) const = 0;
    virtual UserAction saveAction() const = 0;
    // The list file and its format, for the lines the list leaves out.
    virtual QString listFileName() const = 0;
    virtual bool isPlacesList() const { return false; }
    // Called for every state before the list is compared.
    virtual void observeState(const DataState& state);
    // After the update action of a commit, and after the save.
    virtual void didCommit() { }
    virtual void didSave() { }

    TextEditor& editor() { return editor_; }
    const ViewContext& context() const { return context_; }
    // Keeps the editor's text as the list's draft, or lets the draft go when the text is the saved
    // list again; the editor shows which.
    void updateDraft();

private:
    void handleDataState(const DataState& state);
    bool hasUnsavedChanges() const;
    QString withNotUnderstoodLines(const QString& text) const;
    QStringList readNotUnderstoodLines() const;
    void releaseRemovedLines(const QString& text);

    TextEditor& editor_;
    ViewContext context_;
    Disposable subscription_;
    bool subscribed_ = false;
    // Lines of the list file that the list leaves out, shown below the entries.
    QStringList notUnderstoodLines_;
    // The state's list as last taken in.
    std::optional<QString> shownListText_;
    // The text that matches the list file as last read or saved.
    QString savedText_;
    bool committing_ = false;
    // Whether the editor's text was last kept as the list's draft.
    bool draftKept_ = false;
};

// The lines of the text that are not blank, as they stand.
QStringList entryLines(const QString& text);
