/*
 * Drives the place search panel and the map panel with simulated keys and clicks and checks what
 * they tell the rest of the app. Each test builds its panel on a TestViewContext, publishes
 * inspector states into it, then reads back the intents and usage events gathered there. State
 * flows in through publish and user actions flow out as intents, so a search gets results only
 * when a test publishes a state that lists found places. Both kinds of panel send the same intent
 * for Apply, but only the search panel records a usage event with it.
 */
#include "ui/map/MapView.h"
#include "ui/panels/LocationSearchPanel.h"
#include "ui/panels/MapPanel.h"
#include "ui/widgets/PlaceSearchField.h"

#include "InspectorTestStates.h"
#include "PanelTestSupport.h"
#include "TestViewContext.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Compared as whole strings, so any change in how an intent is named breaks the tests that use
// these.
const char* const searchIntent = "places(action: Pelmora.PlacesUserAction.didEnterLocationSearch)";
const char* const applyToPlacesIntent = "places(action: Pelmora.PlacesUserAction.didApplyActivePlaceToPlaces)";

class LocationSearchPanelTest : public testing::Test {
protected:
    // ASSERT macros cannot be used in a constructor, so the outcome is kept in shown_ and asserted
    // by the tests that need the active window.
    LocationSearchPanelTest() { shown_ = showActive(panel_, { 420, 60 }); }

    PlaceSearchField* field() const { return panel_.findChild<PlaceSearchField*>("searchField"); }

    // All three share one title, so only the place itself, not its menu text, can tell which
    // result was chosen.
    const LocatedPlaceRef paris_ = foundPlace("Paris", 48.8566, 2.3522);
    const LocatedPlaceRef texas_ = foundPlace("Paris", 33.6609, -95.5555);
    const LocatedPlaceRef ontario_ = foundPlace("Paris", 43.2, -80.38);
    // Must be declared before panel_, which is built from its context and, members being destroyed
    // in reverse order, goes away first.
    TestViewContext stores_ { inspectorState({ .pair = false }) };
    LocationSearchPanel panel_ { LocationSearchViewModel::make(stores_.context()) };
    bool shown_ = false;
};

TEST_F(LocationSearchPanelTest, TheResultsMenuAppearsForTwoPlacesAndNotForOne)
{
    ASSERT_TRUE(shown_);
    stores_.publish(inspectorState({ .pair = false, .found = { paris_ } }));
    EXPECT_FALSE(field()->resultsMenu());
    stores_.publish(inspectorState({ .pair = false, .found = { paris_, texas_ } }));
    ASSERT_TRUE(field()->resultsMenu());
    ASSERT_EQ(field()->resultsMenu()->actions().size(), 2);
    EXPECT_EQ(field()->resultsMenu()->actions().at(0)->text(), "Paris");
    stores_.publish(inspectorState({ .pair = false }));
    EXPECT_FALSE(field()->resultsMenu()) << "no place search, no menu";
}

// The second state is built afresh with the same places. The pointer must stay the same, since a
// replaced menu would vanish under a user who has it open.
TEST_F(LocationSearchPanelTest, UnchangedResultsKeepTheirMenu)
{
    stores_.publish(inspectorState({ .pair = false, .found = { paris_, texas_ } }));
    QMenu* menu = field()->resultsMenu();
    stores_.publish(inspectorState({ .pair = false, .found = { paris_, texas_ } }));
    EXPECT_EQ(field()->resultsMenu(), menu);
}

// The chosen result becomes the search's main place (the one the map shows and Apply adds); the
// pair's metadata is not touched from the places scene.
TEST_F(LocationSearchPanelTest, ChoosingTheSecondResultMakesItTheMainPlace)
{
    ASSERT_TRUE(shown_);
    stores_.publish(inspectorState({ .pair = false, .found = { paris_, texas_, ontario_ } }));
    field()->setFocus();
    // Down in the field opens the menu. In the menu the first Down reaches paris_ and the second
    // texas_; ontario_ comes third, so one step too many would show as well.
    QTest::keyClick(field(), Qt::Key_Down);
    QMenu* menu = field()->resultsMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
    saveScreenshot(*menu, "location-search-results");
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_EQ(stores_.intentNames(), QStringList({ "places(action: Pelmora.PlacesUserAction.didChooseSearchResult)" }));
    const auto* places = std::get_if<UserActions::Places>(&stores_.intents().back());
    // A different intent or action gives null here, which fails the assertion below instead of
    // being dereferenced.
    const auto* chosen = places ? std::get_if<PlacesUserActions::DidChooseSearchResult>(&places->action) : nullptr;
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->place.shared(), texas_);
    EXPECT_TRUE(stores_.usageEvents().isEmpty());
}

