/*
 * Checks the logic behind the editors for people, relationships, GEDCOM names and places without a
 * window. A RecordingEditor takes the place of the text editor and keeps what the logic shows,
 * while a TestViewContext supplies the state and records the actions sent. loadText() shows the
 * list and subscribes to the state, textDidChange() and textDidCommit() report typing, saveText()
 * sends the list off, and publish() plays a new state back to the logic. Unsaved text is held in
 * the context's drafts, so it outlives both the editor and its logic.
 */
#include "FlipPhotoTestStates.h"
#include "MainQueueWait.h"
#include "TestViewContext.h"
#include "view/GedcomEditorLogic.h"
#include "view/PeopleEditorLogic.h"
#include "view/PlacesEditorLogic.h"
#include "view/RelationshipsEditorLogic.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// An editor that keeps its text and counts what the logic did with it.
class RecordingEditor : public TextEditor {
public:
    void showTitle(const QString& title) override { shownTitle = title; }
    void showText(const QString& text) override
    {
        currentText = text;
        // Counts whole lists shown by the logic; replaceTextUndoably() and appendLines() leave the
        // counter alone, so tests can tell a reload from an edit.
        ++shownTexts;
    }
    QString text() const override { return currentText; }
    void replaceTextUndoably(const QString& text) override { currentText = text; }
    void appendLines(const QStringList& lines) override
    {
        // Finishes an open last line first, or the new entry would run into it: "Cy" plus "Dee"
        // gives "Cy\nDee\n".
        if (!currentText.isEmpty() && !currentText.endsWith('\n')) {
            currentText += '\n';
        }
        // The text ends with a line break after each call; an empty list would still add one.
        currentText += lines.join('\n') + '\n';
    }
    void showUnsavedChanges(bool unsaved) override { showsUnsaved = unsaved; }
    void showImportProgress(bool working) override { importWorking = working; }
    void showImportButton() override { importShown = true; }
    void configureSwitch(const QString& title, bool on) override
    {
        switchTitle = title;
        switchOn = on;
    }
    void markNotUnderstoodLines(const QStringList& lines) override { marked = lines; }
    void showMessage(const QString& message) override { messages << message; }
    void chooseGedcomFile(const QString&, const QString&, std::function<void(std::optional<QUrl>)> completion) override
    {
        // No dialog opens. The completion is kept, and nothing counts as chosen until it is
        // called.
        chooser = std::move(completion);
    }

    QString shownTitle;
    QString currentText;
    int shownTexts = 0;
    bool importShown = false;
    bool showsUnsaved = false;
    bool importWorking = false;
    QString switchTitle;
    // Empty until configureSwitch() is called, which tells an editor without a switch from one
    // whose switch is off.
    std::optional<bool> switchOn;
    QStringList marked;
    QStringList messages;
    std::function<void(std::optional<QUrl>)> chooser;
};

}

TEST(ListEditorLogicTest, EachEditorShowsItsListAndReloadsOnlyWhatItEdits)
{
    // Each list has a different entry, so an editor that read the wrong one would show the wrong
    // text.
    ViewTestState state;
    state.people = QStringList { "Ann Lee" };
    state.relationships = QStringList { "uncle" };
    state.peopleGedcom = QStringList { "John Smith" };
    state.places = { std::make_shared<const Place>("Paris") };

    // The logics are different types, so each case brings a function that makes its own and
    // returns it as the common base. An empty reloads list means that loading sends no action, as
    // for the GEDCOM names.
    struct Case {
        const char* title;
        std::function<std::unique_ptr<TextEditorLogic>(TextEditor&, const ListEditorParts&)> make;
        QString text;
        QStringList reloads;
    };
    const std::vector<Case> cases {
        { "People List",
            [](TextEditor& e, const ListEditorParts& p) { return std::make_unique<PeopleEditorLogic>(e, p); },
            "Ann Lee\n", { "people(action: Pelmora.PeopleUserAction.reloadPeople)" } },
        { "Relationship Manager",
            [](TextEditor& e, const ListEditorParts& p) { return std::make_unique<RelationshipsEditorLogic>(e, p); },
            "uncle\n", { "people(action: Pelmora.PeopleUserAction.reloadRelationships)" } },
        { "GEDCOM Names",
            [](TextEditor& e, const ListEditorParts& p) { return std::make_unique<GedcomEditorLogic>(e, p); },
            "John Smith\n", {} },
        { "Custom Places List",
            [](TextEditor& e, const ListEditorParts& p) { return std::make_unique<PlacesEditorLogic>(e, p); },
            "Paris\n", { "places(action: Pelmora.PlacesUserAction.reload)" } },
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.title);
        // A new context for each case, so that performed() holds the actions of this editor alone.
        TestViewContext test(state.make());
        RecordingEditor editor;
        // The logic works on the editor by reference, so the editor is declared first and
        // destroyed last.
        const std::unique_ptr<TextEditorLogic> logic = entry.make(editor, listEditorParts(test.context()));
        logic->loadText();
        EXPECT_EQ(editor.shownTitle, entry.title);
        EXPECT_EQ(editor.currentText, entry.text);
        EXPECT_EQ(test.performed(), entry.reloads);
        // The title is turned into a QString because comparing two C strings with == would compare
        // their addresses.
        EXPECT_EQ(editor.importShown, QString(entry.title) == "GEDCOM Names");
        EXPECT_EQ(editor.switchOn.has_value(), QString(entry.title) == "People List");
    }
}

