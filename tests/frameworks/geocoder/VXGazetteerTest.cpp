/*
 * Tests the offline gazetteer from its data files up to finished address records. A fixture writes
 * small placemark caches into a temporary folder, and the tests on it cover reading them, looking
 * up a name with a region as a hint, searching a whole address and turning the hits into records.
 * Passing nullptr as the gazetteer's second argument leaves the built-in place table out, so those
 * tests see the fixture's places alone. The last test runs on Marble's own data and is skipped
 * where that is not installed.
 */
#include "geocoder/VXGazetteer.h"
#include "geocoder/VXGazetteerGeocoder.h"
#include "tarnvel/VXTarnvelBrenikConvertion.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Coordinates are in degrees here and become radians when written. A population of -1 stands for
// an unknown one.
struct CachePlace {
    QString name;
    double latitude;
    double longitude;
    QString role;
    QString countryCode;
    // The width matters: the stream writes this type as eight bytes, so another integer type would
    // shift everything after it in the file.
    qint64 population;
};

// Writes a placemark cache as Marble's data carries it.
QByteArray cacheBytes(const std::vector<CachePlace>& places)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Fixes the encoding whichever Qt the test is built with, and has to come before the first
    // value is written.
    out.setVersion(QDataStream::Qt_5_15);
    // Two 32-bit values open the file. No count of places follows, so the records simply run to
    // the end of the data.
    out << quint32(0x31415926) << quint32(13);
    constexpr double radiansPerDegree = std::numbers::pi / 180;
    for (const CachePlace& place : places) {
        // Longitude goes before latitude, the reverse of CachePlace, and both in radians: a
        // latitude of 47.36667 is written as about 0.8267. The order and types of all thirteen
        // fields make up the format.
        out << place.name << place.longitude * radiansPerDegree << place.latitude * radiansPerDegree << 12.0
            << place.role << QString() << place.countryCode << QString() << -1.0 << place.population << qint8(0)
            << qint8(100) << qint8(100);
    }
    return bytes;
}

// Returns void because ASSERT_TRUE needs that. A failed open is recorded and leaves only this
// function, not the caller. The file is closed when it goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Each test gets a new folder with the same four files, two good and two damaged; the folder is
// removed along with the fixture.
class GazetteerFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        writeFile(folder_.filePath("boundaryplacemarks.cache"),
            cacheBytes({ { "United States", 38, -97, "S", "US", 301139947 },
                { "United Kingdom", 54, -2, "S", "GB", 60776238 }, { "Canada", 60, -96, "S", "CA", 33390141 },
                { "Switzerland", 47, 8, "S", "CH", 7554661 }, { "Atlantic Ocean", 30, -45, "O", "", -1 } }));
        // Namesakes differ in population, country or state, so that each rule of the lookup has
        // something to choose between.
        writeFile(folder_.filePath("cityplacemarks.cache"),
            cacheBytes({ { "Springfield", 39.80172, -89.64371, "PPLA", "US", 116250 },
                { "Springfield", 37.21533, -93.29824, "PPLA2", "US", 159498 },
                { "Springfield", 51.6, -0.5, "PPL", "GB", -1 }, { "Zürich", 47.36667, 8.55, "PPLA", "CH", 341730 },
                { "St. Gallen", 47.42391, 9.37477, "PPLA", "CH", 70572 },
                { "Kansas City", 39.09973, -94.57857, "PPL", "US", 459787 },
                { "Kansas City", 39.11417, -94.62746, "PPLA2", "US", 145786 },
                { "London", 51.50853, -0.12574, "PPLC", "GB", 7556900 },
                { "London", 42.98339, -81.23304, "PPL", "CA", 346765 },
                { "Billings", 45.78329, -108.50069, "PPL", "US", 104170 },
                { "Billings", 36.52755, -97.44116, "PPL", "US", 600 } }));
        // The cut takes the three closing one-byte fields and two bytes of the last population.
        // Atlantis is still complete and only Lyonesse is damaged, which lets a test show that a
        // damaged file is dropped as a whole.
        QByteArray broken
            = cacheBytes({ { "Atlantis", 10, 10, "PPL", "GR", 1000 }, { "Lyonesse", 50, -6, "PPL", "GB", 10 } });
        broken.chop(5);
        writeFile(folder_.filePath("otherplacemarks.cache"), broken);
        writeFile(folder_.filePath("elevplacemarks.cache"), QByteArray("not a placemark cache"));
    }

    QTemporaryDir folder_;
};

