/*
 * Drives the text and list editor panels, and the factory that makes them, with simulated keys and
 * clicks, and compares what reaches the store. A TestViewContext holds the published state and
 * records intents and usage events; in the people tests an update intent is parsed and published
 * again, so Return and Save run the round trip from text to state and back to the panel. The
 * people file on disk is shared by the fixture's tests, which remove it before and after each run.
 * A context must be made from the finished state before its panel, and must outlive it.
 */
#include "ui/panels/TextEditorPanel.h"
#include "AppLogic/Services/ListFiles.h"
#include "FlipPhotoTestStates.h"
#include "FocusSupport.h"
#include "MainQueueWait.h"
#include "PanelTestSupport.h"
#include "TestViewContext.h"
#include "config/Settings.h"
#include "ui/PanelFactory.h"
#include "ui/panels/DoublePhotoViewController.h"
#include "ui/panels/LanguageTaggingPanelF.h"
#include "view/GedcomEditorLogic.h"
#include "view/PeopleEditorLogic.h"
#include "view/PlacesEditorLogic.h"
#include "view/RelationshipsEditorLogic.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The file path comes from the settings and is the same for each test, so a file left behind would
// show its lines in the next test's editor. It is removed before the test as well, which covers an
// earlier run that ended without TearDown.
class TextEditorPanelTest : public testing::Test {
protected:
    void SetUp() override { QFile::remove(ListFiles::filePath(Settings::people().peopleFileName)); }
    void TearDown() override { QFile::remove(ListFiles::filePath(Settings::people().peopleFileName)); }

    // The people editor over a store that takes the people text as the data side does.
    std::unique_ptr<TextEditorPanel> peopleEditor(TestViewContext& test)
    {
        // Takes the place of the data side: UpdatePeople is parsed into the list and published at
        // once, inside the panel's own call. Other intents change nothing in the state. The
        // handler refers to the context that stores it, so that context must stay where it was
        // made.
        test.onPerform = [&test, this](const UserAction& intent) {
            if (const auto* people = std::get_if<UserActions::People>(&intent)) {
                if (const auto* update = std::get_if<PeopleUserActions::UpdatePeople>(&people->action)) {
                    state.people = ListFiles::parseTokenList(update->peopleText);
                    test.publish(state.make());
                }
            }
        };
        // The factory refers to the context, hence the tests declare the context first and the
        // panel after it: the panel is then destroyed while the context still exists.
        auto panel
            = std::make_unique<TextEditorPanel>(TextEditorViewModel::make(test.context()), [&test](TextEditor& editor) {
                  return std::make_unique<PeopleEditorLogic>(editor, listEditorParts(test.context()));
              });
        panel->resize(520, 420);
        return panel;
    }

    // Set by a test before it makes its context, and updated by the handler above afterwards, so
    // each published state builds on the one before.
    ViewTestState state;
};

QStringList peopleIntents(const TestViewContext& test)
{
    // Keeps the entries that contain this text, in the order they were performed. Callers that
    // take last() rely on at least one such entry, since last() needs a list that is not empty.
    return test.performed().filter("PeopleUserAction");
}

}

TEST_F(TextEditorPanelTest, ReturnSendsTheTextAndTheLineBreakLandsAtTheCaret)
{
    state.people = QStringList { "Ann Lee", "Bob Stone" };
    TestViewContext test(state.make());
    const auto panel = peopleEditor(test);
    panel->show();
    auto* text = panel->findChild<QPlainTextEdit*>("textEditorView");
    // Two names become three text blocks, as a line break follows the last name too. The caret
    // positions below count in this text.
    ASSERT_EQ(text->toPlainText(), "Ann Lee\nBob Stone\n");

    text->setFocus();
    // textCursor() returns a copy, so moving it does nothing until it is set back on the editor.
    QTextCursor caret = text->textCursor();
    // Position 3 lies between "Ann" and the space. The typed "a" gives "Anna Lee" with the caret
    // at 4.
    caret.setPosition(3);
    text->setTextCursor(caret);
    QTest::keyClicks(text, "a");
    QTest::keyClick(text, Qt::Key_Return);
    // The sent text has no break within "Anna Lee": the editor sends first and inserts the line
    // break after that. In the other order the list would be split into "Anna" and "Lee".
    EXPECT_EQ(peopleIntents(test).last(),
        "people(action: Pelmora.PeopleUserAction.updatePeople(peopleText: Optional(\"Anna Lee\\nBob Stone\\n\")))");
    // The handler has already published the list with "Anna Lee" in one piece. The text still has
    // the new break, inserted at 4, and the caret behind it at 5, so the returning state must not
    // replace what the user is typing.
    EXPECT_EQ(text->toPlainText(), "Anna\n Lee\nBob Stone\n");
    EXPECT_EQ(text->textCursor().position(), 5);
    saveScreenshot(*panel, "people-editor");
}