TEST(ListEditorLogicTest, ShowingTheEditorAgainKeepsOneSubscription)
{
    ViewTestState state;
    state.people = QStringList { "Ann Lee" };
    TestViewContext test(state.make());
    RecordingEditor editor;
    PeopleEditorLogic logic(editor, listEditorParts(test.context()));
    logic.loadText();
    logic.loadText();
    // Read after both loads, so it does not matter how often they showed the text. With two
    // subscriptions the publish below would show it twice and the count would rise by 2.
    const int shown = editor.shownTexts;

    state.people = QStringList { "Ann Lee", "Bob Stone" };
    test.publish(state.make());
    EXPECT_EQ(editor.shownTexts, shown + 1);
    EXPECT_EQ(editor.currentText, "Ann Lee\nBob Stone\n");
}

TEST(ListEditorLogicTest, EntriesFromElsewhereJoinTheUsersUnsavedLines)
{
    ViewTestState state;
    state.places = { std::make_shared<const Place>("Paris") };
    TestViewContext test(state.make());
    RecordingEditor editor;
    PlacesEditorLogic logic(editor, listEditorParts(test.context()));
    logic.loadText();
    // Typed without telling the logic: the line Rome has to be found by looking at the editor's
    // text when the next state arrives.
    editor.currentText = "Paris\nRome\n";

    state.places = { std::make_shared<const Place>("Paris"), std::make_shared<const Place>("Berlin") };
    test.publish(state.make());
    EXPECT_EQ(editor.currentText, "Paris\nRome\nBerlin\n") << "the typed line stays, the new place is added";

    // The commit sends the list without a final line break, and the state answers with the same
    // three places. The editor's text, which ends with one, must stay as it is.
    logic.textDidCommit("Paris\nRome\nBerlin");
    state.places = { std::make_shared<const Place>("Paris"), std::make_shared<const Place>("Rome"),
        std::make_shared<const Place>("Berlin") };
    test.publish(state.make());
    EXPECT_EQ(editor.currentText, "Paris\nRome\nBerlin\n") << "the state's answer to a commit is not shown again";

    // Committed with Return is not saved: a list read from the file again joins the text too.
    state.places = { std::make_shared<const Place>("Paris"), std::make_shared<const Place>("Oslo") };
    test.publish(state.make());
    EXPECT_EQ(editor.currentText, "Paris\nRome\nBerlin\nOslo\n") << "the committed lines stay";

    // Saving ends the unsaved state, so the next list replaces the whole text instead of being
    // merged into it.
    logic.saveText(editor.currentText);
    state.places = { std::make_shared<const Place>("Lima") };
    test.publish(state.make());
    EXPECT_EQ(editor.currentText, "Lima\n") << "without unsaved changes the list replaces the text";
}