TEST_F(GazetteerFixture, ReadsTheCachesAndLeavesDamagedOnesOut)
{
    const VXGazetteer gazetteer(folder_.path(), nullptr);
    // Five boundary placemarks and eleven cities; nothing from the two damaged files.
    EXPECT_EQ(gazetteer.size(), 16u);
    EXPECT_TRUE(gazetteer.lookup(QStringLiteral("Atlantis")).empty());
    // A folder that does not exist gives an empty gazetteer, not an error.
    EXPECT_EQ(VXGazetteer(folder_.filePath("missing"), nullptr).size(), 0u);
}

// Without a hint the places come by falling population: Springfield gives 159498, then 116250,
// then the unknown one. A known region narrows them, an unknown one ("Narnia") changes nothing,
// and a known region without such a place ("Switzerland") leaves none.
TEST_F(GazetteerFixture, LookupPrefersTheMostPopulousPlaceInTheRegionsNamed)
{
    const VXGazetteer gazetteer(folder_.path(), nullptr);
    struct Case {
        const char* name;
        const char* hint;
        std::vector<double> latitudes; // of the places found, in order
        const char* state;             // of the first
    };
    // A state as a hint does two things. It keeps the places inside the state's box, and it fills
    // in the state's name only where no other state's centre is nearer. So "Kansas" picks the
    // right Kansas City but leaves its state empty. Postal codes after the state are passed over,
    // as in "ok 74630".
    const Case cases[] = {
        { "Springfield", "", { 37.21533, 39.80172, 51.6 }, "" },
        { "springfield", "Illinois", { 39.80172 }, "Illinois" },
        { "Springfield", "MO 65801", { 37.21533, 39.80172 }, "Missouri" }, // both lie in Missouri's box, one nearer
        { "Springfield", "United Kingdom", { 51.6 }, "" },
        { "Springfield", "UK", { 51.6 }, "" },
        { "Springfield", "Narnia", { 37.21533, 39.80172, 51.6 }, "" }, // an unknown region is no filter
        { "Springfield", "Switzerland", {}, "" },
        { "Springfield", "Illinois, USA", { 39.80172 }, "Illinois" },
        { "London", "", { 51.50853, 42.98339 }, "" },
        { "London", "ON", { 42.98339 }, "Ontario" },
        { "Billings", "MT", { 45.78329 }, "Montana" }, // not "Mount"
        { "Billings", "ok 74630", { 36.52755 }, "Oklahoma" },
        { "London", "Ontario, Canada", { 42.98339 }, "Ontario" },
        { "ZURICH", "", { 47.36667 }, "" },
        { "Saint-Gallen", "CH", { 47.42391 }, "" },
        { "Kansas City", "Kansas", { 39.11417 }, "" }, // in Kansas's box, but nearer Missouri's centre
        { "Atlantic Ocean", "", { 30 }, "" },
        { "", "", {}, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.hint);
        const auto places = gazetteer.lookup(QString::fromUtf8(c.name), QString::fromUtf8(c.hint));
        std::vector<double> latitudes;
        for (const VXGazetteerPlace& place : places) {
            latitudes.push_back(place.latitude);
        }
        // Must stop the test on a mismatch, because the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(latitudes.size(), c.latitudes.size());
        for (std::size_t i = 0; i < latitudes.size(); ++i) {
            // The position has been to radians and back, so it may differ from the degrees above
            // in the last digits.
            EXPECT_NEAR(latitudes[i], c.latitudes[i], 1e-9);
        }
        // Some rows expect no places, and then there is no first one to look at.
        if (!places.empty()) {
            EXPECT_EQ(places[0].state, QString::fromUtf8(c.state));
        }
    }
}

