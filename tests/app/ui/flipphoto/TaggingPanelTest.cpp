/*
 * Drives a LanguageTaggingPanelF with key, mouse and wheel events and checks what it shows and
 * which intents come out. Each test shapes a ViewTestState, hands state.make() to a
 * TestViewContext and builds the panel on a view model made from that context. Later changes to
 * the state reach the panel when they are published, and the main queue is drained or waited on
 * before widgets are read. Results are read back from the context as recorded intents, their
 * printed form and usage events.
 */
#include "FlipPhotoTestStates.h"
#include "MainQueueWait.h"
#include "PanelTestSupport.h"
#include "TestViewContext.h"
#include "ui/panels/LanguageTaggingPanelF.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWheelEvent>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The quoted text must match what the tests type, character for character, because the printed
// intent is compared as a whole.
const QString parseIntent = "tagging(action: Pelmora.TaggingUserAction.parseDescription(text: \"Ann in Lyon\"))";

class TaggingPanelTest : public testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so changes to this state do not leak between
    // tests. It starts with both photos; tests that need an incomplete pair reset the back.
    ViewTestState state { .front = QUrl("file:///front.jpg"), .back = QUrl("file:///back.jpg") };

    // Types at the caret and clears nothing, so a second call in the same test would add to the
    // earlier text.
    void typeText(LanguageTaggingPanelF& panel, const QString& text)
    {
        auto* view = panel.findChild<QPlainTextEdit*>("taggingTextView");
        view->setFocus();
        QTest::keyClicks(view, text);
    }
};

}

TEST_F(TaggingPanelTest, TypedTextSurvivesUnrelatedStatesAndApplyWaitsForARecognition)
{
    TestViewContext test(state.make());
    LanguageTaggingPanelF panel(TaggingViewModel::make(test.context()));
    panel.resize(640, 420);
    panel.show();
    drainMainQueue();
    auto* text = panel.findChild<QPlainTextEdit*>("taggingTextView");
    auto* recognize = panel.findChild<QPushButton*>("recognizeButton");
    auto* apply = panel.findChild<QPushButton*>("applyButton");
    EXPECT_FALSE(recognize->isEnabled());

    typeText(panel, "Ann in Lyon");
    EXPECT_TRUE(recognize->isEnabled());
    EXPECT_FALSE(apply->isEnabled()) << "nothing recognised yet";

    // Changes a part of the state that has nothing to do with the description. A panel that
    // refilled its text view on every published state would lose the typed words here.
    state.places = { std::make_shared<const Place>("Paris") };
    test.publish(state.make());
    drainMainQueue();
    EXPECT_EQ(text->toPlainText(), "Ann in Lyon");

    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(test.performed(), QStringList { parseIntent });
    EXPECT_EQ(text->toPlainText(), "Ann in Lyon") << "Return leaves no line break";
    EXPECT_TRUE(test.usageEvents().isEmpty());
    saveScreenshot(panel, "tagging-typed");

    // The test supplies the recognition result itself by publishing it in the state. The place,
    // date and people given here are what the three fields are then checked for.
    state.describe = std::make_shared<const DescribeData>("Ann in Lyon",
        std::make_shared<const LocatedPlace>("Lyon",
            VXTarnvel::tarnvelUsingSublocation(
                std::nullopt, QString("Lyon"), std::nullopt, QString("France"), std::nullopt, nullptr)),
        QDateTime(QDate(1961, 5, 3), QTime(12, 0), Qt::UTC), QStringList { "Ann", "Bob" });
    test.publish(state.make());
    ASSERT_TRUE(waitOnMainQueue([&] { return apply->isEnabled(); }));
    EXPECT_EQ(panel.findChild<QLineEdit*>("locationField")->text(), "Lyon");
    EXPECT_EQ(panel.findChild<QLineEdit*>("peopleField")->text(), "Ann, Bob");
    EXPECT_FALSE(panel.findChild<QLineEdit*>("dateField")->text().isEmpty());
    saveScreenshot(panel, "tagging-recognised");

    QTest::mouseClick(apply, Qt::LeftButton);
    // The parse intent from the earlier Return is still in the record, so the last entry is the
    // one to compare.
    EXPECT_EQ(test.performed().last(), "tagging(action: Pelmora.TaggingUserAction.applyDescription)");
    EXPECT_EQ(test.usageEvents(), QStringList { "NLT_Apply" });
}

