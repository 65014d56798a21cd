/*
 * Checks the record that holds a place: its two factories, its address, the comparison of two
 * places and its printed form. A factory gives a record only when there is a location or at least
 * one of sublocation, city, state and country, and it turns empty texts into absent parts. The
 * address and the comparison both work on the parts stored that way, so they need not tell an
 * empty part from an absent one. A record built with the plain constructor can hold nothing at
 * all.
 */
#include "tarnvel/VXTarnvel.h"

#include <gtest/gtest.h>

namespace {

// The timestamp is fixed so that a printed record can be compared with an exact text.
VXLocationRef at(double latitude, double longitude)
{
    return VXLocation::locationUsingLatitude(
        latitude, longitude, QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC));
}

} // namespace

TEST(VXTarnvel, LocationFactoryNeedsALocation)
{
    EXPECT_FALSE(VXTarnvel::tarnvelUsingLocation(nullptr));
    const VXLocationRef location = at(1, 2);
    const VXTarnvelRef tarnvel = VXTarnvel::tarnvelUsingLocation(location);
    ASSERT_TRUE(tarnvel);
    // Compares the pointers: the record shares the location it was given and does not make a copy.
    EXPECT_EQ(tarnvel->location(), location);
    EXPECT_FALSE(tarnvel->sublocation() || tarnvel->city() || tarnvel->state() || tarnvel->postalCode()
        || tarnvel->country() || tarnvel->countryCode());
}

TEST(VXTarnvel, MainFactoryNeedsALocationOrANamedPart)
{
    struct Case {
        const char* name;
        OptionalText sublocation, city, state, postalCode, country, countryCode;
        bool withLocation;
        bool made;
    };
    // A postal code or a country code does not count as a named part, so the two together give no
    // record. A location is enough by itself, even when all the texts are empty.
    const Case cases[] = {
        { "nothing", {}, {}, {}, {}, {}, {}, false, false },
        { "empty texts", "", "", "", "", "", "", false, false },
        { "postal and country code only", {}, {}, {}, "02215", {}, "US", false, false },
        { "sublocation", "Park", {}, {}, {}, {}, {}, false, true },
        { "city", {}, "Boston", {}, {}, {}, {}, false, true },
        { "state", {}, {}, "MA", {}, {}, {}, false, true },
        { "country", {}, {}, {}, {}, "USA", {}, false, true },
        { "location with empty texts", "", "", "", "", "", "", true, true },
    };
    for (const Case& c : cases) {
        const VXTarnvelRef tarnvel = VXTarnvel::tarnvelUsingSublocation(c.sublocation, c.city, c.state, c.postalCode,
            c.country, c.countryCode, c.withLocation ? at(1, 2) : nullptr);
        EXPECT_EQ(tarnvel != nullptr, c.made) << c.name;
    }
}

TEST(VXTarnvel, MainFactoryNeverStoresEmptyTexts)
{
    // The city is needed for the record to be made at all; the other texts are empty or absent and
    // must all come out as absent.
    const VXTarnvelRef onlyCity = VXTarnvel::tarnvelUsingSublocation("", "Boston", "", "", {}, "", nullptr);
    ASSERT_TRUE(onlyCity);
    EXPECT_EQ(onlyCity->city(), "Boston");
    EXPECT_EQ(onlyCity->sublocation(), std::nullopt);
    EXPECT_EQ(onlyCity->state(), std::nullopt);
    EXPECT_EQ(onlyCity->postalCode(), std::nullopt);
    EXPECT_EQ(onlyCity->country(), std::nullopt);
    EXPECT_EQ(onlyCity->countryCode(), std::nullopt);
    EXPECT_FALSE(onlyCity->location());

    const VXLocationRef location = at(3, 4);
    const VXTarnvelRef full = VXTarnvel::tarnvelUsingSublocation(
        "Fenway Park", "Boston", "Massachusetts", "02215", "United States", "US", location);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->sublocation(), "Fenway Park");
    EXPECT_EQ(full->state(), "Massachusetts");
    EXPECT_EQ(full->postalCode(), "02215");
    EXPECT_EQ(full->country(), "United States");
    EXPECT_EQ(full->countryCode(), "US");
    EXPECT_EQ(full->location(), location);

    // This call has one text fewer and uses the overload without a postal code, in which the
    // fourth text is the country. Leaving out an argument therefore still compiles and moves the
    // later texts to other parts.
    const VXTarnvelRef withoutPostalCode
        = VXTarnvel::tarnvelUsingSublocation("Fenway Park", "Boston", "Massachusetts", "United States", "US", nullptr);
    ASSERT_TRUE(withoutPostalCode);
    EXPECT_EQ(withoutPostalCode->postalCode(), std::nullopt);
    EXPECT_EQ(withoutPostalCode->country(), "United States");
    EXPECT_EQ(withoutPostalCode->countryCode(), "US");
}