TEST_F(TextEditorPanelTest, SaveSendsUpdateSaveAndFinishInOrder)
{
    TestViewContext test(state.make());
    const auto panel = peopleEditor(test);
    panel->show();
    auto* text = panel->findChild<QPlainTextEdit*>("textEditorView");
    text->setFocus();
    QTest::keyClicks(text, "Cy Twombly");
    // Drops whatever opening and typing recorded, so that the complete lists compared below belong
    // to the click alone.
    test.clearRecords();

    QTest::mouseClick(panel->findChild<QPushButton*>("saveButton"), Qt::LeftButton);
    // The whole list is compared, which fixes the order and rules out further intents. The update
    // has to come before savePeople, because the save intent carries no text of its own.
    EXPECT_EQ(test.performed(),
        (QStringList { "people(action: Pelmora.PeopleUserAction.updatePeople(peopleText: Optional(\"Cy Twombly\")))",
            "people(action: Pelmora.PeopleUserAction.savePeople)",
            "settings(action: Pelmora.SettingsUserAction.finishEditing)" }));
    EXPECT_EQ(test.usageEvents(), QStringList { "TextEditor-SavedData" });
}

TEST_F(TextEditorPanelTest, TheContactsSwitchSendsItsNewState)
{
    TestViewContext test(state.make());
    const auto panel = peopleEditor(test);
    panel->show();
    auto* toggle = panel->findChild<QPushButton*>("switchButton");
    // isVisible() is true only for a widget whose window is shown, hence the show() above.
    ASSERT_TRUE(toggle->isVisible());
    EXPECT_FALSE(toggle->isChecked());
    // Asked without a mode or state, pixmap() gives the icon's Off variant, here and after the
    // click. An On variant inside the same icon would therefore not count as a change.
    const QImage off = toggle->icon().pixmap(toggle->iconSize()).toImage();
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(test.performed().last(), "people(action: Pelmora.PeopleUserAction.makeContactsLookup(enabled: true))");
    // The switch shows a check box in its state, not only a shade of the button.
    const QImage on = toggle->icon().pixmap(toggle->iconSize()).toImage();
    ASSERT_FALSE(off.isNull());
    // Images of different sizes are unequal in any case. Equal sizes and a valid first image make
    // the comparison below one of the drawn pixels.
    ASSERT_EQ(on.size(), off.size());
    EXPECT_NE(on, off);
    saveScreenshot(*panel, "people-editor-contacts-on");
}

TEST_F(TextEditorPanelTest, LinesTheListLeavesOutAreShownAndCanBeDeleted)
{
    const QString names = Settings::people().peopleFileName;
    // The file has a line "X" that the published list lacks. That difference is what the editor
    // has to find and show.
    ASSERT_TRUE(ListFiles().saveTextFile("Ann Lee\nX\nBob Stone\n", names, ListFormat::tokens));
    state.people = QStringList { "Ann Lee", "Bob Stone" };
    TestViewContext test(state.make());
    const auto panel = peopleEditor(test);
    panel->show();
    auto* text = panel->findChild<QPlainTextEdit*>("textEditorView");
    // The line the list leaves out moves behind the names, though the file has it between them.
    EXPECT_EQ(text->toPlainText(), "Ann Lee\nBob Stone\nX\n");
    EXPECT_TRUE(panel->findChild<QLabel*>("notUnderstoodLabel")->isVisible());
    saveScreenshot(*panel, "people-editor-not-understood");

    // This save passes only the two names, yet "X" is written again at the end: the context's list
    // files hold on to it as long as the editor shows it.
    ASSERT_TRUE(test.listFiles.saveTextFile("Ann Lee\nBob Stone\n", names, ListFormat::tokens));
    EXPECT_EQ(ListFiles::readFile(names).text, "Ann Lee\nBob Stone\nX\n") << "kept while the user keeps it";

    text->setFocus();
    text->moveCursor(QTextCursor::End);
    // The text ends in "X" and a line break. The first Backspace removes the break, the second the
    // "X", which leaves exactly the two names with their breaks.
    QTest::keyClick(text, Qt::Key_Backspace);
    QTest::keyClick(text, Qt::Key_Backspace);
    QTest::mouseClick(panel->findChild<QPushButton*>("saveButton"), Qt::LeftButton);
    EXPECT_FALSE(panel->findChild<QLabel*>("notUnderstoodLabel")->isVisible());
    // The data side's save of the list, through the list files the editor released the line to.
    ASSERT_TRUE(test.listFiles.saveTextFile("Ann Lee\nBob Stone\n", names, ListFormat::tokens));
    EXPECT_EQ(ListFiles::readFile(names).text, "Ann Lee\nBob Stone\n") << "the deleted line is let go";
    // A shorter list now shortens the file. "Bob Stone" was a name the list knew, so it is not
    // kept the way a line left out of the list is, and "X" does not return either.
    ASSERT_TRUE(test.listFiles.saveTextFile("Ann Lee\n", names, ListFormat::tokens));
    EXPECT_EQ(ListFiles::readFile(names).text, "Ann Lee\n");
}

