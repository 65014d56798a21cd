#pragma once

#include "ui/widgets/OpenFileDialog.h"
#include "view/TextEditorLogic.h"
#include "view/TextEditorViewModel.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class VXButton;
class VXTextView;

// The list editor: one plain-text panel for the people, relationships, GEDCOM-names and places
// lists. It knows nothing about lists and forwards the user's gestures to its logic.
class TextEditorPanel : public QWidget, public TextEditor {
    Q_OBJECT
public:
    // Makes the logic of a list over its editor panel.
    using LogicMaker = std::function<std::unique_ptr<TextEditorLogic>(TextEditor& editor)>;

    // The plain editor, with no list behind it.
    explicit TextEditorPanel(TextEditorViewModel viewModel, QWidget* parent = nullptr);
    // The editor of a list, over the logic the maker makes for it.
    TextEditorPanel(TextEditorViewModel viewModel, const LogicMaker& makeLogic, QWidget* parent = nullptr);
    ~TextEditorPanel() override;

    TextEditorLogic* logic() const { return logic_.get(); }
    // The dialog the import button shows; the platform's open dialog unless replaced.
    void setOpenFileDialog(OpenFileDialog dialog) { openFileDialog_ = std::move(dialog); }

    void showTitle(const QString& title) override;
    void showText(const QString& text) override;
    QString text() const override;
    void replaceTextUndoably(const QString& text) override;
    void appendLines(const QStringList& lines) override;
    void showUnsavedChanges(bool unsaved) override;
    void showImportProgress(bool working) override;
    void showImportButton() override;
    void configureSwitch(const QString& title, bool on) override;
    void markNotUnderstoodLines(const QStringList& lines) override;
    void showMessage(const QString& message) override;
    void chooseGedcomFile(const QString& message, const QString& directory,
        std::function<void(std::optional<QUrl> file)> completion) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void highlightNotUnderstoodLines();
    // Runs a change of the text that is not the user's: the logic does not hear of it.
    template <class Change>
    void changeTextQuietly(Change change);

    TextEditorViewModel viewModel_;
    std::unique_ptr<TextEditorLogic> logic_;
    OpenFileDialog openFileDialog_;
    QStringList notUnderstoodLines_;
    QLabel* descriptionTitle_ = nullptr;
    VXTextView* textEditor_ = nullptr;
    VXButton* reloadButton_ = nullptr;
    VXButton* importButton_ = nullptr;
    VXButton* saveButton_ = nullptr;
    VXButton* switchButton_ = nullptr;
    QLabel* messageLabel_ = nullptr;
    QLabel* notUnderstoodLabel_ = nullptr;
    QProgressBar* importProgress_ = nullptr;
    bool changingTextQuietly_ = false;
};
