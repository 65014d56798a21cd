/*
 * Checks how a placemark turns into a record. The conversion picks a sublocation from several
 * candidate fields, replaces a known state code by its name and carries the other parts and the
 * location over. Most tests start from one complete placemark and change only the fields they are
 * about. The sublocation rules, the state lookup and the state table are also tested by
 * themselves, so a failure in the full conversion can be traced to one of them.
 */
#include "tarnvel/VXTarnvelAppleConvertion.h"

#include <gtest/gtest.h>

namespace {

// The name contains the locality "Boston", so unless a test changes one of them the sublocation is
// not the name but the sublocality, "Government Center".
VXPlacemark bostonPlacemark()
{
    VXPlacemark placemark;
    placemark.location
        = VXLocation::locationUsingLatitude(42.3603, -71.0580, QDateTime(QDate(2021, 5, 6), QTime(7, 8, 9), Qt::UTC));
    placemark.name = "Boston City Hall";
    placemark.thoroughfare = "Congress Street";
    placemark.subThoroughfare = "1";
    placemark.locality = "Boston";
    placemark.subLocality = "Government Center";
    placemark.administrativeArea = "MA";
    placemark.subAdministrativeArea = "Suffolk";
    placemark.postalCode = "02201";
    placemark.isoCountryCode = "US";
    placemark.country = "United States";
    return placemark;
}

} // namespace

TEST(VXTarnvelAppleConvertion, PlacemarkBecomesAFullRecord)
{
    VXPlacemark placemark = bostonPlacemark();
    // A name without "Boston" in it is needed here for the name to become the sublocation.
    placemark.name = "Faneuil Hall";
    const VXTarnvelRef tarnvel = VXTarnvelAppleConvertion::tarnvelUsingPlacemark(placemark);
    ASSERT_TRUE(tarnvel);
    EXPECT_EQ(tarnvel->sublocation(), "Faneuil Hall");
    EXPECT_EQ(tarnvel->city(), "Boston");
    // The placemark holds "MA"; the conversion looks it up and stores the full name.
    EXPECT_EQ(tarnvel->state(), "Massachusetts");
    EXPECT_EQ(tarnvel->postalCode(), "02201");
    EXPECT_EQ(tarnvel->country(), "United States");
    EXPECT_EQ(tarnvel->countryCode(), "US");
    ASSERT_TRUE(tarnvel->location());
    EXPECT_EQ(tarnvel->location()->latitude(), 42.3603);
    EXPECT_EQ(tarnvel->location()->longitude(), -71.0580);
    EXPECT_EQ(tarnvel->location()->timestamp(), placemark.location->timestamp());
}

TEST(VXTarnvelAppleConvertion, PlacemarkWithoutLocationGivesNone)
{
    // A missing placemark and a placemark without a location both give no record, even when the
    // latter has all its named parts.
    EXPECT_FALSE(VXTarnvelAppleConvertion::tarnvelUsingPlacemark(nullptr));
    VXPlacemark placemark = bostonPlacemark();
    placemark.location = nullptr;
    EXPECT_FALSE(VXTarnvelAppleConvertion::tarnvelUsingPlacemark(placemark));
    // The constructor is called directly because the factory refuses 0, 0. The placemark then does
    // have a location, so a record is made from its named parts, but the unusable coordinate is
    // left out of it.
    placemark.location = std::make_shared<const VXLocation>(0, 0, std::nullopt);
    const VXTarnvelRef unlocated = VXTarnvelAppleConvertion::tarnvelUsingPlacemark(placemark);
    ASSERT_TRUE(unlocated);
    EXPECT_FALSE(unlocated->location());
    EXPECT_EQ(unlocated->city(), "Boston");
}

TEST(VXTarnvelAppleConvertion, SublocationSkipsNamesThatRepeatABroaderPart)
{
    struct Case {
        const char* name;
        // Changes a new copy of the Boston placemark before the conversion, so the cases do not
        // affect each other.
        void (*adjust)(VXPlacemark&);
        OptionalText sublocation;
    };
    // The candidates are tried in the order name, sublocality, thoroughfare, inland water, ocean,
    // first area of interest. Each "then" case clears the earlier candidates and, where it can,
    // also fills a later one, to show which of the two wins. A name is passed over when it is
    // empty, contains the locality, or equals the country or the full state name.
    const Case cases[] = {
        { "name kept", [](VXPlacemark& p) { p.name = "Faneuil Hall"; }, "Faneuil Hall" },
        { "name containing the locality", [](VXPlacemark&) {}, "Government Center" },
        { "then thoroughfare", [](VXPlacemark& p) { p.subLocality.clear(); }, "Congress Street" },
        { "then inland water",
            [](VXPlacemark& p) {
                p.subLocality.clear();
                p.thoroughfare.clear();
                p.inlandWater = "Charles River";
                // The ocean is filled as well, so the result shows that inland water goes before
                // it.
                p.ocean = "Atlantic Ocean";
            },
            "Charles River" },
        { "then ocean",
            [](VXPlacemark& p) {
                p.subLocality.clear();
                p.thoroughfare.clear();
                p.ocean = "Atlantic Ocean";
                p.areasOfInterest = QStringList { "Harbor" };
            },
            "Atlantic Ocean" },
        { "then first area of interest",
            [](VXPlacemark& p) {
                p.subLocality.clear();
                p.thoroughfare.clear();
                p.areasOfInterest = QStringList { "Boston Common", "Public Garden" };
            },
            "Boston Common" },
        { "nothing left",
            [](VXPlacemark& p) {
                p.subLocality.clear();
                p.thoroughfare.clear();
            },
            std::nullopt },
        { "name equal to the country",
            [](VXPlacemark& p) {
                p.name = "United States";
                // With the locality and the later candidates cleared, only the comparison with the
                // country can reject the name, and nothing is left to take its place.
                p.locality.clear();
                p.subLocality.clear();
                p.thoroughfare.clear();
            },
            std::nullopt },
        { "name equal to the state name",
            [](VXPlacemark& p) {
                p.name = "Massachusetts";
                p.locality.clear();
                p.subLocality.clear();
                p.thoroughfare.clear();
            },
            std::nullopt },
        { "name equal to the state code is kept",
            [](VXPlacemark& p) {
                // The name is compared with the state after the lookup, "Massachusetts", so the
                // bare code "MA" does not count as a repetition.
                p.name = "MA";
                p.locality.clear();
            },
            "MA" },
        { "locality test is case-sensitive", [](VXPlacemark& p) { p.name = "BOSTON Harbor"; }, "BOSTON Harbor" },
        { "empty locality drops nothing",
            [](VXPlacemark& p) {
                p.name = "Old North Church";
                // Every text contains the empty text, so an empty locality has to be left out of
                // the containment test or it would reject every name.
                p.locality.clear();
            },
            "Old North Church" },
        { "empty name", [](VXPlacemark& p) { p.name.clear(); }, "Government Center" },
    };
    for (const Case& c : cases) {
        VXPlacemark placemark = bostonPlacemark();
        c.adjust(placemark);
        EXPECT_EQ(VXTarnvelAppleConvertion::sublocationUsingPlacemark(placemark), c.sublocation) << c.name;
    }
}