TEST_F(LocationSearchPanelTest, TheSameSearchIsSentOnceUntilTheFieldIsCleared)
{
    ASSERT_TRUE(shown_);
    QTest::mouseClick(field(), Qt::LeftButton);
    QTest::keyClicks(field(), "Paris");
    QTest::keyClick(field(), Qt::Key_Return);
    // Same text, no new state: the second Return adds neither an intent nor a usage event.
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(stores_.intentNames(), QStringList({ searchIntent }));
    EXPECT_EQ(stores_.usageEvents(), QStringList({ "Places-EnteredSearchTerm" }));

    // Clearing empties the field and also forgets the last search, so typing "Paris" again sends a
    // second intent.
    stores_.publish(InterfaceStatelessAction::clearLoacationsSearchField);
    EXPECT_TRUE(field()->text().isEmpty());
    QTest::keyClicks(field(), "Paris");
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(stores_.intentNames(), QStringList({ searchIntent, searchIntent }));
}

TEST_F(LocationSearchPanelTest, AFailedSearchCanBeRetried)
{
    ASSERT_TRUE(shown_);
    QTest::mouseClick(field(), Qt::LeftButton);
    QTest::keyClicks(field(), "Atlantis");
    QTest::keyClick(field(), Qt::Key_Return);
    // A state without found places, arriving after the search, is what lets the unchanged text be
    // sent again; the field is not cleared here.
    stores_.publish(inspectorState({ .pair = false }));
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(stores_.intentNames(), QStringList({ searchIntent, searchIntent }));
}

TEST_F(LocationSearchPanelTest, ApplyAddsTheFoundPlaceToThePlaces)
{
    // The click goes straight to the button, so this test needs no active window.
    QTest::mouseClick(panel_.findChild<QPushButton*>("locationSearchApplyButton"), Qt::LeftButton);
    EXPECT_EQ(stores_.intentNames(), QStringList({ applyToPlacesIntent }));
    EXPECT_EQ(stores_.usageEvents(), QStringList({ "Places-AppliedSearchResult" }));
}

TEST(MapPanel, ShowsTheFoundPlaceOnceItAppears)
{
    const LocatedPlaceRef paris = foundPlace("Paris", 48.8566, 2.3522);
    TestViewContext stores(inspectorState({ .pair = false, .found = { paris } }));
    MapPanel panel(MapViewModel::make(stores.context()));
    // The view model follows the state only once the panel appears; the place was already in the
    // state by then and must still get its pin.
    EXPECT_FALSE(panel.viewModel().isFollowing());
    ASSERT_TRUE(showActive(panel, { 400, 300 }));
    ASSERT_TRUE(panel.map()->pin());
    EXPECT_EQ(panel.map()->pin()->title, "Paris");
    EXPECT_DOUBLE_EQ(panel.map()->mapOpacity(), 1.0);
    waitForMapDrawn(*panel.map());
    saveScreenshot(panel, "map-panel");

    stores.publish(inspectorState({ .pair = false }));
    EXPECT_FALSE(panel.map()->pin());
    // Without a place the map is dimmed to half, against full opacity while a pin is shown.
    EXPECT_DOUBLE_EQ(panel.map()->mapOpacity(), 0.5);
}

TEST(MapPanel, SubscribesOnceHoweverOftenItAppears)
{
    TestViewContext stores(inspectorState({ .pair = false }));
    MapPanel panel(MapViewModel::make(stores.context()));
    // With the show after the loop the panel appears four times; a subscription added and kept at
    // each would have the one publish below handled four times.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(showActive(panel, { 400, 300 }));
        panel.hide();
    }
    panel.show();
    // Created after the last show, so that only the publish below is counted.
    QSignalSpy handled(&panel.viewModel(), &MapViewModel::stateHandled);
    stores.publish(inspectorState({ .pair = false, .found = { foundPlace("Oslo", 59.91, 10.75) } }));
    EXPECT_EQ(handled.count(), 1);
    EXPECT_TRUE(panel.map()->pin());
}

TEST(MapPanel, ThePinsApplyAddsThePlaceWithoutAUsageEvent)
{
    TestViewContext stores(inspectorState({ .pair = false, .found = { foundPlace("Oslo", 59.91, 10.75) } }));
    MapPanel panel(MapViewModel::make(stores.context()));
    ASSERT_TRUE(showActive(panel, { 400, 300 }));
    auto* pin = panel.findChild<QWidget*>("mapPin");
    // The pin has to be on screen before it is clicked, because that click opens the callout
    // holding the Apply button.
    ASSERT_TRUE(QTest::qWaitFor([pin] { return pin->isVisible(); }));
    QTest::mouseClick(pin, Qt::LeftButton);
    QTest::mouseClick(panel.findChild<QPushButton*>("mapPinApplyButton"), Qt::LeftButton);
    EXPECT_EQ(stores.intentNames(), QStringList({ applyToPlacesIntent }));
    EXPECT_TRUE(stores.usageEvents().isEmpty());
}

}
