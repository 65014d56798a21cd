/*
 * Checks the text form of a record in both directions. Writing gives eight fields separated by
 * commas: latitude, longitude, sublocation, city, state, postal code, country and country code.
 * Reading takes that form and a shorter one of five fields, and from other field counts it keeps
 * at most the location. Nothing escapes a comma inside a part, so such a record does not read back
 * whole. Neither direction may depend on the decimal sign of the locale.
 */
#include "tarnvel/VXTarnvel.h"

#include "GermanLocale.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// The expected content of a record, in the order of the eight text fields. A part left out is
// expected to be absent, so a case lists only what it needs.
struct Parts {
    std::optional<std::pair<double, double>> location = std::nullopt;
    OptionalText sublocation = std::nullopt;
    OptionalText city = std::nullopt;
    OptionalText state = std::nullopt;
    OptionalText postalCode = std::nullopt;
    OptionalText country = std::nullopt;
    OptionalText countryCode = std::nullopt;
};

// The context is the text that was read; it goes into each message because many cases share these
// checks. An ASSERT here leaves only this function, and the caller goes on to its next case.
void expectParts(const VXTarnvelRef& tarnvel, const Parts& parts, const std::string& context)
{
    ASSERT_TRUE(tarnvel) << context;
    EXPECT_EQ(tarnvel->sublocation(), parts.sublocation) << context;
    EXPECT_EQ(tarnvel->city(), parts.city) << context;
    EXPECT_EQ(tarnvel->state(), parts.state) << context;
    EXPECT_EQ(tarnvel->postalCode(), parts.postalCode) << context;
    EXPECT_EQ(tarnvel->country(), parts.country) << context;
    EXPECT_EQ(tarnvel->countryCode(), parts.countryCode) << context;
    // Must stop on a mismatch, since the lines below dereference the location.
    ASSERT_EQ(tarnvel->location() != nullptr, parts.location.has_value()) << context;
    if (parts.location) {
        EXPECT_DOUBLE_EQ(tarnvel->location()->latitude(), parts.location->first) << context;
        EXPECT_DOUBLE_EQ(tarnvel->location()->longitude(), parts.location->second) << context;
    }
}

} // namespace

TEST(VXTarnvelStringConversion, ReadsTheEightAndFiveFieldForms)
{
    struct Case {
        const char* text;
        Parts parts;
    };
    // A number is read from the start of its field after leading spaces, up to the first character
    // that does not fit. An exponent is not read, so "+1.5e1" gives 1.5 and "1e400" gives 1, and a
    // field without a number gives 0, as in "12.5,abc". Five fields mean latitude, longitude,
    // city, state and country. With six or seven fields only the location is kept. Spaces around a
    // named part stay in it.
    const Case cases[] = {
        { "42.3601,-71.0589", { std::pair(42.3601, -71.0589) } },
        { "12.5,abc", { std::pair(12.5, 0.0) } },
        { " 12.5xyz, -3", { std::pair(12.5, -3.0) } },
        { "+1.5e1,.5", { std::pair(1.5, 0.5) } },
        { "1e400,5", { std::pair(1.0, 5.0) } },
        { "1E2,5e-1", { std::pair(1.0, 5.0) } },
        { "42.36,-71.06,Boston,MA,USA", { std::pair(42.36, -71.06), {}, "Boston", "MA", {}, "USA" } },
        { "42.36,-71.06,Boston,MA,USA,x", { std::pair(42.36, -71.06) } },
        { "42.36,-71.06,Boston,MA,USA,x,y", { std::pair(42.36, -71.06) } },
        { ",,,Boston,,,,", { {}, {}, "Boston" } },
        { "0,10,Park,Boston,Massachusetts,02215,United States,US",
            { std::pair(0.0, 10.0), "Park", "Boston", "Massachusetts", "02215", "United States", "US" } },
        { "1,2, Spaced ,,,,,", { std::pair(1.0, 2.0), " Spaced " } },
    };
    for (const Case& c : cases) {
        expectParts(VXTarnvelStringConversion::tarnvelUsingString(QString(c.text)), c.parts, c.text);
    }
}

TEST(VXTarnvelStringConversion, TextsWithoutARecordGiveNone)
{
    // These fail for different reasons: "42.5" has no second field, "0,0" is the refused pair,
    // "91,10" and "10,181" are out of range, and a country code alone does not make a record.
    // "0,0,Boston,MA" has four fields, so its names are not read, and its coordinates are refused
    // as well.
    const OptionalText texts[]
        = { std::nullopt, "", "abc", "42.5", ",,,,,,,", "0,0", "0,0,Boston,MA", "91,10", "10,181", ",,,,,,,US" };
    for (const OptionalText& text : texts) {
        EXPECT_FALSE(VXTarnvelStringConversion::tarnvelUsingString(text)) << text.value_or("(none)").toStdString();
    }
}

