/*
 * Follows a place from the search text to the stored list and to the metadata of the open pair of
 * photos. The tests answer the geocoder themselves, so they can let answers arrive late, in
 * reverse order or with nothing found. With a CaseTestStore the results come back as follow-up
 * actions, and their number and order are checked along with the state. Tests that need no
 * geocoding reduce through a CaseRunner instead and compare the states it returns. References are
 * often compared to show that a case left an object untouched.
 */
#include "AppLogic/Reducers/PlaceCases.h"

#include "AppLogic/Services/ListFiles.h"
#include "base/Paths.h"
#include "config/Settings.h"

#include "CapturedOutput.h"
#include "CaseStates.h"
#include "CaseTestStore.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Country and coordinates are the same in all these records, so tests tell them apart by city
// alone. The sublocation stays empty, so a sublocation found later must come from somewhere else.
VXTarnvelRef cityRecord(const QString& city)
{
    return VXTarnvel::tarnvelUsingSublocation(std::nullopt, city, std::nullopt, QStringLiteral("United States"),
        QStringLiteral("US"), VXLocation::locationUsingLatitude(42.36, -71.06, std::nullopt));
}

// Keeps the order of the cities. An empty list gives no records, which is how a test plays an
// address that was not found.
std::vector<VXTarnvelRef> cityRecords(const QStringList& cities)
{
    std::vector<VXTarnvelRef> records;
    for (const QString& city : cities) {
        records.push_back(cityRecord(city));
    }
    return records;
}

// A place without a city adds an empty string, so the result always has as many entries as there
// are places.
QStringList cities(const std::vector<LocatedPlaceRef>& places)
{
    QStringList found;
    for (const LocatedPlaceRef& place : places) {
        found << place->location()->city().value_or(QString());
    }
    return found;
}

// "<missing>" differs from the text of an empty file, which lets a test prove that nothing was
// saved.
QString placesFileText()
{
    QFile file(ListFiles::filePath(Settings::places().fileName));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

// Geocoding goes to the test's geocoder, which the test answers in the order it chooses.
class PlaceCasesTest : public testing::Test {
protected:
    // A list left by an earlier test would break the checks for "<missing>" and for the saved
    // text.
    void SetUp() override { QFile::remove(ListFiles::filePath(Settings::places().fileName)); }

    // Answers the geocoder's oldest request for the address with the cities, then runs the
    // follow-ups.
    static void answer(CaseTestStore& store, const QString& address, const QStringList& found)
    {
        // The geocoder must have a waiting request for this address, otherwise the test fails
        // here. Running the follow-ups right after lets callers check the state as soon as this
        // returns.
        ASSERT_TRUE(store.geocoder().answer(address, cityRecords(found))) << qPrintable(address);
        store.runFollowUps();
    }
};

}

// A replacement needs the same text and an entry that is still a plain Place. Entries that already
// have a location are skipped even when their text matches.
TEST(ReplacingPlaceTest, OnlyTheFirstPlainPlaceOfTheTextIsReplaced)
{
    const VXTarnvelRef record = cityRecord("Boston");
    const auto located = std::make_shared<const LocatedPlace>("Boston", record);
    const PlaceRef named = std::make_shared<const NamedPlace>("Boston", record, "Boston");
    const PlaceRef locatedBefore = std::make_shared<const LocatedPlace>("Boston", record);
    const PlaceRef plain = std::make_shared<const Place>("Boston");
    const PlaceRef secondPlain = std::make_shared<const Place>("Boston");
    const PlaceRef other = std::make_shared<const Place>("Oslo");

    // The first two entries match "Boston" but have a location, and "Oslo" has another text, so
    // index 3 is replaced. The plain "Boston" at index 4 stays because one was already replaced.
    const std::vector<PlaceRef> replaced = replacingPlace(located, { named, locatedBefore, other, plain, secondPlain });
    const std::vector<PlaceRef> expected { named, locatedBefore, other, located, secondPlain };
    EXPECT_EQ(replaced, expected);

    // Case counts: "boston" does not match "Boston", and without a match the list comes back
    // unchanged.
    const std::vector<PlaceRef> unmatched { named, other, std::make_shared<const Place>("boston") };
    EXPECT_EQ(replacingPlace(located, unmatched), unmatched);

    // A text typed with a decomposed "é" is the same place as the searched composed one.
    const auto cafe = std::make_shared<const LocatedPlace>(QString::fromUtf8("Caf\u00e9 Zimmer"), record);
    // Here the last letter is an "e" followed by the combining accent U+0301, two code points
    // against the single U+00E9 above. Comparing the raw strings would find them different.
    const PlaceRef typed = std::make_shared<const Place>(QString::fromUtf8("Cafe\u0301 Zimmer"));
    EXPECT_EQ(replacingPlace(cafe, { other, typed }), (std::vector<PlaceRef> { other, cafe }));
}

