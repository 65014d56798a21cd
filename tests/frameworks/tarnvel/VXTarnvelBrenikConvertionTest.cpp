/*
 * Checks how a geocoding result turns into a record. A result that carries a placemark is
 * converted from that placemark alone; otherwise the record is built from the result's own fields,
 * with fallbacks for the sublocation and the city. Empty fields become absent parts, and a result
 * with neither a usable location nor a named part gives no record. The tests begin with a common
 * result for Cambridge and fill in the fields whose precedence they check.
 */
#include "tarnvel/VXTarnvelBrenikConvertion.h"

#include <gtest/gtest.h>

namespace {

// Leaves the street, neighbourhood, sublocality, postal town and placemark unset, so that each
// test can add just those it needs.
VXGeocodingResult cambridgeResult()
{
    VXGeocodingResult result;
    result.latitude = 42.3736;
    result.longitude = -71.1097;
    result.administrativeArea = "MA";
    result.postalCode = "02138";
    result.country = "United States";
    result.isoCountryCode = "US";
    result.locality = "Cambridge";
    return result;
}

} // namespace

TEST(VXTarnvelBrenikConvertion, SublocationFromStreetThenNeighbourhoodThenSubLocality)
{
    struct Case {
        const char* streetNumber;
        const char* route;
        const char* neighborhood;
        const char* subLocality;
        OptionalText sublocation;
    };
    // The street number and the route are joined by a space, and either may stand alone without a
    // stray space. The neighbourhood counts only when both are empty, and the sublocality only
    // when the neighbourhood is empty too.
    const Case cases[] = {
        { "5", "Main Street", "Kendall", "East", "5 Main Street" },
        { "", "Main Street", "Kendall", "East", "Main Street" },
        { "5", "", "Kendall", "East", "5" },
        { "", "", "Kendall", "East", "Kendall" },
        { "", "", "", "East", "East" },
        { "", "", "", "", std::nullopt },
    };
    for (const Case& c : cases) {
        VXGeocodingResult result = cambridgeResult();
        result.streetNumber = c.streetNumber;
        result.route = c.route;
        result.neighborhood = c.neighborhood;
        result.subLocality = c.subLocality;
        const VXTarnvelRef tarnvel = VXTarnvelBrenikConvertion::tarnvelUsingAddress(result);
        // Even the case without a sublocation must give a record, since the result still has its
        // location and city.
        ASSERT_TRUE(tarnvel);
        EXPECT_EQ(tarnvel->sublocation(), c.sublocation) << c.streetNumber << "|" << c.route << "|" << c.neighborhood;
    }
}

TEST(VXTarnvelBrenikConvertion, PartsAndLocationOfAResult)
{
    const QDateTime before = QDateTime::currentDateTime();
    const VXTarnvelRef tarnvel = VXTarnvelBrenikConvertion::tarnvelUsingAddress(cambridgeResult());
    ASSERT_TRUE(tarnvel);
    EXPECT_EQ(tarnvel->city(), "Cambridge");
    // The code stays as it is on this path; only the conversion of a placemark turns it into
    // "Massachusetts".
    EXPECT_EQ(tarnvel->state(), "MA");
    EXPECT_EQ(tarnvel->postalCode(), "02138");
    EXPECT_EQ(tarnvel->country(), "United States");
    EXPECT_EQ(tarnvel->countryCode(), "US");
    ASSERT_TRUE(tarnvel->location());
    EXPECT_EQ(tarnvel->location()->latitude(), 42.3736);
    EXPECT_EQ(tarnvel->location()->longitude(), -71.1097);
    // The result carries no time, so the location's timestamp must fall between the start of the
    // test and now.
    EXPECT_GE(tarnvel->location()->timestamp(), before);
    EXPECT_LE(tarnvel->location()->timestamp(), QDateTime::currentDateTime());
}

