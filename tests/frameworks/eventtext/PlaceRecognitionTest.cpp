/*
 * Checks how a place is found in the text of a description and what the parse then hands on. The
 * parameterised suites send whole phrases through a parser and compare the printed place, while
 * the PlaceTable tests mostly put bare names to VXPlaceTable and look at the fields that come
 * back. One test carries the parser's address text on to the offline geocoder and expects the same
 * spot. The last part passes the parser a lookup of its own, to show that the place step asks
 * whatever lookup it is given.
 */
#include "ParserTestSupport.h"

#include "eventtext/VXPlaceTable.h"
#include "geocoder/VXGazetteer.h"
#include "geocoder/VXGazetteerGeocoder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

namespace {

// One phrase and its printed place. Only pointers are kept, so both strings must outlive the run,
// as string literals do.
struct PlaceCase {
    // Read as UTF-8, so names such as "München" can be written directly.
    const char* text;
    const char* expected; // "City, CC", "Landmark, CC", a country's name, or empty
};

// GoogleTest makes a separate suite of each instantiation below, so the parser is built once per
// group of cases and shared by the cases in it. A case must therefore not change the parser's
// state.
class PlacesNamed : public testing::TestWithParam<PlaceCase> {
protected:
    // The people's names overlap with cities on purpose: "Elizabeth Novak, 1954" must give no
    // place, yet "Eugene in Eugene, Oregon" must still find the city. Changing these names takes
    // the point out of those cases.
    static void SetUpTestSuite() { parser = makeParser({ "Elizabeth Novak", "Eugene Becker" }, { "Mom", "Aunt" }); }
    // Drops this fixture's hold on the parser when the group ends; the next group's setup makes a
    // new one.
    static void TearDownTestSuite() { parser.reset(); }
    static inline std::shared_ptr<VXEventParser> parser;
};

// Each phrase goes through the whole parse, not just a table lookup, so a case also covers which
// words the parser chooses to look up. The phrase is added to the failure message because a
// PlaceCase has no printer of its own.
TEST_P(PlacesNamed, AreResolvedThroughThePlaceTable)
{
    const PlaceCase& c = GetParam();
    EXPECT_EQ(printedPlace(*parser->parseNow(QString::fromUtf8(c.text))), QString::fromUtf8(c.expected)) << c.text;
}

// The region after a name picks among namesakes: "Paris, Texas" gives the US city, while
// "honeymoon in Paris" with no region gives the French one. The region may follow without a comma
// ("Dayton OH") or in lower case with a period ("calif."). In the last case the city inside the
// parentheses gives way to the one outside them, so Boston wins over Cork.
INSTANTIATE_TEST_SUITE_P(Cities, PlacesNamed,
    testing::Values(PlaceCase { "Mom in Portland, 1950", "Portland, US" },
        PlaceCase { "the cathedral, Lincoln, England", "Lincoln, GB" },
        PlaceCase { "first apartment, Paris, Texas", "Paris, US" }, PlaceCase { "honeymoon in Paris", "Paris, FR" },
        PlaceCase { "grain elevator outside of Wichita", "Wichita, US" }, PlaceCase { "Dayton OH, 1961", "Dayton, US" },
        PlaceCase { "zoo trip, san diego, calif. 1958", "San Diego, US" },
        PlaceCase { "AUNT MAE, DUBLIN 1930", "Dublin, IE" }, PlaceCase { "Eugene in Eugene, Oregon", "Eugene, US" },
        PlaceCase { "Elizabeth Novak near Tulsa", "Tulsa, US" },
        PlaceCase { "Eugene Becker, Scranton High School class of 1938", "Scranton, US" },
        PlaceCase { "Eugene Becker (born in Cork) in Boston, 1950", "Boston, US" }));

// Local, former and unaccented names lead to the table's own spelling, which is what must be
// expected here: "Danzig" prints as "Gdansk" without an accent, but "Tarnow" as "Tarnów" with one.
INSTANTIATE_TEST_SUITE_P(OtherNames, PlacesNamed,
    testing::Values(PlaceCase { "Rathaus in München, 1938", "Munich, DE" },
        PlaceCase { "market day in Wien", "Vienna, AT" }, PlaceCase { "harbour at Danzig, 1911", "Gdansk, PL" },
        PlaceCase { "troopship leaving Bombay", "Mumbai, IN" },
        PlaceCase { "Leningrad, 1975, the Neva", "Saint Petersburg, RU" },
        PlaceCase { "Tarnow market square", "Tarnów, PL" }));

// A country or state prints as its bare name, a landmark or city with its country code. When the
// name in front is not resolved, the region after it still counts: "Fort Benning, Georgia" gives
// "Georgia". "Lincoln" needs support from the text: with "England" after it the name is a city,
// but in "the Lincoln house" it gives nothing.
INSTANTIATE_TEST_SUITE_P(CountriesAndLandmarks, PlacesNamed,
    testing::Values(PlaceCase { "Mom with cousins, Poland, before the war", "Poland" },
        PlaceCase { "the old country: ireland, 1902", "Ireland" },
        PlaceCase { "Aunt Ida at Niagara Falls, 1949", "Niagara Falls, US" },
        PlaceCase { "mule ride, Grand Canyon", "Grand Canyon, US" },
        PlaceCase { "Mom at the Statue of Liberty", "Statue of Liberty, US" },
        PlaceCase { "the Lincoln house, 1950", "" }, PlaceCase { "on the ferry, Holland, 1946", "Netherlands" },
        PlaceCase { "basic training, Fort Benning, Georgia", "Georgia" },
        PlaceCase { "reunion, Boston Common, July 1971", "Boston, US" }));

// A city's name put before a public place, a natural place before the region it lies in,
// countries alone, cities under their common English names.
INSTANTIATE_TEST_SUITE_P(PlacesNamedInPassing, PlacesNamed,
    testing::Values(PlaceCase { "Gloria at the Tampa airport, Christmas 1972", "Tampa, US" },
        PlaceCase { "The Galveston seawall, July 1955", "Galveston, US" },
        PlaceCase { "Teresa at the Manila pier, 1953", "Manila, PH" },
        PlaceCase { "karl and his sister at the Chicago lakefront", "Chicago, US" },
        PlaceCase { "Dad at the Detroit train station, 1946", "Detroit, US" },
        PlaceCase { "the milwaukee lakefront, 1961", "Milwaukee, US" },
        PlaceCase { "hockey at the Boston Garden", "Boston, US" },
        PlaceCase { "St. Louis World's Fair, 1904", "St Louis, US" }, PlaceCase { "Visiting Rome, 1967", "Rome, IT" },
        PlaceCase { "the Lincoln house, 1950", "" }, PlaceCase { "Nancy at the piano, Christmas 1964", "" },
        PlaceCase { "Dennis at the Jersey shore, 1962", "" }, PlaceCase { "about 1925, the old homestead", "" },
        PlaceCase { "calf roping at the Tulsa rodeo, 1949", "Tulsa, US" },
        PlaceCase { "the Memphis cotton carnival, 1950", "Memphis, US" },
        PlaceCase { "Dad's shift at the Akron tire plant", "Akron, US" },
        PlaceCase { "Mom and Dad at the Chicago World's Fair, 1933", "Chicago, US" },
        PlaceCase { "The Ile de France docking at Le Havre, 1951", "Le Havre, FR" }));

// The more exact name wins over the region behind it: "Crater Lake, Oregon" gives the lake, and
// Oregon is the answer only when it stands alone, as in "summer in Oregon". Words after the date,
// such as the people in the first case, must not disturb the result.
INSTANTIATE_TEST_SUITE_P(NaturalPlacesBeforeTheirRegion, PlacesNamed,
    testing::Values(PlaceCase { "Crater Lake, Oregon, Aug. 1964, Linda and Karl", "Crater Lake, US" },
        PlaceCase { "Lake Tahoe, California, 1970", "Lake Tahoe, US" },
        PlaceCase { "summer in Oregon, 1960", "Oregon" },
        PlaceCase { "EDDIE AND MARGE, ATLANTIC CITY 1956", "Atlantic City, US" }));

// The longest name has to win, or "Mexico City, Easter 1962" would come out as the country, which
// is right only for "Eileen in Mexico". "Washington" alone means the city, not the state.
INSTANTIATE_TEST_SUITE_P(CountriesAloneAndCommonNames, PlacesNamed,
    testing::Values(PlaceCase { "Dad somewhere in Belgium, winter 1944", "Belgium" },
        PlaceCase { "Mom and Aunt Ruth touring Japan", "Japan" },
        PlaceCase { "touring Italy with Aunt Ann, 1972", "Italy" }, PlaceCase { "Puebla, 1960", "Puebla, MX" },
        PlaceCase { "cherry blossoms in Washington, 1965", "Washington, US" },
        PlaceCase { "Quezon City, 1960", "Quezon City, PH" },
        PlaceCase { "Mexico City, Easter 1962", "Mexico City, MX" }, PlaceCase { "Eileen in Mexico, 1975", "Mexico" }));

// Phrases that look like places by their wording ("at", "on") or their capitals but name none the
// table should give. Elizabeth is a city in New Jersey, yet here it is the first name of a person
// the parser knows.
INSTANTIATE_TEST_SUITE_P(NotPlaces, PlacesNamed,
    testing::Values(PlaceCase { "Mom at home", "" }, PlaceCase { "at the farm, summer 1950", "" },
        PlaceCase { "Christmas at St. Mary's", "" }, PlaceCase { "our house on Elm Street", "" },
        PlaceCase { "at the lake with Aunt Ida", "" }, PlaceCase { "Elizabeth Novak, 1954", "" }));

// The ordinary words that are also a state's short name ("Mass", "Miss", "Wash") name the state
// only as written for it: with the period, or after a place they narrow down.
INSTANTIATE_TEST_SUITE_P(OrdinaryWordsThatAbbreviateAState, PlacesNamed,
    testing::Values(PlaceCase { "Mom after Easter Mass, 1957", "" }, PlaceCase { "High Mass at St. Stan's", "" },
        PlaceCase { "Sunday best, before Mass", "" }, PlaceCase { "Worcester, Mass., 1951", "Worcester, US" },
        PlaceCase { "Biloxi, Miss., 1960", "Biloxi, US" }, PlaceCase { "summer in Mass., 1958", "Massachusetts" }));

// Asks the table directly, without a parser, so a failure here lies in the lookup and not in the
// choice of words. The region is part of the phrase and may be a postal code, an abbreviation with
// a period, or follow without a comma.
TEST(PlaceTable, NarrowsANameByTheRegionAfterIt)
{
    const auto table = VXPlaceTable::forLanguage(QStringLiteral("en-US"));
    const auto illinois = table->resolve(QStringLiteral("Springfield, IL"));
    const auto massachusetts = table->resolve(QStringLiteral("Springfield, Mass."));
    // Both results are checked before they are dereferenced; the ASSERT leaves the test if either
    // is empty.
    ASSERT_TRUE(illinois && massachusetts);
    EXPECT_EQ(illinois->state, QStringLiteral("Illinois"));
    EXPECT_EQ(massachusetts->state, QStringLiteral("Massachusetts"));
    const auto scranton = table->resolve(QStringLiteral("Scranton PA"));
    ASSERT_TRUE(scranton);
    EXPECT_EQ(scranton->city, QStringLiteral("Scranton"));
    EXPECT_EQ(scranton->countryCode, QStringLiteral("US"));
    // Short names of regions work outside the United States too: "N.L." settles the country as
    // Mexico.
    const auto monterrey = table->resolve(QStringLiteral("Monterrey, N.L."));
    ASSERT_TRUE(monterrey);
    EXPECT_EQ(monterrey->countryCode, QStringLiteral("MX"));
    EXPECT_FALSE(table->resolve(QStringLiteral("Nowhereville")));
    // "in" is also Indiana's postal code in lower case; taken as a place, it would turn up in
    // phrases like "honeymoon in Paris".
    EXPECT_FALSE(table->resolve(QStringLiteral("in")));
}

// Follows one city and then one country from the parsed place to the location record made of it.
// The two differ in what they carry: a city has coordinates, a country only its name and code.
TEST(PlaceTable, GivesWhatAnAddressRecordNeeds)
{
    const auto parser = makeParser({}, {});
    const auto result = parser->parseNow(QStringLiteral("wedding in Elizabeth, N.J., 1948"));
    ASSERT_TRUE(result->parsedLocation());
    const VXResolvedPlace& place = result->parsedLocation()->place;
    EXPECT_EQ(place.city, QStringLiteral("Elizabeth"));
    EXPECT_EQ(place.state, QStringLiteral("New Jersey"));
    EXPECT_EQ(place.country, QStringLiteral("United States"));
    EXPECT_EQ(place.countryCode, QStringLiteral("US"));
    // The coordinates are optional, so they are tested before being read.
    ASSERT_TRUE(place.latitude && place.longitude);
    // A tenth of a degree of latitude is about 11 km, enough to tell this Elizabeth from namesakes
    // elsewhere without tying the test to the table's exact point.
    EXPECT_NEAR(*place.latitude, 40.66, 0.1);
    EXPECT_NEAR(*place.longitude, -74.21, 0.1);
    // The address runs from the smallest part to the largest, with the state written out although
    // the text had "N.J.". The record below must carry the same string.
    EXPECT_EQ(result->parsedLocation()->address, QStringLiteral("Elizabeth, New Jersey, United States"));
    ASSERT_TRUE(result->location());
    EXPECT_FALSE(result->location()->sublocation());
    EXPECT_EQ(result->location()->address(), QStringLiteral("Elizabeth, New Jersey, United States"));
    EXPECT_EQ(result->location()->countryCode(), QStringLiteral("US"));
    ASSERT_TRUE(result->location()->location());
    EXPECT_NEAR(result->location()->location()->latitude(), 40.66, 0.1);

    // A country alone leaves the city empty and has no latitude, and its record has no coordinates
    // either, so code that uses a parsed place cannot count on having a position.
    const auto country = parser->parseNow(QStringLiteral("grandparents, Poland"));
    ASSERT_TRUE(country->parsedLocation());
    EXPECT_TRUE(country->parsedLocation()->place.city.isEmpty());
    EXPECT_EQ(country->parsedLocation()->place.countryCode, QStringLiteral("PL"));
    EXPECT_FALSE(country->parsedLocation()->place.latitude);
    ASSERT_TRUE(country->location());
    EXPECT_FALSE(country->location()->location());
    EXPECT_FALSE(country->location()->sublocation());
    EXPECT_EQ(country->location()->country(), QStringLiteral("Poland"));
}

// Decides between a state and a city of the same name. The state wins by default; the city wins if
// it is large or lies in that very state. An empty expected city means that the state itself was
// meant.
TEST(PlaceTable, AStateNamesTheStateUnlessItsCityIsLargeOrInIt)
{
    const auto table = VXPlaceTable::forLanguage(QStringLiteral("en-US"));
    struct Case {
        const char* name;
        const char* city; // empty: the state
        const char* state;
    };
    // "Washington" shows why the state is compared as well as the city: the answer is the city in
    // the District of Columbia, not a place in Washington state.
    const Case cases[] = {
        { "Oregon", "", "Oregon" },                             // not Oregon, Ohio
        { "Washington", "Washington", "District of Columbia" }, // the capital is a large city
        { "New York", "New York", "New York" },                 // the city lies in the state
        { "Oaxaca", "Oaxaca", "Oaxaca" },
        { "Wyoming", "", "Wyoming" },
    };
    for (const Case& c : cases) {
        const auto place = table->resolve(QString::fromUtf8(c.name));
        // Stops the whole test at the first name that is not found, since the lines after it read
        // the place; a wrong city or state lets the loop go on.
        ASSERT_TRUE(place) << c.name;
        EXPECT_EQ(place->city, QString::fromUtf8(c.city)) << c.name;
        EXPECT_EQ(place->state, QString::fromUtf8(c.state)) << c.name;
    }
}

// Longer forms must be found but answered with the common name, so "Puebla de Zaragoza" gives
// "Puebla". "City" is not simply cut off: it goes from "Puebla City" but stays in "Mexico City"
// and "Quezon City".
TEST(PlaceTable, CitiesGoByTheirCommonEnglishNamesAndAreFoundByTheLongOnes)
{
    const auto table = VXPlaceTable::forLanguage(QStringLiteral("en-US"));
    // The name as written, then the city name expected back.
    const std::pair<const char*, const char*> cases[] = {
        { "Puebla City", "Puebla" },
        { "Puebla de Zaragoza", "Puebla" },
        { "Washington D.C.", "Washington" },
        { "Frankfurt am Main", "Frankfurt" },
        { "Mexico City", "Mexico City" },
        { "Guatemala City", "Guatemala City" },
        { "Quezon City", "Quezon City" },
        { "Newcastle upon Tyne", "Newcastle" },
    };
    for (const auto& [written, common] : cases) {
        const auto place = table->resolve(QString::fromUtf8(written));
        ASSERT_TRUE(place) << written;
        EXPECT_EQ(place->city, QString::fromUtf8(common)) << written;
    }
}

// The parser and the offline geocoder share one table: what the parser finds, the geocoder
// locates at the same spot from the address text the parse gives.
TEST(PlaceTable, APlaceTheParserFindsIsOneTheGeocoderLocates)
{
    // An empty folder in place of the placemark caches, so that the geocoder's answers can come
    // only from the table it shares with the parser.
    QTemporaryDir noCaches;
    ASSERT_TRUE(noCaches.isValid());
    const VXGazetteer gazetteer(noCaches.path());
    const auto parser = makeParser({}, {});
    // Each phrase must lead to a place with coordinates, because the latitude and longitude are
    // read below without a check. A country alone, such as "grandparents, Poland", would not do
    // here.
    for (const char* text : { "wedding in Elizabeth, N.J., 1948", "Crater Lake, Oregon, Aug. 1964",
             "the Tampa airport, 1972", "Frank on leave in Bombay, India", "harbour at Danzig, 1911", "Puebla, 1960",
             "Tarnow market square", "Mom at the Statue of Liberty" }) {
        SCOPED_TRACE(text);
        const auto result = parser->parseNow(QString::fromUtf8(text));
        ASSERT_TRUE(result->parsedLocation());
        const VXResolvedPlace& found = result->parsedLocation()->place;
        const auto located = VXGazetteerGeocoder::results(gazetteer, result->parsedLocation()->address);
        ASSERT_FALSE(located.empty());
        // A millionth of a degree of latitude is about 11 cm, so this passes only for the same
        // entry, not for a neighbouring place or another source's position for the city.
        EXPECT_NEAR(located[0].latitude, *found.latitude, 1e-6);
        EXPECT_NEAR(located[0].longitude, *found.longitude, 1e-6);
        EXPECT_EQ(located[0].isoCountryCode, found.countryCode);
    }
}

// The language affects both directions: "Deutschland" is understood as input and given back as the
// country's name, while the code stays "DE".
TEST(PlaceTable, NamesCountriesInTheConfiguredLanguage)
{
    const auto german = VXPlaceTable::forLanguage(QStringLiteral("de-DE"));
    const auto place = german->resolve(QStringLiteral("Deutschland"));
    ASSERT_TRUE(place);
    EXPECT_EQ(place->countryCode, QStringLiteral("DE"));
    EXPECT_EQ(place->country, QStringLiteral("Deutschland"));
}

// Answers only the phrases it was taught, and keeps what it was asked.
class TaughtPlaces : public VXPlaceLookup {
public:
    // Const by the interface, yet it records each phrase, which is why the list and the mutex are
    // mutable. The phrase is noted before the answer is chosen, so refused phrases are kept too.
    std::optional<VXResolvedPlace> resolve(const QString& phrase) const override
    {
        std::lock_guard lock(mutex_);
        asked_.append(phrase);
        // Matches by prefix, so "Smallville" gets the same answer with or without a region after
        // it.
        if (phrase.startsWith(QStringLiteral("Smallville"))) {
            return VXResolvedPlace { QStringLiteral("Smallville"), QStringLiteral("Smallville"),
                QStringLiteral("Kansas"), QStringLiteral("United States"), QStringLiteral("US"), 39.0, -98.0 };
        }
        return std::nullopt;
    }
    // Returns a copy made under the lock, so the caller can search it while further lookups add to
    // the list.
    QStringList asked() const
    {
        std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    mutable std::mutex mutex_;
    mutable QStringList asked_;
};

// The lookup given to the parser replaces the built-in table instead of adding to it: "in Paris,
// 1950" finds nothing here, although the table knows Paris.
TEST(PlaceLookup, TheConfiguredLookupAnswersThePlaceStep)
{
    const auto places = std::make_shared<TaughtPlaces>();
    const auto parser = makeParser({}, {}, QStringLiteral("en-US"), places);
    const auto result = parser->parseNow(QStringLiteral("the Kent farm near Smallville, Kan., 1938"));
    ASSERT_TRUE(result->parsedLocation());
    EXPECT_EQ(result->parsedLocation()->place.city, QStringLiteral("Smallville"));
    // The name must have been asked together with its region, period included and without the
    // year, as one phrase. The list is compared by whole entries, so a longer phrase containing
    // these words would not count.
    EXPECT_TRUE(places->asked().contains(QStringLiteral("Smallville, Kan.")));
    EXPECT_FALSE(makeParser({}, {}, QStringLiteral("en-US"), places)
                     ->parseNow(QStringLiteral("in Paris, 1950"))
                     ->parsedLocation());
}

}