// Each search ends in one completeLocationSearch, also when nothing is found or the text is empty.
// In those two cases it closes the search that was open.
TEST_F(PlaceCasesTest, ASearchShowsWhatWasFoundUnderTheSearchedTextAndNothingClosesIt)
{
    CaseTestStore store(caseState());

    store.dispatch(DataActions::InitiateLocationSearch { "Boston, MA" });
    EXPECT_EQ(store.state().active()->placeSearch(), nullptr) << "the reduction itself changes nothing";
    answer(store, "Boston, MA", { "Boston", "Cambridge" });
    ASSERT_EQ(store.receivedCount("completeLocationSearch"), 1);
    const PlaceSearchDataRef search = store.state().active()->placeSearch();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(cities(search->places()), (QStringList { "Boston", "Cambridge" }));
    for (const LocatedPlaceRef& place : search->places()) {
        EXPECT_EQ(place->searchText(), "Boston, MA");
    }
    // The first result is the main place until another one is chosen.
    EXPECT_EQ(search->mainPlace(), search->places().front());

    // The Boston search is still open here, so the check below shows that an empty answer removes
    // it.
    store.dispatch(DataActions::InitiateLocationSearch { "Nowhere at all" });
    answer(store, "Nowhere at all", {});
    ASSERT_EQ(store.receivedCount("completeLocationSearch"), 2);
    EXPECT_EQ(store.state().active()->placeSearch(), nullptr);

    // Opens a search again, so that the empty text that follows has something to close.
    store.dispatch(DataActions::InitiateLocationSearch { "Boston, MA" });
    answer(store, "Boston, MA", { "Boston" });
    ASSERT_EQ(store.receivedCount("completeLocationSearch"), 3);
    store.dispatch(DataActions::InitiateLocationSearch { "" });
    store.runFollowUps();
    ASSERT_EQ(store.receivedCount("completeLocationSearch"), 4);
    EXPECT_TRUE(store.geocoder().pending().isEmpty()) << "an empty text is not geocoded";
    EXPECT_EQ(store.state().active()->placeSearch(), nullptr);
}

// Two things make an answer out of date: a newer search, and another back photo chosen in the
// meantime. In both cases it is dropped without a completeLocationSearch.
TEST_F(PlaceCasesTest, ALateAnswerLandsNeitherOnANewerSearchNorOnAnotherPair)
{
    CaseTestStore store(withPair(caseState(), "/scans/back1.tif", fileMetadata("x")));

    store.dispatch(DataActions::InitiateLocationSearch { "Slow town" });
    store.dispatch(DataActions::InitiateLocationSearch { "Fast town" });
    // Answered in reverse order. The newer search completes, and the older answer after it must
    // neither replace the result nor raise the count above 1.
    answer(store, "Fast town", { "Fastville" });
    answer(store, "Slow town", { "Slowburg" });
    EXPECT_EQ(store.receivedCount("completeLocationSearch"), 1);
    ASSERT_NE(store.state().active()->placeSearch(), nullptr);
    EXPECT_EQ(cities(store.state().active()->placeSearch()->places()), QStringList { "Fastville" });

    store.dispatch(DataActions::InitiateLocationSearch { "Slow town" });
    // The pair changes while the request is still out. Its answer is then ignored, and the
    // Fastville search shown before is gone as well.
    store.dispatch(DataActions::SelectSecondaryPhoto { QUrl::fromLocalFile("/scans/back2.tif") });
    answer(store, "Slow town", { "Slowburg" });
    EXPECT_EQ(store.receivedCount("completeLocationSearch"), 1);
    EXPECT_EQ(store.state().active()->placeSearch(), nullptr);
}