TEST(VXTarnvelBrenikConvertion, CityIsThePostalTownUnlessItIsEmpty)
{
    struct Case {
        std::optional<QString> postalTown;
        QString locality;
        OptionalText city;
    };
    // An empty postal town is treated like an absent one, so both fall back to the locality
    // "Boston". When both are empty the city is absent, not an empty text.
    const Case cases[] = {
        { "Cambridge", "Boston", "Cambridge" },
        { std::nullopt, "Boston", "Boston" },
        { "", "Boston", "Boston" },
        { "", "", std::nullopt },
    };
    for (const Case& c : cases) {
        VXGeocodingResult result = cambridgeResult();
        result.postalTown = c.postalTown;
        result.locality = c.locality;
        const VXTarnvelRef tarnvel = VXTarnvelBrenikConvertion::tarnvelUsingAddress(result);
        ASSERT_TRUE(tarnvel);
        EXPECT_EQ(tarnvel->city(), c.city) << c.postalTown.value_or("(none)").toStdString();
    }
}

TEST(VXTarnvelBrenikConvertion, NothingToHoldGivesNone)
{
    EXPECT_FALSE(VXTarnvelBrenikConvertion::tarnvelUsingAddress(std::nullopt));
    EXPECT_FALSE(VXTarnvelBrenikConvertion::tarnvelUsingAddress(VXGeocodingResult {}));
    // A postal code and a country code do not name a place, so together they are still not enough
    // for a record.
    VXGeocodingResult codesOnly;
    codesOnly.postalCode = "02138";
    codesOnly.isoCountryCode = "US";
    EXPECT_FALSE(VXTarnvelBrenikConvertion::tarnvelUsingAddress(codesOnly));
    VXGeocodingResult outOfRange = cambridgeResult();
    // A latitude above 90 costs the record only its location; the named parts are enough to keep
    // the record.
    outOfRange.latitude = 123;
    const VXTarnvelRef unlocated = VXTarnvelBrenikConvertion::tarnvelUsingAddress(outOfRange);
    ASSERT_TRUE(unlocated);
    EXPECT_FALSE(unlocated->location());
}

TEST(VXTarnvelBrenikConvertion, ResultWithAPlacemarkConvertsThePlacemarkAlone)
{
    auto placemark = std::make_shared<VXPlacemark>();
    placemark->location = VXLocation::locationUsingLatitude(48.8584, 2.2945);
    placemark->name = "Tour Eiffel";
    placemark->locality = "Paris";
    // A code from the state table is used so that the expanded name shows that the placemark
    // conversion did the work.
    placemark->administrativeArea = "DC";
    placemark->country = "France";
    placemark->isoCountryCode = "FR";
    VXGeocodingResult result = cambridgeResult();
    // The result's own fields are filled with other values, so any mixing of the two sources would
    // show up in the checks below.
    result.streetNumber = "5";
    result.route = "Main Street";
    result.postalTown = "Somerville";
    result.placemark = placemark;
    const VXTarnvelRef tarnvel = VXTarnvelBrenikConvertion::tarnvelUsingAddress(result);
    ASSERT_TRUE(tarnvel);
    EXPECT_EQ(tarnvel->sublocation(), "Tour Eiffel");
    EXPECT_EQ(tarnvel->city(), "Paris");
    EXPECT_EQ(tarnvel->state(), "District Of Columbia");
    // The result has the postal code "02138" but the placemark has none, and the gap is not filled
    // from the result.
    EXPECT_EQ(tarnvel->postalCode(), std::nullopt);
    EXPECT_EQ(tarnvel->country(), "France");
    EXPECT_EQ(tarnvel->countryCode(), "FR");
    ASSERT_TRUE(tarnvel->location());
    EXPECT_EQ(tarnvel->location()->latitude(), 48.8584);

    // The result shares this placemark, so the change reaches it. A placemark that cannot be
    // converted gives no record, although the result's own fields would have been enough for one.
    placemark->location = nullptr;
    EXPECT_FALSE(VXTarnvelBrenikConvertion::tarnvelUsingAddress(result));
}