TEST(ListEditorLogicTest, TypedTextOutlivesItsEditorAndTheReloadOfTheFile)
{
    struct Case {
        const char* title;
        std::function<std::unique_ptr<TextEditorLogic>(TextEditor&, const ListEditorParts&)> make;
        // Puts a list into the field of the state that this editor edits, so that one test body
        // can serve all the cases.
        std::function<void(ViewTestState&, const QStringList&)> setList;
    };
    const auto setPeople = [](ViewTestState& state, const QStringList& list) { state.people = list; };
    const std::vector<Case> cases {
        { "people", [](TextEditor& e, const ListEditorParts& p) { return std::make_unique<PeopleEditorLogic>(e, p); },
            setPeople },
        { "relationships",
            [](TextEditor& e, const ListEditorParts& p) { return std::make_unique<RelationshipsEditorLogic>(e, p); },
            [](ViewTestState& state, const QStringList& list) { state.relationships = list; } },
        { "GEDCOM names",
            [](TextEditor& e, const ListEditorParts& p) { return std::make_unique<GedcomEditorLogic>(e, p); },
            [](ViewTestState& state, const QStringList& list) { state.peopleGedcom = list; } },
        { "places", [](TextEditor& e, const ListEditorParts& p) { return std::make_unique<PlacesEditorLogic>(e, p); },
            [](ViewTestState& state, const QStringList& list) {
                // The other lists are assigned whole, but places are pushed one by one, so the old
                // ones must go first or the second call would repeat them.
                state.places.clear();
                for (const QString& name : list) {
                    state.places.push_back(std::make_shared<const Place>(name));
                }
            } },
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.title);
        ViewTestState state;
        entry.setList(state, { "Ann Lee", "Eve Moss" });
        TestViewContext test(state.make());
        {
            // The logic and the editor both end with this block. What the second editor shows can
            // therefore come only from the context, which lives on.
            RecordingEditor editor;
            const std::unique_ptr<TextEditorLogic> logic = entry.make(editor, listEditorParts(test.context()));
            logic->loadText();
            ASSERT_EQ(editor.currentText, "Ann Lee\nEve Moss\n");
            EXPECT_FALSE(editor.showsUnsaved);
            // Against the list just shown, this deletes Eve Moss and adds Bob Stone; both changes
            // have to survive.
            editor.currentText = "Ann Lee\nBob Stone\n";
            logic->textDidChange();
            logic->textDidCommit(editor.currentText);
            // Typed after the commit and left without a line break, so the draft must hold the
            // latest text and not just the committed one.
            editor.currentText += "Cy Twombly";
            logic->textDidChange();
            EXPECT_TRUE(editor.showsUnsaved);
        }
        EXPECT_FALSE(test.drafts->isEmpty());

        // The editor comes back; the reload of the file, changed by another program, follows.
        RecordingEditor editor;
        const std::unique_ptr<TextEditorLogic> logic = entry.make(editor, listEditorParts(test.context()));
        logic->loadText();
        // The text comes back exactly as it was left, still without a break after the last line.
        EXPECT_EQ(editor.currentText, "Ann Lee\nBob Stone\nCy Twombly");
        EXPECT_TRUE(editor.showsUnsaved);
        // Eve Moss was already in the list when the draft began, so her absence from the text
        // counts as a deletion. Dee Ray was not, so she is added, after a line break that finishes
        // Cy Twombly's line.
        entry.setList(state, { "Ann Lee", "Eve Moss", "Dee Ray" });
        test.publish(state.make());
        EXPECT_EQ(editor.currentText, "Ann Lee\nBob Stone\nCy Twombly\nDee Ray\n")
            << "the draft stays, a new entry of the file joins it, a deleted one stays deleted";

        // Typing the saved list back lets the draft go.
        editor.currentText = "Ann Lee\nEve Moss\n";
        logic->textDidChange();
        EXPECT_FALSE(editor.showsUnsaved);
        EXPECT_TRUE(test.drafts->isEmpty());
        // The other way to end a draft: a change creates it again, and saving removes it together
        // with the unsaved mark.
        editor.currentText = "Ann Lee\n";
        logic->textDidChange();
        logic->saveText(editor.currentText);
        EXPECT_FALSE(editor.showsUnsaved);
        EXPECT_TRUE(test.drafts->isEmpty());
    }
}

TEST(ListEditorLogicTest, AGedcomImportRunsOffTheMainThreadAndShowsItsProgress)
{
    QTemporaryDir folder;
    // In a URL, # starts the fragment and % an escape, so this name shows that the path survives
    // the way through QUrl and that the message gives it in plain form.
    const QString tree = folder.filePath("Lee family #2 100%.ged");
    QFile file(tree);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ann /Lee/\n");
    // Closed before the import, because buffered text might otherwise not be on disk when the file
    // is read.
    file.close();
    TestViewContext test(ViewTestState {}.make());
    RecordingEditor editor;
    GedcomEditorLogic logic(editor, listEditorParts(test.context()));
    logic.loadText();
    logic.importGedcomFile(QUrl::fromLocalFile(tree));
    // The names come back through the main queue, never inside the call.
    EXPECT_TRUE(editor.importWorking);
    // Still empty right after the call: the progress has been shown, but the names have not
    // arrived.
    EXPECT_EQ(editor.currentText, "");
    ASSERT_FALSE(editor.messages.isEmpty());
    EXPECT_EQ(editor.messages.last(), QString::fromUtf8("Reading Lee family #2 100%.ged…"));
    // Fatal, because the checks below make sense only once the import has ended.
    ASSERT_TRUE(waitOnMainQueue([&editor] { return !editor.importWorking; }));
    // There is no final line break, so the names did not come through appendLines(), which would
    // have added one.
    EXPECT_EQ(editor.currentText, "Ann Lee");
    EXPECT_EQ(editor.messages.last(), "1 name read from the file; save to keep it.");
    // An import changes just the text. Until it is saved it counts as typed text, with the unsaved
    // mark and a draft.
    EXPECT_TRUE(editor.showsUnsaved);
    EXPECT_FALSE(test.drafts->isEmpty());
}

