#include "ViewTestContext.h"
#include "view/GedcomEditorLogic.h"
#include "view/PeopleEditorLogic.h"
#include "view/PlacesEditorLogic.h"
#include "view/RelationshipsEditorLogic.h"

#include <gtest/gtest.h>

namespace {

// An editor that keeps its text and counts what the logic did with it.
class RecordingEditor : public TextEditor {
public:
    void showTitle(const QString& title) override { shownTitle = title; }
    void showText(const QString& text) override
    {
        currentText = text;
        ++shownTexts;
    }
    QString text() const override { return currentText; }
    void appendLines(const QStringList& lines) override { currentText += lines.join('\n') + '\n'; }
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
        chooser = std::move(completion);
    }

    QString shownTitle;
    QString currentText;
    int shownTexts = 0;
    bool importShown = false;
    QString switchTitle;
    std::optional<bool> switchOn;
    QStringList marked;
    QStringList messages;
    std::function<void(std::optional<QUrl>)> chooser;
};

}

TEST(ListEditorLogicTest, EachEditorShowsItsListAndReloadsOnlyWhatItEdits)
{
    ViewTestState state;
    state.people = QStringList { "Ann Lee" };
    state.relationships = QStringList { "uncle" };
    state.peopleGedcom = QStringList { "John Smith" };
    state.places = { std::make_shared<const Place>("Paris") };

    struct Case {
        const char* title;
        std::function<std::unique_ptr<TextEditorLogic>(TextEditor&, const ViewContext&)> make;
        QString text;
        QStringList reloads;
    };
    const std::vector<Case> cases {
        { "People List", [](TextEditor& e, const ViewContext& c) { return std::make_unique<PeopleEditorLogic>(e, c); },
            "Ann Lee\n", { "people(action: Pelmora.PeopleUserAction.reloadPeople)" } },
        { "Relationship Manager",
            [](TextEditor& e, const ViewContext& c) { return std::make_unique<RelationshipsEditorLogic>(e, c); },
            "uncle\n", { "people(action: Pelmora.PeopleUserAction.reloadRelationships)" } },
        { "GEDCOM Names", [](TextEditor& e, const ViewContext& c) { return std::make_unique<GedcomEditorLogic>(e, c); },
            "John Smith\n", {} },
        { "Custom Places List",
            [](TextEditor& e, const ViewContext& c) { return std::make_unique<PlacesEditorLogic>(e, c); }, "Paris\n",
            { "places(action: Pelmora.PlacesUserAction.reload)" } },
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.title);
        ViewTestContext test(state.make());
        RecordingEditor editor;
        const std::unique_ptr<TextEditorLogic> logic = entry.make(editor, test.context());
        logic->loadText();
        EXPECT_EQ(editor.shownTitle, entry.title);
        EXPECT_EQ(editor.currentText, entry.text);
        EXPECT_EQ(test.performed(), entry.reloads);
        EXPECT_EQ(editor.importShown, QString(entry.title) == "GEDCOM Names");
        EXPECT_EQ(editor.switchOn.has_value(), QString(entry.title) == "People List");
    }
}

TEST(ListEditorLogicTest, ShowingTheEditorAgainKeepsOneSubscription)
{
    ViewTestState state;
    state.people = QStringList { "Ann Lee" };
    ViewTestContext test(state.make());
    RecordingEditor editor;
    PeopleEditorLogic logic(editor, test.context());
    logic.loadText();
    logic.loadText();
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
    ViewTestContext test(state.make());
    RecordingEditor editor;
    PlacesEditorLogic logic(editor, test.context());
    logic.loadText();
    editor.currentText = "Paris\nRome\n";

    state.places = { std::make_shared<const Place>("Paris"), std::make_shared<const Place>("Berlin") };
    test.publish(state.make());
    EXPECT_EQ(editor.currentText, "Paris\nRome\nBerlin\n") << "the typed line stays, the new place is added";

    logic.textDidCommit("Paris\nRome\nBerlin");
    state.places = { std::make_shared<const Place>("Paris"), std::make_shared<const Place>("Rome"),
        std::make_shared<const Place>("Berlin") };
    test.publish(state.make());
    EXPECT_EQ(editor.currentText, "Paris\nRome\nBerlin\n") << "the state's answer to a commit is not shown again";

    state.places = { std::make_shared<const Place>("Oslo") };
    test.publish(state.make());
    EXPECT_EQ(editor.currentText, "Oslo\n") << "without unsaved changes the list replaces the text";
}

TEST(ListEditorLogicTest, SaveSendsUpdateSaveAndFinishInOrder)
{
    ViewTestContext test(ViewTestState {}.make());
    RecordingEditor editor;
    GedcomEditorLogic logic(editor, test.context());
    logic.loadText();
    logic.saveText("John Smith\n");
    EXPECT_EQ(test.performed(),
        (QStringList {
            "people(action: Pelmora.PeopleUserAction.updateGedcomPeople(peopleText: Optional(\"John Smith\\n\")))",
            "people(action: Pelmora.PeopleUserAction.saveGedcomPeople)",
            "settings(action: Pelmora.SettingsUserAction.finishEditing)" }));
    EXPECT_EQ(test.usage, QStringList { "GEDCOM-Save" });
}

TEST(ListEditorLogicTest, TheContactsSwitchFollowsTheStoredSetting)
{
    ViewTestContext test(ViewTestState {}.make());
    RecordingEditor editor;
    PeopleEditorLogic logic(editor, test.context());
    logic.loadText();
    EXPECT_EQ(editor.switchTitle, "Enable Contacts Lookup");
    EXPECT_EQ(editor.switchOn, false);
    logic.switchDidChange(true);
    EXPECT_EQ(test.performed().last(), "people(action: Pelmora.PeopleUserAction.makeContactsLookup(enabled: true))");
}

// The entries reach the lists without control characters, one per line as typed.
TEST(ListEditorLogicTest, EntriesAreSentWithoutControlCharacters)
{
    struct Case {
        const char* title;
        std::function<std::unique_ptr<TextEditorLogic>(TextEditor&, const ViewContext&)> make;
    };
    const std::vector<Case> cases {
        { "people", [](TextEditor& e, const ViewContext& c) { return std::make_unique<PeopleEditorLogic>(e, c); } },
        { "relationships",
            [](TextEditor& e, const ViewContext& c) { return std::make_unique<RelationshipsEditorLogic>(e, c); } },
        { "GEDCOM names",
            [](TextEditor& e, const ViewContext& c) { return std::make_unique<GedcomEditorLogic>(e, c); } },
        { "places", [](TextEditor& e, const ViewContext& c) { return std::make_unique<PlacesEditorLogic>(e, c); } },
    };
    const QString typed = QStringLiteral("Ro") + QChar(0) + QStringLiteral("se\r\nAnn\tLee") + QChar(0x1b) + '\n';
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.title);
        ViewTestContext test(ViewTestState {}.make());
        RecordingEditor editor;
        const std::unique_ptr<TextEditorLogic> logic = entry.make(editor, test.context());
        logic->loadText();
        const int before = test.performed().size();
        logic->textDidCommit(typed);
        logic->saveText(typed);
        const QStringList sent = test.performed().mid(before);
        ASSERT_GE(sent.size(), 2);
        for (const int at : { 0, sent.size() - 3 }) {
            EXPECT_TRUE(sent[at].contains(QStringLiteral("\"Rose\\nAnn Lee\\n\""))) << sent[at].toStdString();
        }
    }
}