TEST_F(TextEditorPanelTest, AGedcomImportAddsTheNamesOrSaysWhyNot)
{
    QTemporaryDir folder;
    const QString good = folder.filePath("family.ged");
    const QString bad = folder.filePath("broken.ged");
    const QString large = folder.filePath("everyone.ged");
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The start is well-formed and has a name, so the refusal tested below comes from the size
        // and not from the content.
        file.write("0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Eve /Large/\n");
        // Extends the file to 300,000,000 bytes without writing them one by one, which puts it
        // above the 200 MB named in the message.
        ASSERT_TRUE(file.resize(300LL * 1000 * 1000));
    }
    // In ANSEL the accent byte stands before its letter, so "J\xE8urgen" reads as "Jürgen". The
    // good file also has a submitter, who is no individual, and an "Ann Lee" the list already has.
    // In the broken file 0xC3 opens a two-byte UTF-8 sequence, but 0x28 cannot continue it.
    for (const auto& [path, bytes] :
        { std::pair { good,
              QByteArray("0 HEAD\r\n1 CHAR ANSEL\r\n0 @U1@ SUBM\r\n1 NAME Me /Myself/\r\n"
                         "0 @I1@ INDI\r\n1 NAME J\xE8urgen /M\xE8uller/\r\n0 @I2@ INDI\r\n1 NAME Ann /Lee/\r\n") },
            std::pair { bad, QByteArray("0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ren\xC3\x28\n") } }) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is closed, and its buffer written out, when it leaves scope at the end of each
        // round, before an import reads it.
        file.write(bytes);
    }
    state.peopleGedcom = QStringList { "Ann Lee" };
    TestViewContext test(state.make());
    TextEditorPanel panel(TextEditorViewModel::make(test.context()), [&test](TextEditor& editor) {
        return std::make_unique<GedcomEditorLogic>(editor, listEditorParts(test.context()));
    });
    std::vector<OpenFileRequest> requests;
    QString chosen;
    // Stands in for the file dialog and answers within the call. The path is read from `chosen` at
    // that moment, so a test step sets it before it clicks.
    panel.setOpenFileDialog(
        [&](QWidget*, const OpenFileRequest& request, std::function<void(std::optional<QUrl>)> done) {
            requests.push_back(request);
            done(QUrl::fromLocalFile(chosen));
        });
    panel.resize(520, 420);
    panel.show();
    EXPECT_TRUE(test.performed().isEmpty()) << "the GEDCOM editor reloads nothing";
    auto* import = panel.findChild<QPushButton*>("importButton");
    auto* text = panel.findChild<QPlainTextEdit*>("textEditorView");
    ASSERT_TRUE(import->isVisible());

    auto* progress = panel.findChild<QProgressBar*>("importProgress");
    auto* message = panel.findChild<QLabel*>("messageLabel");
    auto* save = panel.findChild<QPushButton*>("saveButton");
    // Read on a worker thread: the window shows the work and takes no second import meanwhile.
    const auto importChosen = [&] {
        QTest::mouseClick(import, Qt::LeftButton);
        EXPECT_TRUE(progress->isVisible());
        EXPECT_FALSE(import->isEnabled());
        // The button is enabled again when an import has ended, whether it succeeded or failed, so
        // it serves as the signal to wait for.
        EXPECT_TRUE(waitOnMainQueue([import] { return import->isEnabled(); }));
        EXPECT_FALSE(progress->isVisible());
    };

    chosen = bad;
    importChosen();
    // A failed import adds nothing, not even a part of the names, and leaves the text as it was
    // loaded.
    EXPECT_EQ(text->toPlainText(), "Ann Lee\n");
    EXPECT_TRUE(message->isVisible());
    EXPECT_TRUE(message->text().contains("UTF-8"));

    chosen = large;
    importChosen();
    EXPECT_EQ(text->toPlainText(), "Ann Lee\n");
    EXPECT_TRUE(message->text().contains("200 MB")) << message->text().toStdString();
    // After two refused files the text still equals the loaded one, so there is nothing to save.
    EXPECT_FALSE(save->property("unsaved").toBool());

    chosen = good;
    importChosen();
    // Of the three names in the file only one is added: the submitter is skipped and "Ann Lee" is
    // not repeated. The new last line has no line break after it.
    EXPECT_EQ(text->toPlainText(), QString::fromUtf8("Ann Lee\nJürgen Müller"));
    EXPECT_TRUE(save->property("unsaved").toBool());
    ASSERT_EQ(requests.size(), 3U);
    EXPECT_TRUE(requests[0].nameFilter.contains("*.ged"));
    // Both events are recorded for each of the three imports, the two failed ones included.
    EXPECT_EQ(test.usageEvents(),
        (QStringList {
            "GEDCOM-Import", "GEDCOM-Parse", "GEDCOM-Import", "GEDCOM-Parse", "GEDCOM-Import", "GEDCOM-Parse" }));
    EXPECT_TRUE(test.performed().isEmpty()) << "names reach the state only with Return or Save";
    saveScreenshot(panel, "gedcom-editor-imported");

    // The import is one edit: Ctrl+Z takes it back, and with it the unsaved mark.
    text->setFocus();
    QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text->toPlainText(), "Ann Lee\n");
    EXPECT_FALSE(save->property("unsaved").toBool());
    // With the text back at its loaded form, no draft of it may remain in the store.
    EXPECT_TRUE(test.drafts->isEmpty());
}