// Choosing a plain place starts a request for its text. The answer updates the list entry, applies
// the located place to the metadata and saves the list.
TEST_F(PlaceCasesTest, AStoredPlaceKnownByTextIsLocatedSavedAndApplied)
{
    const VXTarnvelRef record = cityRecord("Boston");
    const PlaceRef named = std::make_shared<const NamedPlace>("Boston", record, "Boston");
    const PlaceRef plain = std::make_shared<const Place>("Boston");
    const PlaceRef oslo = std::make_shared<const Place>("Oslo");
    // Named and plain have the same text, so the test also shows that only the plain entry, at
    // index 1, is replaced.
    CaseTestStore store(withPair(caseState({ named, plain, oslo }), "/scans/back.tif", fileMetadata("x")));

    store.dispatch(DataActions::AppendUserPlaceToMetadata { Payload<const Place>(plain) });
    answer(store, "Boston", { "Boston" });
    ASSERT_EQ(store.receivedCount("savePlaces"), 1);

    const std::vector<PlaceRef>& places = store.state().places()->places();
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0], named);
    EXPECT_EQ(places[1]->className(), "LocatedPlace");
    EXPECT_EQ(places[1]->searchText(), "Boston");
    EXPECT_EQ(places[2], oslo);
    // The file must hold the list with the located entry, so saving has to come after the update.
    EXPECT_EQ(placesFileText(), store.state().places()->placesListText());
    EXPECT_EQ(store.state().active()->imageEditing()->metadata()->metadata()->place()->city(), "Boston");
    // Index 0 is the action dispatched by the test, and the next three are the follow-ups. The
    // place is appended a second time, now with its location, before the list is saved.
    EXPECT_EQ(store.receivedCases().mid(1, 3),
        (QStringList { "updatePlaceLocation", "appendUserPlaceToMetadata", "savePlaces" }));
}

// Home already has a record and is applied without a request, while Boston is still being located.
// The late answer may update the list but not the metadata.
TEST_F(PlaceCasesTest, AStoredPlaceLocatedLateDoesNotOverwriteANewerChoice)
{
    const PlaceRef plain = std::make_shared<const Place>("Boston");
    const auto chosen = std::make_shared<const NamedPlace>("Home", cityRecord("Springfield"), "Home");
    CaseTestStore store(withPair(caseState({ plain }), "/scans/back.tif", fileMetadata("x")));

    store.dispatch(DataActions::AppendUserPlaceToMetadata { Payload<const Place>(plain) });
    store.dispatch(DataActions::AppendUserPlaceToMetadata { Payload<const Place>(chosen) });
    answer(store, "Boston", { "Boston" });

    EXPECT_EQ(store.receivedCount("updatePlaceLocation"), 1) << "the list entry is still located";
    EXPECT_EQ(store.state().places()->places().front()->className(), "LocatedPlace");
    // Both are the test's own dispatches. A third would mean that the late answer had been applied
    // over Home.
    EXPECT_EQ(store.receivedCount("appendUserPlaceToMetadata"), 2);
    const VXTarnvelRef applied = store.state().active()->imageEditing()->metadata()->metadata()->place();
    EXPECT_EQ(applied->city(), "Springfield");
    // cityRecord sets no sublocation, so "Home" comes from the named place.
    EXPECT_EQ(applied->sublocation(), "Home");
}