TEST(ListEditorLogicTest, SaveSendsUpdateSaveAndFinishInOrder)
{
    TestViewContext test(ViewTestState {}.make());
    RecordingEditor editor;
    GedcomEditorLogic logic(editor, listEditorParts(test.context()));
    logic.loadText();
    logic.saveText("John Smith\n");
    // The order matters: the update hands the typed text over, the save stores what was handed
    // over, and then editing ends. The whole record is compared, so loading must have sent
    // nothing. The extra parentheses keep the preprocessor from splitting the braced list at its
    // commas.
    EXPECT_EQ(test.performed(),
        (QStringList {
            "people(action: Pelmora.PeopleUserAction.updateGedcomPeople(peopleText: Optional(\"John Smith\\n\")))",
            "people(action: Pelmora.PeopleUserAction.saveGedcomPeople)",
            "settings(action: Pelmora.SettingsUserAction.finishEditing)" }));
    EXPECT_EQ(test.usageEvents(), QStringList { "GEDCOM-Save" });
}

TEST(ListEditorLogicTest, TheContactsSwitchFollowsTheStoredSetting)
{
    ViewTestState state;
    TestViewContext test(state.make());
    RecordingEditor editor;
    PeopleEditorLogic logic(editor, listEditorParts(test.context()));
    logic.loadText();
    EXPECT_EQ(editor.switchTitle, "Enable Contacts Lookup");
    EXPECT_EQ(editor.switchOn, false);
    logic.switchDidChange(true);
    // Takes the last action because loading the people list has already sent a reload. The switch
    // asks for the change; the stored setting changes with the state published below.
    EXPECT_EQ(test.performed().last(), "people(action: Pelmora.PeopleUserAction.makeContactsLookup(enabled: true))");

    // The stored setting changes, by the switch or elsewhere: the switch follows it.
    const SettingsDataRef defaults = state.settings;
    state.settings = std::make_shared<const SettingsData>(
        defaults->imageFile(), true, defaults->backupFolder(), defaults->recentTags());
    test.publish(state.make());
    EXPECT_EQ(editor.switchOn, true);
    state.settings = defaults;
    test.publish(state.make());
    EXPECT_EQ(editor.switchOn, false);
    // Cleared so that the value checked below can come only from the second load and not from the
    // publish before it.
    editor.switchOn.reset();
    logic.loadText();
    EXPECT_EQ(editor.switchOn, false) << "shown again, the switch shows the stored setting";
}

// The entries reach the lists without control characters, one per line as typed.
TEST(ListEditorLogicTest, EntriesAreSentWithoutControlCharacters)
{
    struct Case {
        const char* title;
        std::function<std::unique_ptr<TextEditorLogic>(TextEditor&, const ListEditorParts&)> make;
    };
    const std::vector<Case> cases {
        { "people", [](TextEditor& e, const ListEditorParts& p) { return std::make_unique<PeopleEditorLogic>(e, p); } },
        { "relationships",
            [](TextEditor& e, const ListEditorParts& p) { return std::make_unique<RelationshipsEditorLogic>(e, p); } },
        { "GEDCOM names",
            [](TextEditor& e, const ListEditorParts& p) { return std::make_unique<GedcomEditorLogic>(e, p); } },
        { "places", [](TextEditor& e, const ListEditorParts& p) { return std::make_unique<PlacesEditorLogic>(e, p); } },
    };
    // Contains a NUL inside Rose, a CR LF line end, a tab and an escape character after Lee. The
    // NUL and the escape disappear, CR LF becomes one line break and the tab a space, which gives
    // "Rose\nAnn Lee\n".
    const QString typed = QStringLiteral("Ro") + QChar(0) + QStringLiteral("se\r\nAnn\tLee") + QChar(0x1b) + '\n';
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.title);
        TestViewContext test(ViewTestState {}.make());
        RecordingEditor editor;
        const std::unique_ptr<TextEditorLogic> logic = entry.make(editor, listEditorParts(test.context()));
        logic->loadText();
        // Loading already sends a reload from some of the editors, so the actions up to here are
        // left out of the check.
        const int before = test.performed().size();
        logic->textDidCommit(typed);
        logic->saveText(typed);
        const QStringList sent = test.performed().mid(before);
        ASSERT_GE(sent.size(), 2);
        // Index 0 is the update from the commit. Saving sends update, save and finish, so its
        // update is third from the end: with one action from the commit and three from the save,
        // that is index 1.
        for (const int at : { 0, sent.size() - 3 }) {
            EXPECT_TRUE(sent[at].contains(QStringLiteral("\"Rose\\nAnn Lee\\n\""))) << sent[at].toStdString();
        }
    }
}
