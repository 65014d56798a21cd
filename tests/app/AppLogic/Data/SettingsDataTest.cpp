/*
 * Checks the recently used tags and the settings built from a stored record. The tags keep three
 * separate lists of people, dates and places, newest first, and travel as JSON inside the record.
 * Reading is lenient about single elements and strict about the three members themselves.
 * SettingsData::fromStorage still gives settings when the tags cannot be read, with the recent
 * lists empty.
 */
#include "AppLogic/Data/SettingsData.h"
#include "Model/SettingsStorage.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

QDateTime day(int number)
{
    return QDateTime(QDate(2020, 1, 1).addDays(number), QTime(12, 0), Qt::UTC);
}

// Builds a new object on every call, so two calls give equal places at different addresses.
LocatedPlaceRef boston()
{
    return std::make_shared<const LocatedPlace>("Boston",
        VXTarnvel::tarnvelUsingSublocation(
            {}, "Boston", {}, "USA", "US", VXLocation::locationUsingLatitude(42.36, -71.06)));
}

// Keeps whatever decoding prints out of the test's output. The error text is dropped, so a caller
// has the null result as its sign of failure.
std::shared_ptr<RecentlyUsedNLTTags> decode(const QByteArray& json)
{
    QString error;
    testing::internal::CaptureStdout();
    auto tags = RecentlyUsedNLTTags::decodeJson(json, error);
    testing::internal::GetCapturedStdout();
    return tags;
}

}

TEST(RecentlyUsedNLTTags, AddRecentMovesValuesToTheFront)
{
    RecentlyUsedNLTTags tags;
    tags.addRecent(QStringList { "Ann" }, day(1), boston());
    tags.addRecent(QStringList { "Bob" }, day(2), nullptr);
    tags.addRecent(QStringList { "Cy", "Di" }, day(3), nullptr);
    // Before this call the people are Cy and Di, Bob, Ann. Adding Ann again moves her to the front
    // and adds no second entry, and the date of day 1 moves in the same way.
    tags.addRecent(QStringList { "Ann" }, day(1), boston());

    EXPECT_EQ(tags.people, (std::vector<QStringList> { { "Ann" }, { "Cy", "Di" }, { "Bob" } }));
    EXPECT_EQ(tags.dates, (std::vector { day(1), day(3), day(2) }));
    ASSERT_EQ(tags.places.size(), 1u) << "places are compared by value";

    // An empty list of people counts as nothing to add, just like an absent one.
    tags.addRecent(QStringList {}, std::nullopt, nullptr);
    tags.addRecent(std::nullopt, std::nullopt, nullptr);
    EXPECT_EQ(tags.people.size(), 3u);
    EXPECT_EQ(tags.dates.size(), 3u);
}

TEST(RecentlyUsedNLTTags, KeepsAtMostFifteenEntries)
{
    RecentlyUsedNLTTags tags;
    // After the loop the dates run from day 14 at the front to day 0 at the back, which fills the
    // list to its limit.
    for (int number = 0; number < 15; ++number) {
        tags.addRecent(QStringList { QString::number(number) }, day(number), nullptr);
    }
    // Day 7 is already in the list, so it moves to the front and the size stays at 15. Trimming
    // before looking for a duplicate would lose day 0 here.
    tags.addRecent(std::nullopt, day(7), nullptr);
    EXPECT_EQ(tags.dates.size(), 15u);
    EXPECT_EQ(tags.dates.back(), day(0)) << "a date already stored drops nothing";

    // Day 100 is new, so the list would grow to 16 and the entry at the back, day 0, has to go.
    tags.addRecent(std::nullopt, day(100), nullptr);
    EXPECT_EQ(tags.dates.size(), 15u);
    EXPECT_EQ(tags.dates.front(), day(100));
    EXPECT_EQ(tags.dates.back(), day(1)) << "the oldest date is dropped";

    QJsonArray dates;
    // The limit holds for decoded data too: 40 dates in the text come out as 15.
    for (int number = 0; number < 40; ++number) {
        dates.append(number);
    }
    const QJsonObject json { { "people", QJsonArray() }, { "places", QJsonArray() }, { "dates", dates } };
    const auto decoded = decode(QJsonDocument(json).toJson());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->dates.size(), 15u);
}