TEST_F(TaggingPanelTest, ReturnFollowsTheButtonsRule)
{
    // Without a back photo there is no pair. The first Return then meets neither text nor pair,
    // the second meets text but still no pair, and both must send nothing.
    state.back.reset();
    TestViewContext test(state.make());
    LanguageTaggingPanelF panel(TaggingViewModel::make(test.context()));
    panel.show();
    drainMainQueue();
    auto* text = panel.findChild<QPlainTextEdit*>("taggingTextView");
    text->setFocus();

    QTest::keyClick(text, Qt::Key_Return);
    typeText(panel, "Ann in Lyon");
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_TRUE(test.intents().empty()) << "no pair, or no text: nothing is parsed";
    EXPECT_FALSE(panel.findChild<QPushButton*>("recognizeButton")->isEnabled());

    state.back = QUrl("file:///back.jpg");
    test.publish(state.make());
    drainMainQueue();
    // The text typed earlier is still in the view, so adding the missing photo is enough for this
    // Return to parse it. The full comparison also proves that the two earlier presses were not
    // queued and sent late.
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(test.performed(), QStringList { parseIntent });
}

TEST_F(TaggingPanelTest, PickingARecentValueSendsItsStoredIndex)
{
    auto recent = std::make_shared<RecentlyUsedNLTTags>();
    const QDateTime day(QDate(1961, 5, 3), QTime(12, 0), Qt::UTC);
    // The first two dates are equal on purpose. Merging duplicates, or looking a value up by its
    // title, could give a wrong index for the values in this list.
    recent->dates = { day, day, day.addDays(1) };
    recent->people = { QStringList { "Ann", "Bob" } };
    state.settings = settingsWithTypes({ ImageType::jpeg }, recent);
    TestViewContext test(state.make());
    LanguageTaggingPanelF panel(TaggingViewModel::make(test.context()));
    panel.resize(640, 420);
    panel.show();
    drainMainQueue();

    auto* dates = panel.findChild<QComboBox*>("popupDates");
    // One title row plus three dates, with the duplicate kept as a row of its own.
    ASSERT_EQ(dates->count(), 4);
    EXPECT_EQ(dates->itemText(1), dates->itemText(2));
    EXPECT_EQ(panel.findChild<QComboBox*>("popupPeople")->itemText(1), "Ann, Bob");
    EXPECT_EQ(panel.findChild<QComboBox*>("popupLocations")->count(), 1);
    saveScreenshot(panel, "tagging-recent");

    dates->setFocus();
    dates->showPopup();
    QAbstractItemView* list = dates->view();
    ASSERT_TRUE(waitOnMainQueue([&] { return list->isVisible(); }));
    // Three steps lead from the title in row 0 to row 3. Taking off the title row gives stored
    // index 2, the value expected in the intent.
    for (int step = 0; step < 3; ++step) {
        QTest::keyClick(list, Qt::Key_Down);
    }
    QTest::keyClick(list, Qt::Key_Return);
    // Exactly one intent: moving the highlight with Down sends nothing, and Return alone makes the
    // choice.
    ASSERT_EQ(test.intents().size(), 1U);
    EXPECT_EQ(test.performed().last(),
        "tagging(action: Pelmora.TaggingUserAction.selectReusedDataForDescription(names: nil, date: Optional(2), "
        "place: nil))")
        << "the third recent date, although two titles are equal";

    // A click on the label goes through the same action as a picked value, but with -1 as the
    // place, which is not the index of a stored value.
    QTest::mouseClick(panel.findChild<QWidget*>("locationLabel"), Qt::LeftButton);
    EXPECT_EQ(test.performed().last(),
        "tagging(action: Pelmora.TaggingUserAction.selectReusedDataForDescription(names: nil, date: nil, place: "
        "Optional(-1)))");
}

TEST_F(TaggingPanelTest, WithOnePhotoThePopupsHoldOnlyTheirTitles)
{
    auto recent = std::make_shared<RecentlyUsedNLTTags>();
    recent->people = { QStringList { "Ann" } };
    // A recent person is stored, yet the people pop-up must still count one row while the back
    // photo is missing.
    state.back.reset();
    state.settings = settingsWithTypes({ ImageType::jpeg }, recent);
    TestViewContext test(state.make());
    LanguageTaggingPanelF panel(TaggingViewModel::make(test.context()));
    panel.show();
    drainMainQueue();
    for (const char* name : { "popupDates", "popupLocations", "popupPeople" }) {
        EXPECT_EQ(panel.findChild<QComboBox*>(name)->count(), 1) << name;
    }
}