TEST(VXTarnvelStringConversion, WritesEightFieldsWithSixDecimals)
{
    const VXTarnvelRef boston = VXTarnvel::tarnvelUsingSublocation(
        {}, "Boston", {}, {}, "United States", "US", VXLocation::locationUsingLatitude(42.3601, -71.0589));
    ASSERT_TRUE(boston);
    EXPECT_EQ(VXTarnvelStringConversion::srtingRepresentationUsingTarnvel(*boston),
        "42.360100,-71.058900,,Boston,,,United States,US");

    // A coordinate of exactly zero is written as an empty field, which reads back as 0.
    const VXTarnvelRef onEquator = VXTarnvel::tarnvelUsingLocation(VXLocation::locationUsingLatitude(0, 10));
    ASSERT_TRUE(onEquator);
    EXPECT_EQ(VXTarnvelStringConversion::srtingRepresentationUsingTarnvel(*onEquator), ",10.000000,,,,,,");

    // Without a location the first two fields are empty, but their commas stay, so the other parts
    // keep their positions.
    const VXTarnvelRef unlocated = VXTarnvel::tarnvelUsingSublocation("Park", {}, {}, "02215", {}, {}, nullptr);
    ASSERT_TRUE(unlocated);
    EXPECT_EQ(VXTarnvelStringConversion::srtingRepresentationUsingTarnvel(*unlocated), ",,Park,,,02215,,");
}

TEST(VXTarnvelStringConversion, WrittenRecordsReadBack)
{
    // The coordinates have at most six decimals, so writing them loses nothing. The second and
    // third records have one zero coordinate, which goes through the text as an empty field.
    const VXTarnvelRef records[] = {
        VXTarnvel::tarnvelUsingSublocation("Fenway Park", "Boston", "Massachusetts", "02215", "United States", "US",
            VXLocation::locationUsingLatitude(42.346676, -71.097218)),
        VXTarnvel::tarnvelUsingLocation(VXLocation::locationUsingLatitude(0, 10)),
        VXTarnvel::tarnvelUsingLocation(VXLocation::locationUsingLatitude(-33.5, 0)),
        VXTarnvel::tarnvelUsingSublocation({}, {}, {}, {}, "Deutschland", "DE", nullptr),
    };
    for (const VXTarnvelRef& record : records) {
        ASSERT_TRUE(record);
        const QString text = VXTarnvelStringConversion::srtingRepresentationUsingTarnvel(*record);
        // The expected parts come from the record itself, so the comparison covers the whole way
        // out and back. The timestamp is not part of the text and is not compared.
        Parts parts { std::nullopt, record->sublocation(), record->city(), record->state(), record->postalCode(),
            record->country(), record->countryCode() };
        if (record->location()) {
            parts.location = std::pair(record->location()->latitude(), record->location()->longitude());
        }
        expectParts(VXTarnvelStringConversion::tarnvelUsingString(text), parts, text.toStdString());
    }
}

TEST(VXTarnvelStringConversion, CommaInAPartKeepsOnlyTheLocation)
{
    const VXTarnvelRef record = VXTarnvel::tarnvelUsingSublocation(
        "Main St, 5", "Boston", {}, {}, {}, {}, VXLocation::locationUsingLatitude(1, 2));
    ASSERT_TRUE(record);
    const QString text = VXTarnvelStringConversion::srtingRepresentationUsingTarnvel(*record);
    // The comma in "Main St, 5" makes nine fields out of eight. That is neither of the known
    // forms, so only the first two fields are used.
    EXPECT_EQ(text.split(',').size(), 9);
    expectParts(VXTarnvelStringConversion::tarnvelUsingString(text), { std::pair(1.0, 2.0) }, text.toStdString());
}

TEST(VXTarnvelStringConversion, GermanLocaleChangesNeitherForm)
{
    GermanLocale german;
    if (!german.appliesToC()) {
        GTEST_SKIP() << "the de_DE locale cannot be built here";
    }
    // Makes sure the C library really writes "1,5" now; a decimal comma in the text form would be
    // taken for a field separator.
    char sample[8];
    std::snprintf(sample, sizeof sample, "%.1f", 1.5);
    ASSERT_STREQ(sample, "1,5");

    const VXTarnvelRef boston = VXTarnvel::tarnvelUsingSublocation(
        {}, "Boston", {}, {}, "United States", "US", VXLocation::locationUsingLatitude(42.3601, -71.0589));
    ASSERT_TRUE(boston);
    EXPECT_EQ(VXTarnvelStringConversion::srtingRepresentationUsingTarnvel(*boston),
        "42.360100,-71.058900,,Boston,,,United States,US");
    EXPECT_EQ(boston->address(), "Boston, United States");
    // A record with only a location prints its coordinates as its address, so this number
    // formatting must not follow the locale either.
    EXPECT_EQ(
        VXTarnvel::tarnvelUsingLocation(VXLocation::locationUsingLatitude(1.5, 2.25))->address(), "1.500000, 2.250000");
    expectParts(VXTarnvelStringConversion::tarnvelUsingString(QString("42.3601,-71.0589")),
        { std::pair(42.3601, -71.0589) }, "read under de_DE");
}