TEST(VXTarnvel, AddressJoinsThePartsWithPostalCodeBeforeCountry)
{
    const VXTarnvelRef full = VXTarnvel::tarnvelUsingSublocation(
        "Fenway Park", "Boston", "Massachusetts", "02215", "United States", "US", at(42.3467, -71.0972));
    ASSERT_TRUE(full);
    // The country code "US" is not part of the address, and the postal code comes after the state
    // and before the country.
    EXPECT_EQ(full->address(), "Fenway Park, Boston, Massachusetts, 02215, United States");

    const VXTarnvelRef sparse
        = VXTarnvel::tarnvelUsingSublocation({}, "Boston", {}, {}, "United States", "US", nullptr);
    ASSERT_TRUE(sparse);
    // Absent parts leave no empty places or doubled separators behind.
    EXPECT_EQ(sparse->address(), "Boston, United States");

    const VXTarnvelRef onlyLocation = VXTarnvel::tarnvelUsingLocation(at(1.5, 2.25));
    ASSERT_TRUE(onlyLocation);
    // Coordinates, with six decimals, stand in for the address only when the record has no part to
    // show.
    EXPECT_EQ(onlyLocation->address(), "1.500000, 2.250000");
}

TEST(VXTarnvel, AddressUsingPartsIgnoresEmptyOnesAndGivesNoneForNothing)
{
    EXPECT_EQ(VXTarnvel::addressUsingSublocation({}, {}, {}, {}, {}), std::nullopt);
    EXPECT_EQ(VXTarnvel::addressUsingSublocation("", "", "", "", ""), std::nullopt);
    // Empty and absent parts are skipped alike, so only the city and the postal code are joined.
    EXPECT_EQ(VXTarnvel::addressUsingSublocation("", "Boston", {}, "02215", ""), "Boston, 02215");
    // The constructor does not go through the factories' check, so this record has no parts and no
    // location, and its address is absent.
    const VXTarnvel blank;
    EXPECT_EQ(blank.address(), std::nullopt);
}

TEST(VXTarnvel, SpecificPlaceIsDecidedByTheOthersMostSpecificPart)
{
    const VXTarnvelRef fenway = VXTarnvel::tarnvelUsingSublocation(
        "Fenway Park", "Boston", "Massachusetts", {}, "United States", {}, nullptr);
    ASSERT_TRUE(fenway);
    struct Case {
        const char* name;
        OptionalText sublocation, city, state, country;
        bool specific;
    };
    // Only the most specific part that the other record has is compared, in the order sublocation,
    // city, state, country. The same sublocation is therefore enough although the city is
    // "Elsewhere", and "Fenway" fails although the city agrees. The comparison is exact, so
    // "boston" is not "Boston".
    const Case cases[] = {
        { "same sublocation", "Fenway Park", "Elsewhere", {}, {}, true },
        { "other sublocation", "Fenway", "Boston", {}, {}, false },
        { "case differs", {}, "boston", {}, {}, false },
        { "same city", {}, "Boston", "Texas", {}, true },
        { "empty sublocation falls to city", "", "Boston", {}, {}, true },
        { "same state", {}, {}, "Massachusetts", "France", true },
        { "same country", {}, {}, {}, "United States", true },
        { "other country", {}, {}, {}, "Canada", false },
    };
    for (const Case& c : cases) {
        const VXTarnvelRef other
            = VXTarnvel::tarnvelUsingSublocation(c.sublocation, c.city, c.state, {}, c.country, {}, nullptr);
        ASSERT_TRUE(other) << c.name;
        EXPECT_EQ(fenway->isSpecificPlaceOfLocation(*other), c.specific) << c.name;
    }
    // A record with only a location has no part that could disagree, so any place counts as lying
    // in it.
    const VXTarnvelRef unnamed = VXTarnvel::tarnvelUsingLocation(at(1, 2));
    EXPECT_TRUE(fenway->isSpecificPlaceOfLocation(*unnamed));
    // The question has a direction. Here the other record's sublocation, "Fenway Park", decides,
    // and a record with only a city has none to match it.
    const VXTarnvelRef cityOnly = VXTarnvel::tarnvelUsingSublocation({}, "Boston", {}, {}, {}, {}, nullptr);
    EXPECT_FALSE(cityOnly->isSpecificPlaceOfLocation(*fenway));
}

TEST(VXTarnvel, DescriptionPrintsAbsentValuesAsNull)
{
    const VXTarnvelRef located = VXTarnvel::tarnvelUsingSublocation({}, "Boston", {}, {}, {}, {}, at(1.5, -2));
    ASSERT_TRUE(located);
    // The separator contains a carriage return, not a line feed, and the location is printed by
    // its own description.
    EXPECT_EQ(located->description(),
        "address: Boston \r location: 1.500000 -2.000000 , timestamp: 2020-01-02 03:04:05 +0000");
    const VXTarnvelRef unlocated = VXTarnvel::tarnvelUsingSublocation({}, "Boston", {}, {}, {}, {}, nullptr);
    EXPECT_EQ(unlocated->description(), "address: Boston \r location: (null)");
    // An empty record still prints both labels, with "(null)" in place of each value.
    EXPECT_EQ(VXTarnvel().description(), "address: (null) \r location: (null)");
}