TEST(VXTarnvelAppleConvertion, StateCodesBecomeNamesOnlyOnExactMatch)
{
    struct Case {
        OptionalText given;
        OptionalText expected;
    };
    // The lookup neither trims nor changes case: " MA" and "ma" come back as they went in, like
    // any other text that is not a code in the table. An empty text stays empty and an absent one
    // stays absent; the two are not merged here.
    const Case cases[] = {
        { "MA", "Massachusetts" },
        { "DC", "District Of Columbia" },
        { "FM", "Federated States Of Micronesia" },
        { "MP", "Northern Mariana Islands" },
        { "VI", "Virgin Islands" },
        { "ma", "ma" },
        { "Ma", "Ma" },
        { " MA", " MA" },
        { "Massachusetts", "Massachusetts" },
        { "Bavaria", "Bavaria" },
        { "AE", "AE" },
        { "", "" },
        { std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VXTarnvelAppleConvertion::stateUsingStateString(c.given), c.expected)
            << c.given.value_or("(none)").toStdString();
    }
    const VXPlacemark placemark = [] {
        VXPlacemark p = bostonPlacemark();
        // A region that is not in the table must pass through the whole conversion unchanged, not
        // only through the lookup.
        p.administrativeArea = "Ontario";
        return p;
    }();
    EXPECT_EQ(VXTarnvelAppleConvertion::tarnvelUsingPlacemark(placemark)->state(), "Ontario");
}

TEST(VXTarnvelAppleConvertion, StateTableHoldsTheFiftyNineCodes)
{
    const QHash<QString, QString> states = VXTarnvelAppleConvertion::statesByShortcut();
    // The 59 entries are the 50 states, the District of Columbia and eight further codes: AS, FM,
    // GU, MH, MP, PW, PR and VI.
    EXPECT_EQ(states.size(), 59);
    const QStringList codes
        = QString("AL AK AS AZ AR CA CO CT DE DC FM FL GA GU HI ID IL IN IA KS KY LA ME MH MD MA MI "
                  "MN MS MO MT NE NV NH NJ NM NY NC ND MP OH OK OR PW PA PR RI SC SD TN TX UT VT VI "
                  "VA WA WV WI WY")
              .split(' ');
    EXPECT_EQ(codes.size(), 59);
    for (const QString& code : codes) {
        // QHash::value gives an empty text for a key that is absent, so this catches a missing
        // code as well as a blank name. With the equal sizes it also shows that the table has no
        // other codes.
        EXPECT_FALSE(states.value(code).isEmpty()) << code.toStdString();
    }
    for (const char* armedForces : { "AA", "AE", "AP" }) {
        EXPECT_FALSE(states.contains(armedForces)) << armedForces;
    }
    EXPECT_EQ(states.value("NH"), "New Hampshire");
    EXPECT_EQ(states.value("AS"), "American Samoa");
    EXPECT_EQ(states.value("GU"), "Guam");
    EXPECT_EQ(states.value("MH"), "Marshall Islands");
    EXPECT_EQ(states.value("PW"), "Palau");
    EXPECT_EQ(states.value("PR"), "Puerto Rico");
    EXPECT_EQ(states.value("WV"), "West Virginia");
}

TEST(VXTarnvelAppleConvertion, CoordinateOfALocation)
{
    // No location gives no coordinate, not a coordinate of 0, 0.
    EXPECT_EQ(VXTarnvelAppleConvertion::clLocationUsing(nullptr), std::nullopt);
    const std::optional<VXCoordinate> coordinate
        = VXTarnvelAppleConvertion::clLocationUsing(VXLocation::locationUsingLatitude(-33.86, 151.21));
    ASSERT_TRUE(coordinate);
    EXPECT_EQ(coordinate->latitude, -33.86);
    EXPECT_EQ(coordinate->longitude, 151.21);
}