// Unsaved text makes Save the default button; it still shows when it has the keyboard focus, in a
// light and in a dark palette.
TEST_F(TextEditorPanelTest, TheDefaultSaveButtonShowsTheFocus)
{
    // The palette belongs to the whole application. The one found here is put back after the loop,
    // as later tests in the same process draw with it too.
    const QPalette system = QApplication::palette();
    for (const auto& [name, palette] : { std::pair { "light", system }, { "dark", darkPalette() } }) {
        SCOPED_TRACE(name);
        QApplication::setPalette(palette);
        TestViewContext test(state.make());
        const auto panel = peopleEditor(test);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        auto* text = panel->findChild<QPlainTextEdit*>("textEditorView");
        auto* save = panel->findChild<QPushButton*>("saveButton");
        text->setFocus();
        QTest::keyClicks(text, "Cy Twombly");
        ASSERT_TRUE(save->isDefault());
        // Taken while the text has the focus and Save is already the default button. The two
        // pictures then differ by the focus and not by the default look.
        const QImage withoutFocus = save->grab().toImage();
        // Qt styles may draw a focus frame only when the focus came by the keyboard, hence the Tab
        // reason.
        save->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(save->hasFocus());
        EXPECT_NE(save->grab().toImage(), withoutFocus);
        saveScreenshot(*panel, QStringLiteral("people-editor-save-focused-%1").arg(name));
    }
    QApplication::setPalette(system);
}