namespace {

// Wheel angles are in eighths of a degree, so 120 is one notch of a common mouse wheel, and a
// negative value turns it towards the user. sendEvent delivers the event before it returns, so
// callers can check the result at once.
void wheelOver(QWidget* widget, int angle)
{
    const QPoint position = widget->rect().center();
    QWheelEvent wheel(position, widget->mapToGlobal(position), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

// The name is used in failure messages to tell which gesture moved a pop-up.
struct StrayGesture {
    const char* name;
    std::function<void(QComboBox*)> act;
};

}

// Only a choice from the opened list changes a value: a wheel notch or a key over a closed pop-up
// sends nothing and leaves the pop-up on its title.
TEST_F(TaggingPanelTest, AStrayWheelOrKeyOverAPopUpChangesNothing)
{
    // Two values for each pop-up give every box rows below its title, so a gesture that did get
    // through would have somewhere to move.
    auto recent = std::make_shared<RecentlyUsedNLTTags>();
    const QDateTime day(QDate(1961, 5, 3), QTime(12, 0), Qt::UTC);
    recent->dates = { day, day.addDays(1) };
    recent->people = { QStringList { "Ann" }, QStringList { "Bob" } };
    recent->places = { std::make_shared<const LocatedPlace>("Lyon",
                           VXTarnvel::tarnvelUsingSublocation(
                               std::nullopt, QString("Lyon"), std::nullopt, std::nullopt, std::nullopt, nullptr)),
        std::make_shared<const LocatedPlace>("Nice",
            VXTarnvel::tarnvelUsingSublocation(
                std::nullopt, QString("Nice"), std::nullopt, std::nullopt, std::nullopt, nullptr)) };
    state.settings = settingsWithTypes({ ImageType::jpeg }, recent);
    TestViewContext test(state.make());
    LanguageTaggingPanelF panel(TaggingViewModel::make(test.context()));
    panel.resize(640, 420);
    panel.show();
    drainMainQueue();

    // These are inputs a closed combo box normally reacts to by changing its current row. The
    // typed letters include N and B, the initials of the stored "Nice" and "Bob", to provoke a
    // search by first letter.
    const std::vector<StrayGesture> gestures {
        { "wheel down", [](QComboBox* box) { wheelOver(box, -120); } },
        { "wheel up", [](QComboBox* box) { wheelOver(box, 120); } },
        { "Down", [](QComboBox* box) { QTest::keyClick(box, Qt::Key_Down); } },
        { "End", [](QComboBox* box) { QTest::keyClick(box, Qt::Key_End); } },
        { "Page Down", [](QComboBox* box) { QTest::keyClick(box, Qt::Key_PageDown); } },
        { "a letter", [](QComboBox* box) { QTest::keyClicks(box, "NB1"); } },
    };
    for (const char* name : { "popupDates", "popupLocations", "popupPeople" }) {
        auto* box = panel.findChild<QComboBox*>(name);
        ASSERT_EQ(box->count(), 3) << name;
        box->setFocus();
        for (const StrayGesture& gesture : gestures) {
            gesture.act(box);
            // Checked after each gesture, not once at the end, since a later one such as wheel up
            // could bring a moved box back to row 0 and hide the change.
            EXPECT_EQ(box->currentIndex(), 0) << name << ", " << gesture.name;
            EXPECT_FALSE(box->view()->isVisible()) << name << ", " << gesture.name;
        }
    }
    EXPECT_TRUE(test.intents().empty()) << test.performed().join(" ").toStdString();

    auto* people = panel.findChild<QComboBox*>("popupPeople");
    people->setFocus();
    QTest::keyClick(people, Qt::Key_Space);
    ASSERT_TRUE(waitOnMainQueue([&] { return people->view()->isVisible(); })) << "Space opens the list";
    QTest::keyClick(people->view(), Qt::Key_Down);
    QTest::keyClick(people->view(), Qt::Key_Return);
    // Nothing was recorded during the stray gestures, so the whole record is this one choice. One
    // Down from the title reaches row 1, which is stored index 0.
    EXPECT_EQ(test.performed(),
        QStringList { "tagging(action: Pelmora.TaggingUserAction.selectReusedDataForDescription(names: "
                      "Optional(0), date: nil, place: nil))" });
}
