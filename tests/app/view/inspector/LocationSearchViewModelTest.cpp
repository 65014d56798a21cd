/*
 * Drives the view-models for location search and for the map by publishing whole inspector states
 * to a test context, then reads back what they show. Gestures are checked the other way round,
 * through the intents and usage events the context recorded. Signal spies count how often each
 * model speaks up, so a change that makes a model signal on an unchanged state fails here even
 * when the values it holds are right.
 */
#include "view/LocationSearchViewModel.h"
#include "view/MapViewModel.h"

#include "InspectorTestStates.h"
#include "TestViewContext.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(LocationSearchViewModel, FollowsTheFoundPlacesAndRebuildsOnlyOnChange)
{
    // Two places share the title "Paris" and differ in their coordinates, so a result list that
    // merged entries by title would hold one row instead of two.
    const LocatedPlaceRef paris = foundPlace("Paris", 48.85, 2.35);
    const LocatedPlaceRef texas = foundPlace("Paris", 33.66, -95.55);
    TestViewContext stores(inspectorState({ .pair = false }));
    const std::unique_ptr<LocationSearchViewModel> made(LocationSearchViewModel::make(stores.context()));
    LocationSearchViewModel& model = *made;
    // The spy is attached after the model is made, so the counts below cover published states and
    // not the construction.
    QSignalSpy changed(&model, &LocationSearchViewModel::resultsChanged);

    stores.publish(inspectorState({ .pair = false, .found = { paris, texas } }));
    ASSERT_EQ(model.results().size(), 2u);
    // This is a new state object holding the same two places. The count must stay at 1, which
    // shows that the model compares the found places and not the state around them.
    stores.publish(inspectorState({ .pair = false, .found = { paris, texas } }));
    EXPECT_EQ(changed.count(), 1) << "the same places";
    stores.publish(inspectorState({ .pair = false }));
    EXPECT_TRUE(model.results().empty());
    EXPECT_EQ(changed.count(), 2);
}

TEST(LocationSearchViewModel, GesturesAndEvents)
{
    TestViewContext stores(inspectorState({ .pair = false }));
    const std::unique_ptr<LocationSearchViewModel> made(LocationSearchViewModel::make(stores.context()));
    LocationSearchViewModel& model = *made;
    QSignalSpy cleared(&model, &LocationSearchViewModel::searchFieldCleared);
    model.search(QStringLiteral("Paris"));
    model.chooseResult(foundPlace("Paris", 48.85, 2.35));
    model.apply();
    EXPECT_EQ(stores.intentNames(),
        QStringList({ "places(action: Pelmora.PlacesUserAction.didEnterLocationSearch)",
            "places(action: Pelmora.PlacesUserAction.didChooseSearchResult)",
            "places(action: Pelmora.PlacesUserAction.didApplyActivePlaceToPlaces)" }));
    // Three gestures give three intents but two events: choosing a result reports no usage of its
    // own.
    EXPECT_EQ(stores.usageEvents(), QStringList({ "Places-EnteredSearchTerm", "Places-AppliedSearchResult" }));
    // The request to clear the field arrives as a stateless action, not as part of a state, so the
    // signal is what the model passes on.
    stores.publish(InterfaceStatelessAction::clearLoacationsSearchField);
    EXPECT_EQ(cleared.count(), 1);
}

TEST(LocationSearchViewModel, ASearchIsSentWithoutControlCharacters)
{
    TestViewContext stores(inspectorState({ .pair = false }));
    const std::unique_ptr<LocationSearchViewModel> made(LocationSearchViewModel::make(stores.context()));
    LocationSearchViewModel& model = *made;
    // The null character and the escape character vanish, while the tab turns into a space and
    // keeps the two words apart: "Pa", null, "ris", tab, "Texas", escape becomes "Paris Texas".
    model.search(QStringLiteral("Pa") + QChar(0) + QStringLiteral("ris\tTexas") + QChar(0x1b));
    ASSERT_EQ(stores.intents().size(), 1u);
    const auto* places = std::get_if<UserActions::Places>(&stores.intents().back());
    // get_if gives null when the variant holds another alternative, so each step is asserted
    // before the next one dereferences it.
    ASSERT_TRUE(places);
    const auto* search = std::get_if<PlacesUserActions::DidEnterLocationSearch>(&places->action);
    ASSERT_TRUE(search);
    EXPECT_EQ(search->searchSequence, QStringLiteral("Paris Texas"));
}

TEST(MapViewModel, FollowsOnceAndShowsTheMainPlace)
{
    const LocatedPlaceRef paris = foundPlace("Paris", 48.85, 2.35);
    TestViewContext stores(inspectorState({ .pair = false, .found = { paris } }));
    const std::unique_ptr<MapViewModel> model(MapViewModel::make(stores.context()));
    EXPECT_FALSE(model->place()) << "nothing before the panel appears";
    model->follow();
    // A second call must not subscribe again. If it did, the single state published below would be
    // handled twice and the count of 1 would fail.
    model->follow();
    ASSERT_TRUE(model->pin());
    EXPECT_EQ(model->pin()->title, "Paris");

    QSignalSpy handled(model.get(), &MapViewModel::stateHandled);
    QSignalSpy changed(model.get(), &MapViewModel::placeChanged);
    stores.publish(inspectorState({ .pair = false, .found = { paris } }));
    // stateHandled fires even when the place is the same, whereas placeChanged waits for a
    // different one.
    EXPECT_EQ(handled.count(), 1);
    EXPECT_EQ(changed.count(), 0);
    stores.publish(inspectorState({ .pair = false }));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(model->pin());

    model->apply();
    EXPECT_EQ(
        stores.intentNames(), QStringList({ "places(action: Pelmora.PlacesUserAction.didApplyActivePlaceToPlaces)" }));
    // The map sends the same apply intent as the search does, but without the usage event that the
    // search reports.
    EXPECT_TRUE(stores.usageEvents().isEmpty());
}

TEST(MapViewModel, AFoundPlaceWithoutLocationHasNoPin)
{
    const auto nowhere = std::make_shared<const LocatedPlace>(QStringLiteral("Nowhere"),
        VXTarnvel::tarnvelUsingSublocation(
            std::nullopt, QStringLiteral("Nowhere"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, nullptr));
    TestViewContext stores(inspectorState({ .pair = false, .found = { nowhere } }));
    const std::unique_ptr<MapViewModel> model(MapViewModel::make(stores.context()));
    model->follow();
    EXPECT_TRUE(model->place());
    // A place can be present while its pin is not, so callers have to test pin() itself and not
    // infer it from place().
    EXPECT_FALSE(model->pin());
}

}