// The text is taken apart at its commas. "1200 Main Street" matches no place and is passed over,
// Springfield matches, and "Illinois 62701" and "USA" then serve as its regions, which leaves one
// of the three Springfields.
TEST_F(GazetteerFixture, SearchSkipsStreetPartsAndUsesTheRestAsRegions)
{
    const VXGazetteer gazetteer(folder_.path(), nullptr);
    const auto places = gazetteer.search(QStringLiteral("1200 Main Street, Springfield, Illinois 62701, USA"));
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].name, "Springfield");
    EXPECT_EQ(places[0].country, "United States");
    EXPECT_EQ(places[0].state, "Illinois");
    // Here the postal code stands before the city in the same part and must not hide it.
    const auto zurich = gazetteer.search(QString::fromUtf8("Bahnhofstrasse 1, 8001 Zürich, Switzerland"));
    ASSERT_EQ(zurich.size(), 1u);
    EXPECT_EQ(zurich[0].countryCode, "CH");
    EXPECT_TRUE(gazetteer.search(QStringLiteral("Main Street, Nowhere")).empty());
    // Nothing but separators gives an empty result.
    EXPECT_TRUE(gazetteer.search(QStringLiteral(" , ,")).empty());
}

// Takes each hit through its placemark to the final record. Parts that are missing are left out of
// the address: Zürich has no state, the ocean no country, and Switzerland is not named a second
// time as its own country.
TEST_F(GazetteerFixture, PlacesBecomeAddressRecordsThroughThePlacemarkRoad)
{
    const VXGazetteer gazetteer(folder_.path(), nullptr);
    struct Case {
        const char* query;
        const char* address;
        const char* countryCode;
    };
    const Case cases[] = {
        { "Springfield, IL", "Springfield, Illinois, United States", "US" },
        { "Zurich", "Zürich, Switzerland", "CH" },
        { "Switzerland", "Switzerland", "CH" },
        { "Atlantic Ocean", "Atlantic Ocean", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const auto results = VXGazetteerGeocoder::results(gazetteer, QString::fromUtf8(c.query));
        ASSERT_FALSE(results.empty());
        ASSERT_TRUE(results[0].placemark);
        const VXTarnvelRef place = VXTarnvelBrenikConvertion::tarnvelUsingAddress(results[0]);
        ASSERT_TRUE(place);
        EXPECT_EQ(place->address(), QString::fromUtf8(c.address));
        // A record may have no country code at all; that is compared as an empty string, as for
        // the ocean.
        EXPECT_EQ(place->countryCode().value_or(QString()), QString::fromUtf8(c.countryCode));
        ASSERT_TRUE(place->location());
        EXPECT_NEAR(place->location()->latitude(), results[0].latitude, 1e-9);
    }
}

// The place table answers first, under the names the description parser gives; the caches add
// what it lacks.
TEST_F(GazetteerFixture, ThePlaceTableAnswersBeforeTheCaches)
{
    // Leaving out the second argument brings the place table in, unlike the nullptr of the tests
    // above.
    const VXGazetteer gazetteer(folder_.path());
    struct Case {
        const char* query;
        const char* name;
        const char* countryCode;
        double latitude;
        const char* state;
    };
    const Case cases[] = {
        { "Springfield, Illinois", "Springfield", "US", 39.80, "Illinois" },
        { "Elizabeth, N.J.", "Elizabeth", "US", 40.66, "New Jersey" },
        { "Puebla City", "Puebla", "MX", 19.04, "Puebla" },
        { "Washington D.C.", "Washington", "US", 38.90, "District of Columbia" },
        { "Koln", "Cologne", "DE", 50.93, "North Rhine-Westphalia" },
        { "Crater Lake, Oregon, United States", "Crater Lake", "US", 42.94, "Oregon" },
        { "Atlantic Ocean", "Atlantic Ocean", "", 30, "" }, // from the caches
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const auto places = gazetteer.search(QString::fromUtf8(c.query));
        ASSERT_FALSE(places.empty());
        EXPECT_EQ(places[0].name, QString::fromUtf8(c.name));
        EXPECT_EQ(places[0].countryCode, QString::fromUtf8(c.countryCode));
        // The expected latitudes are rounded to two decimals, so the tolerance has to cover that.
        EXPECT_NEAR(places[0].latitude, c.latitude, 0.01);
        EXPECT_EQ(places[0].state, QString::fromUtf8(c.state));
    }
    // The caches' own Springfield, Illinois gives way to the table's; the others stay behind it.
    const auto springfields = gazetteer.search(QStringLiteral("Springfield"));
    ASSERT_GE(springfields.size(), 3u);
    // The cache has a Springfield at this latitude, and the table may know it too. Exactly one may
    // be left, so the same city must not be listed once from each source.
    EXPECT_EQ(std::count_if(springfields.begin(), springfields.end(),
                  [](const VXGazetteerPlace& place) { return std::abs(place.latitude - 37.21533) < 0.01; }),
        1);
}

// Names are compared through a key without case, accents or periods, and with hyphens as spaces.
// "St", "Mt" and "Ft" are written out only as whole words with another word after them: "St.
// Louis" becomes "saint louis", but "Main St." stays "main st", since there it means a street. "Ł"
// is a case of its own because Unicode does not split it into a letter and an accent.
TEST(VXGazetteerTable, ComparesNamesByTheirKeys)
{
    const std::pair<const char*, const char*> cases[] = {
        { "St. Louis", "saint louis" },
        { "East St Louis", "east saint louis" },
        { "Mt. Rainier", "mount rainier" },
        { "Ft Worth", "fort worth" },
        { "Fort Worth", "fort worth" },
        { "Winston-Salem", "winston salem" },
        { "  München  ", "munchen" },
        { "Washington D.C.", "washington dc" },
        { "Łódź", "lodz" },
        { "first street", "first street" },
        { "Sts. Peter", "sts peter" },
        { "st", "st" },
        { "Main St.", "main st" },
        { "", "" },
    };
    for (const auto& [name, key] : cases) {
        EXPECT_EQ(VXGazetteerTable::nameKey(QString::fromUtf8(name)), QString::fromUtf8(key)) << name;
    }
}

// The data Marble installs: what the offline gazetteer can answer in practice.
TEST(VXGazetteerMarbleData, FindsCitiesCountriesAndLandmarks)
{
    // The data belongs to the machine and not to the test, so its absence is no failure.
    if (!QFile::exists(VXGazetteer::defaultPlacemarkFolder() + QStringLiteral("/cityplacemarks.cache"))) {
        GTEST_SKIP() << "Marble's placemark data is not installed";
    }
    const VXGazetteer& gazetteer = VXGazetteer::shared();
    struct Case {
        const char* query;
        const char* name;
        const char* countryCode;
        double latitude;
    };
    // The hints settle namesakes in real data as well. "WA" is also Washington's postal code, but
    // after "Perth" it has to lead to Australia, hence the negative latitude.
    const Case cases[] = {
        { "Paris", "Paris", "FR", 48.85 },
        { "Paris, Texas", "Paris", "US", 33.66 },
        { "Springfield, Massachusetts", "Springfield", "US", 42.10 },
        { "Boston, MA 02215, USA", "Boston", "US", 42.36 },
        { "Cambridge, UK", "Cambridge", "GB", 52.20 },
        { "London, Ontario", "London", "CA", 42.98 },
        { "Perth, WA", "Perth", "AU", -31.95 },
        { "Koln", "Cologne", "DE", 50.93 },
        { "Frankfurt", "Frankfurt", "DE", 50.12 },
        { "Washington, DC", "Washington", "US", 38.90 },
        { "st louis", "St Louis", "US", 38.63 },
        { "France", "France", "FR", 46.0 },
        { "USA", "United States", "US", 38.0 },
        { "Mount Everest", "Mount Everest", "NP", 27.99 },
        { "Eiffel Tower", "Eiffel Tower", "FR", 48.86 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const auto places = gazetteer.search(QString::fromUtf8(c.query));
        ASSERT_FALSE(places.empty());
        EXPECT_EQ(places[0].name, QString::fromUtf8(c.name));
        EXPECT_EQ(places[0].countryCode, QString::fromUtf8(c.countryCode));
        EXPECT_NEAR(places[0].latitude, c.latitude, 0.01);
    }
    // A state narrows other names, as in "Paris, Texas", but is not itself a place this search
    // returns.
    for (const char* unknown : { "Texas", "Narnia" }) {
        EXPECT_TRUE(gazetteer.search(QString::fromUtf8(unknown)).empty()) << unknown;
    }
}

} // namespace