TEST(RecentlyUsedNLTTags, JsonRoundTripWithDatesInSecondsSince2001)
{
    RecentlyUsedNLTTags tags;
    // One minute, 30 seconds and 500 milliseconds after the start of 2001 in UTC is stored as
    // 90.5, so fractions of a second must survive the trip.
    const QDateTime date(QDate(2001, 1, 1), QTime(0, 1, 30, 500), Qt::UTC);
    tags.addRecent(QStringList { "Ann", "Bob" }, date, boston());
    const std::optional<QByteArray> json = tags.encodeJson();
    ASSERT_TRUE(json);
    const QJsonObject object = QJsonDocument::fromJson(*json).object();
    EXPECT_EQ(object.value("dates").toArray().at(0).toDouble(), 90.5);

    const auto decoded = decode(*json);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->people, tags.people);
    EXPECT_EQ(decoded->dates, tags.dates);
    ASSERT_EQ(decoded->places.size(), 1u);
    EXPECT_TRUE(haveSameValue(*decoded->places.front(), *tags.places.front()));
}

TEST(RecentlyUsedNLTTags, ElementsThatCannotBeReadAreSkipped)
{
    // Each list has elements of the wrong shape: a number where a name belongs, a bare string in
    // place of a list, a place with nothing but its search text, and a word for a date. The good
    // neighbours remain in their order, and the dates 0 and 60 become midnight and one minute
    // past.
    const auto decoded = decode(R"({"people":[["Ann"],[1],"Bob",["Cy"]],
        "places":[{"searchText":"Nowhere"},{"searchText":"Boston","city":"Boston"}],
        "dates":[0,"yesterday",60]})");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->people, (std::vector<QStringList> { { "Ann" }, { "Cy" } }));
    ASSERT_EQ(decoded->places.size(), 1u);
    EXPECT_EQ(decoded->places.front()->searchText(), "Boston");
    EXPECT_EQ(decoded->dates,
        (std::vector {
            QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC), QDateTime(QDate(2001, 1, 1), QTime(0, 1), Qt::UTC) }));
}

TEST(RecentlyUsedNLTTags, MissingMemberOrBrokenTextFails)
{
    // Unlike a bad element, a bad member fails the whole text: dates is missing in the first case,
    // and people is an object instead of an array in the third.
    for (const char* json : { R"({"people":[],"places":[]})", "not json", R"({"people":{},"places":[],"dates":[]})" }) {
        QString error;
        EXPECT_FALSE(RecentlyUsedNLTTags::decodeJson(json, error)) << json;
        EXPECT_FALSE(error.isEmpty()) << json;
    }
}

TEST(SettingsData, BuiltFromTheStoredRecord)
{
    struct Case {
        std::int64_t stored;
        SaveLocation location;
    };
    // 7 matches no save location, and the settings then fall back to the desktop.
    for (const Case c :
        { Case { 1, SaveLocation::documents }, Case { 0, SaveLocation::desktop }, Case { 7, SaveLocation::desktop } }) {
        SettingsStorage storage;
        storage.setSaveImageLocation(c.stored);
        // The types are stored as raw numbers in a JSON array. 1 and 3 give the extensions of tiff
        // and jpeg.
        storage.setTypesData("[1,3]");
        storage.setContactsLookupEnabled(true);
        const SettingsDataRef settings = SettingsData::fromStorage(storage);
        EXPECT_EQ(settings->imageFile()->saveLocation(), c.location) << c.stored;
        EXPECT_EQ(settings->imageFile()->availableExtensions(), QStringList({ "tif", "tiff", "jpg", "jpeg" }));
        EXPECT_TRUE(settings->contactsLookupEnabled());
        EXPECT_TRUE(settings->recentTags()->people.empty());
    }
}

TEST(SettingsData, UndecodableRecentValuesArePrintedAndStartEmpty)
{
    SettingsStorage storage;
    // The dates member is missing, so even the readable entry for Ann is given up, while the copy
    // flag from the same record still arrives.
    storage.setRecentTagsEncoded(QStringLiteral(R"({"people":[["Ann"]],"places":[]})"));
    storage.setShouldMakeCopy(true);
    testing::internal::CaptureStdout();
    const SettingsDataRef settings = SettingsData::fromStorage(storage);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("dates"), std::string::npos) << output;
    EXPECT_TRUE(settings->recentTags()->people.empty());
    EXPECT_TRUE(settings->imageFile()->shouldMakeCopy());
}

TEST(SettingsData, DefaultsAndDescription)
{
    const SettingsDataRef settings = SettingsData::defaults();
    EXPECT_EQ(
        settings->imageFile()->availableTypes(), (std::vector { ImageType::tiff, ImageType::png, ImageType::jpeg }));
    EXPECT_EQ(settings->imageFile()->saveLocation(), SaveLocation::desktop);
    EXPECT_EQ(settings->description(),
        "<SettingsData imageFile: <ImageFileSettingsData availableTypes: \" [\"tif\", \"tiff\", \"png\", \"jpg\", "
        "\"jpeg\"] \", "
        "shouldMakeCopy: false, shouldUseDateFormat: false> , contactsLookupEnabled: false, backupFolder: nil>");
}