TEST(PanelFactoyTest, MakesTheFlipPhotoDescriptionAndListEditorPanels)
{
    TestViewContext test(ViewTestState {}.make());
    const ViewContext context = test.context();
    std::unique_ptr<QWidget> flip(PanelFactoy::makePanel(Panel::flipImage, context));
    EXPECT_NE(dynamic_cast<DoublePhotoViewController*>(flip.get()), nullptr);
    std::unique_ptr<QWidget> tagging(PanelFactoy::makePanel(Panel::languageTagging, context));
    EXPECT_NE(dynamic_cast<LanguageTaggingPanelF*>(tagging.get()), nullptr);

    // Returns the widget together with the logic, because the panel owns the logic. The temporary
    // pair lives to the end of each EXPECT statement, so the pointer is still valid when
    // dynamic_cast reads it. A widget of another type gives a null logic.
    const auto logicOf = [&](Panel panel) -> std::pair<std::unique_ptr<QWidget>, TextEditorLogic*> {
        std::unique_ptr<QWidget> widget(PanelFactoy::makePanel(panel, context));
        auto* editor = dynamic_cast<TextEditorPanel*>(widget.get());
        return { std::move(widget), editor ? editor->logic() : nullptr };
    };
    EXPECT_EQ(logicOf(Panel::textEditor).second, nullptr);
    EXPECT_NE(dynamic_cast<PeopleEditorLogic*>(logicOf(Panel::peopleEditor).second), nullptr);
    EXPECT_NE(dynamic_cast<RelationshipsEditorLogic*>(logicOf(Panel::relationshipsEditor).second), nullptr);
    EXPECT_NE(dynamic_cast<GedcomEditorLogic*>(logicOf(Panel::gedcomEditor).second), nullptr);
    EXPECT_NE(dynamic_cast<PlacesEditorLogic*>(logicOf(Panel::placesEditor).second), nullptr);
}

TEST(PanelFactoyTest, ItsPanelsShowTheContextsStateAndSendThroughIt)
{
    const QUrl front = QUrl::fromLocalFile("/scans/front.png");
    const QUrl back = QUrl::fromLocalFile("/scans/back.png");
    // Makes a gesture that runs later, in the loop, so the name is captured by value. The inner
    // lambda returns nothing, as the ASSERT macros require, and a failed one ends just that
    // gesture. The wait is for buttons that are enabled only after the panel has taken in its
    // state or text.
    const auto click = [](const char* name) {
        return [name](QWidget& panel) {
            auto* button = panel.findChild<QPushButton*>(name);
            ASSERT_NE(button, nullptr) << name;
            ASSERT_TRUE(waitOnMainQueue([button] { return button->isEnabled(); })) << name;
            QTest::mouseClick(button, Qt::LeftButton);
        };
    };
    // `steps` has intents and usage events in one list, so their order relative to each other is
    // checked as well.
    struct Case {
        Panel panel;
        std::function<void(QWidget& panel)> gesture;
        QStringList steps;
    };
    const Case cases[] = {
        { Panel::flipImage,
            [](QWidget& panel) {
                auto* drop = panel.findChild<QWidget*>("leftDropView");
                EXPECT_EQ(drop->toolTip(), "/scans/front.png") << "the pair of the context's state";
                // Clearing the left side sends a primary photo of nil; the right photo is not part
                // of the intent.
                panel.findChild<QAction*>("clearLeftImageMenuItem")->trigger();
                EXPECT_TRUE(drop->toolTip().isEmpty());
            },
            { "intent flipPhotos(action: Pelmora.FlipPhotosAction.selectPrimaryPhoto(photo: nil))",
                "event ClearBack" } },
        { Panel::languageTagging,
            [&click](QWidget& panel) {
                // Typed once the panel has taken in the first state.
                drainMainQueue();
                panel.findChild<QPlainTextEdit*>("taggingTextView")->setPlainText("Ann in Oslo");
                click("recognizeButton")(panel);
            },
            { "intent tagging(action: Pelmora.TaggingUserAction.parseDescription(text: \"Ann in Oslo\"))",
                "event NLT_Recognize" } },
        { Panel::textEditor, click("reloadButton"), { "intent openUserManual", "event TextEditor-GetHelp" } },
        { Panel::textEditor, click("saveButton"), { "event TextEditor-SavedData" } },
    };
    for (const Case& c : cases) {
        // Each case gets its own context, and the records are not cleared after the panel is made.
        // A step recorded merely by opening the panel would therefore fail the case.
        TestViewContext test(ViewTestState { .front = front, .back = back }.make());
        std::unique_ptr<QWidget> panel(PanelFactoy::makePanel(c.panel, test.context()));
        c.gesture(*panel);
        EXPECT_EQ(test.steps().join('\n').toStdString(), c.steps.join('\n').toStdString())
            << panelStoryboardIdentifier(c.panel).toStdString();
    }
}