// The tags exiftool reads from a saved file.
QString savedCity(const QString& path)
{
    // With -s3 exiftool prints the bare value without the tag name, and trimming drops the line
    // end. A file without a city gives "", while a process that does not start or finish within 60
    // seconds gives "<failed>".
    QProcess exiftool;
    exiftool.start(QStringLiteral("exiftool"), { QStringLiteral("-s3"), QStringLiteral("-City"), path });
    return exiftool.waitForFinished(60000) ? QString::fromUtf8(exiftool.readAllStandardOutput()).trimmed()
                                           : QStringLiteral("<failed>");
}

// A save asked for while the chosen place is still being located is put off until the answer
// comes. If nothing is found it is given up with a message; otherwise it runs again as a
// follow-up.
TEST_F(PlaceCasesTest, ASaveWaitsForAStoredPlaceStillBeingLocated)
{
    QTemporaryDir scans;
    QImage scan(24, 16, QImage::Format_RGB32);
    scan.fill(Qt::darkGreen);
    // The save reads both photos from disk, so unlike in the other tests the pair needs real image
    // files.
    ASSERT_TRUE(scan.save(scans.filePath("front.png")) && scan.save(scans.filePath("back.png")));
    const PlaceRef boston = std::make_shared<const Place>("Boston");
    const PlaceRef atlantis = std::make_shared<const Place>("Atlantis");
    const DataState start = caseState({ boston, atlantis });
    const ActiveData& active = *start.active();
    auto pair
        = std::make_shared<const ImageEditingData>(ImageEditingData(QUrl::fromLocalFile(scans.filePath("front.png")),
                                                       QUrl::fromLocalFile(scans.filePath("back.png"))),
            fileMetadata("x"));
    CaseTestStore store(start.copyWith({ .active
        = std::make_shared<const ActiveData>(active.folder(), active.galleryItems(), nullptr, pair, nullptr) }));
    // The checks below look at everything in this folder, so no file may be there when the test
    // starts.
    const QString desktop = Paths::desktop();

    // Nothing found: no file, and a line says why.
    store.dispatch(DataActions::AppendUserPlaceToMetadata { Payload<const Place>(atlantis) });
    std::string log = capturedOutput([&] { store.dispatch(DataActions::SaveFlipPhotosWithMetadata {}); });
    EXPECT_NE(log.find("\"Atlantis\" is still being located"), std::string::npos) << log;
    log = capturedOutput([&] { answer(store, "Atlantis", {}); });
    EXPECT_NE(log.find("Couldn't locate the place \"Atlantis\"; the flip photos were not saved"), std::string::npos)
        << log;
    // Only the test's own dispatch is counted, so the empty answer did not start the save again.
    EXPECT_EQ(store.receivedCount("saveFlipPhotosWithMetadata"), 1);
    // Hidden files are listed too, so an unfinished file under a hidden name would also be
    // noticed.
    EXPECT_TRUE(QDir(desktop).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // Found: the save runs once the place is in the metadata, and the file holds it.
    store.dispatch(DataActions::AppendUserPlaceToMetadata { Payload<const Place>(boston) });
    store.dispatch(DataActions::SaveFlipPhotosWithMetadata {});
    EXPECT_TRUE(QDir(desktop).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "the save waits";
    answer(store, "Boston", { "Boston" });
    // The abandoned save, the one that waited and its repeat after the answer make three.
    ASSERT_EQ(store.receivedCount("saveFlipPhotosWithMetadata"), 3);
    // Starts at the last append, the follow-up that brings the located place. The save must be the
    // very next case, or it would run without the place. value(1) gives an empty string if nothing
    // follows, so the check fails cleanly.
    const QStringList order = store.receivedCases().mid(store.receivedCases().lastIndexOf("appendUserPlaceToMetadata"));
    EXPECT_EQ(order.value(1), "saveFlipPhotosWithMetadata");
    EXPECT_EQ(store.state().active()->imageEditing()->metadata()->metadata()->place()->city(), "Boston");
    EXPECT_EQ(savedCity(QDir(desktop).filePath("front MultiPage.tif")), "Boston");
}

// With no pair open there is no metadata to fill, but a chosen place is still looked up for the
// list. The answers come in the opposite order to the requests, and each must reach its own entry.
TEST_F(PlaceCasesTest, AStoredPlaceChosenWithoutAPairIsStillLocated)
{
    const PlaceRef unknown = std::make_shared<const Place>("Nothing here");
    const PlaceRef oslo = std::make_shared<const Place>("Oslo");
    CaseTestStore store(caseState({ unknown, oslo }));

    store.dispatch(DataActions::AppendUserPlaceToMetadata { Payload<const Place>(unknown) });
    store.dispatch(DataActions::AppendUserPlaceToMetadata { Payload<const Place>(oslo) });
    answer(store, "Oslo", { "Oslo" });
    answer(store, "Nothing here", {});
    // Both answers send updatePlaceLocation, even the empty one, but only the place that was found
    // leads to a save.
    EXPECT_EQ(store.receivedCount("updatePlaceLocation"), 2) << "nothing found locates nothing";
    EXPECT_EQ(store.receivedCount("savePlaces"), 1);
    EXPECT_EQ(store.state().places()->places()[0], unknown);
    EXPECT_EQ(store.state().places()->places()[1]->className(), "LocatedPlace");
    EXPECT_EQ(store.state().active()->imageEditing(), nullptr);
}

// Applying the main place closes the search in each variant: into the list, into the metadata, and
// without a pair to take it.
TEST_F(PlaceCasesTest, TheActivePlaceGoesIntoTheListOrTheMetadataAndTheSearchCloses)
{
    const auto found = std::make_shared<const LocatedPlace>("Boston", cityRecord("Boston"));
    const PlaceRef stored = std::make_shared<const Place>("Boston");
    CaseRunner cases;
    const auto reduced = [&](const DataAction& action, const DataState& state) {
        return cases.reduce(reducePlaceCases, action, state);
    };
    // Completes a search directly, so the tests below get a state with an open search and no
    // geocoder is involved.
    const auto searched = [&](const DataState& state) {
        return reduced(DataActions::CompleteLocationSearch { { Payload<const LocatedPlace>(found) } }, state);
    };

    // The list already has a plain "Boston". Appending does not replace it the way locating a
    // stored place does, so there are two entries afterwards.
    const DataState listed = reduced(DataActions::AppendActivePlaceToPlaces {}, searched(caseState({ stored })));
    ASSERT_EQ(listed.places()->places().size(), 2u);
    EXPECT_EQ(listed.places()->places()[1], found) << "appended even though the list has that text";
    EXPECT_EQ(listed.active()->placeSearch(), nullptr);
    EXPECT_EQ(placesFileText(), "<missing>") << "the list is not saved";

    const DataState unsearched = caseState({ stored });
    // Without an open search there is no place to add, and both parts of the state must stay the
    // same objects.
    const DataState same = reduced(DataActions::AppendActivePlaceToPlaces {}, unsearched);
    EXPECT_EQ(same.places(), unsearched.places());
    EXPECT_EQ(same.active(), unsearched.active());

    const DataState withoutPair = reduced(DataActions::AppendActivePlaceToMetadata {}, searched(caseState()));
    EXPECT_EQ(withoutPair.active()->placeSearch(), nullptr);
    EXPECT_EQ(withoutPair.active()->imageEditing(), nullptr);

    const DataState applied = reduced(DataActions::AppendActivePlaceToMetadata {},
        searched(withPair(caseState(), "/scans/back.tif", fileMetadata("x"))));
    // The place already has its location, so applying it needs no request and queues nothing.
    EXPECT_FALSE(cases.hasFollowUps());
    EXPECT_EQ(applied.active()->placeSearch(), nullptr);
    EXPECT_EQ(applied.active()->imageEditing()->metadata()->metadata()->place()->city(), "Boston");
    // "x" is the description the pair started with; setting the place must not disturb it.
    EXPECT_EQ(applied.active()->imageEditing()->metadata()->metadata()->describe(), "x");
}

TEST_F(PlaceCasesTest, PlacesAreSavedAndReadBack)
{
    const PlaceRef named
        = std::make_shared<const NamedPlace>("Grandma's house", cityRecord("Boston"), "Grandma's house");
    const PlaceRef plain = std::make_shared<const Place>("Oslo harbour");
    CaseTestStore store(caseState());

    store.dispatch(DataActions::UpdatePlaces { { Payload<const Place>(named), Payload<const Place>(plain) } });
    store.dispatch(DataActions::SavePlaces {});
    const PlacesDataRef saved = store.state().places();
    EXPECT_EQ(placesFileText(), saved->placesListText());

    // Empties the list in memory only. The file still holds both places, so the reload has to
    // bring them back.
    store.dispatch(DataActions::UpdatePlaces { {} });
    store.dispatch(DataActions::ReloadPlaces {});
    // Reading builds new objects, so the reference differs and the content is compared through the
    // list text.
    EXPECT_NE(store.state().places(), saved);
    EXPECT_EQ(store.state().places()->placesListText(), saved->placesListText());

    QFile::remove(ListFiles::filePath(Settings::places().fileName));
    // A missing file reads as an empty list and clears the places loaded before.
    store.dispatch(DataActions::ReloadPlaces {});
    EXPECT_TRUE(store.state().places()->places().empty());
}

// A result chosen from the search becomes the main place, the one the map shows and Apply adds;
// the results keep their order, and a place the search does not hold changes nothing.
TEST_F(PlaceCasesTest, AChosenResultBecomesThePlaceApplyAdds)
{
    // All three have the text "Boston" and differ only in their record, so choosing by text alone
    // would not pick the right one.
    const auto boston = std::make_shared<const LocatedPlace>("Boston", cityRecord("Boston"));
    const auto lincolnshire = std::make_shared<const LocatedPlace>("Boston", cityRecord("Boston, Lincolnshire"));
    const auto elsewhere = std::make_shared<const LocatedPlace>("Boston", cityRecord("Elsewhere"));
    CaseRunner cases;
    const auto reduced = [&](const DataAction& action, const DataState& state) {
        return cases.reduce(reducePlaceCases, action, state);
    };
    const DataState searched = reduced(DataActions::CompleteLocationSearch { { Payload<const LocatedPlace>(boston),
                                           Payload<const LocatedPlace>(lincolnshire) } },
        caseState());

    const DataState chosen
        = reduced(DataActions::ChooseSearchPlace { Payload<const LocatedPlace>(lincolnshire) }, searched);
    ASSERT_TRUE(chosen.active()->placeSearch());
    EXPECT_EQ(chosen.active()->placeSearch()->mainPlace(), lincolnshire);
    EXPECT_EQ(cities(chosen.active()->placeSearch()->places()), QStringList({ "Boston", "Boston, Lincolnshire" }));
    EXPECT_EQ(chosen.places(), searched.places());

    // Appending takes the main place, so the chosen second result goes into the list and not the
    // first one.
    const DataState listed = reduced(DataActions::AppendActivePlaceToPlaces {}, chosen);
    ASSERT_EQ(listed.places()->places().size(), 1u);
    EXPECT_EQ(listed.places()->places()[0], lincolnshire);

    // The text matches the open search but this place is not among its results, so the active data
    // must stay the same object.
    const DataState stray = reduced(DataActions::ChooseSearchPlace { Payload<const LocatedPlace>(elsewhere) }, chosen);
    EXPECT_EQ(stray.active(), chosen.active());
    const DataState unsearched = caseState();
    EXPECT_EQ(reduced(DataActions::ChooseSearchPlace { Payload<const LocatedPlace>(boston) }, unsearched).active(),
        unsearched.active());
}
