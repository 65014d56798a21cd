#pragma once

#include "AppLogic/Actions/UserAction.h"
#include "AppLogic/Data/DataState.h"
#include "AppLogic/Data/ObservableVariable.h"
#include "AppLogic/Services/ListFiles.h"
#include "base/GedcomImport.h"
#include "view/ListDrafts.h"
#include "view/StateReader.h"
#include "view/TextEditorLogic.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

struct ViewContext;

// What every list logic reads and sends through: the list file's text (for the lines the list
// leaves out), the intent sink, the list drafts, and the release of the skipped lines of a list
// file that the user removed, so that the next save of the file lets them go.
struct ListFileChannels {
    std::function<ListFiles::FileText(const QString& fileName)> readListFile;
    std::function<void(const UserAction&)> perform;
    std::shared_ptr<ListDrafts> drafts;
    std::function<void(const QString& fileName, const QStringList& lines)> releaseSkippedLines;
};

// What the list logics reach of the program: their parts of the state, the list file reads and
// sinks, the usage events and the GEDCOM file read.
struct ListEditorParts {
    StateReader<PeopleDataRef> people;
    StateReader<PlacesDataRef> places;
    StateReader<bool> contactsLookupEnabled;
    ListFileChannels channels;
    std::function<void(const QString& eventName)> reportUsage;
    // Reads a GEDCOM file off the main thread; `done` runs on the main thread.
    std::function<void(const QString& path, std::function<void(const GedcomImport& imported)> done)> readGedcomFile;
};

// The parts over the context's data state, sinks, list file read and services.
ListEditorParts listEditorParts(const ViewContext& context);

// What the four list logics share: the list is shown as text, one entry per line; Return sends
// the text to the state, Save sends it, writes the list file and ends the editing. Text that is
// not in the list file yet, committed with Return or not, is kept as the list's draft until it
// is saved: the editor shows it again when it comes back, and entries that arrive from elsewhere
// (a reload of the file included) are added below the user's lines instead of replacing them.
class ListEditorLogic : public QObject, public TextEditorLogic {
    Q_OBJECT
public:
    // The list in its text form, as the state holds it, and the list file channels.
    ListEditorLogic(TextEditor& editor, StateReader<QString> listText, ListFileChannels channels);

    void saveText(const QString& text) override;
    void textDidCommit(const QString& text) override;
    void textDidChange() override;
    void loadText() override;
    void switchDidChange(bool on) override;
    void importText() override;

protected:
    virtual QString title() const = 0;
    // Done after the title, before the reload: a switch, the import button.
    virtual void prepareEditor();
    // The action that reads the list file again; none when there is none.
    virtual std::optional<UserAction> reloadAction() const = 0;
    virtual UserAction updateAction(const QString& text) const = 0;
    virtual UserAction saveAction() const = 0;
    // The list file and its format, for the lines the list leaves out.
    virtual QString listFileName() const = 0;
    virtual bool isPlacesList() const { return false; }
    // After the update action of a commit, and after the save.
    virtual void didCommit() { }
    virtual void didSave() { }

    TextEditor& editor() { return editor_; }
    void perform(const UserAction& action) const { channels_.perform(action); }
    // Keeps the editor's text as the list's draft, or lets the draft go when the text is the saved
    // list again; the editor shows which.
    void updateDraft();

private:
    void handleListText(const QString& text);
    bool hasUnsavedChanges() const;
    QString withNotUnderstoodLines(const QString& text) const;
    QStringList readNotUnderstoodLines() const;
    void releaseRemovedLines(const QString& text);

    TextEditor& editor_;
    StateReader<QString> listText_;
    ListFileChannels channels_;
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
// The entries one per line, each with its line break.
QString entriesText(const QStringList& entries);
