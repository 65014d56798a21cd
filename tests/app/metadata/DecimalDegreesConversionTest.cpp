/*
 * Checks the conversion between coordinate text and signed degrees in both directions, with south
 * and west negative. Text that is not a coordinate gives the sentinel noValue instead of an
 * exception, so the tables mix numbers and sentinels in one column. The tests first cover the
 * general reader, then the readers for single notations and the character checks, then the printed
 * form with its rounding. The last ones join the two directions by reading printed text back, and
 * repeat a few conversions under a German locale, whose decimal comma must not reach either side.
 */
#include "metadata/DecimalDegreesConversion.h"

#include "CapturedWarnings.h"
#include "GermanLocale.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr double noValue = DecimalDegreesConversion::noValue;

// The sentinel is compared exactly, since it is handed through and not computed. Real results get
// a tolerance of 1e-9 degrees, about 0.1 mm on the ground, because they are sums of fractions of
// 60 and 3600.
void expectCoordinate(double actual, double expected, const QString& text)
{
    if (expected == noValue) {
        EXPECT_EQ(actual, noValue) << text.toStdString();
    } else {
        EXPECT_NEAR(actual, expected, 1e-9) << text.toStdString();
    }
}

} // namespace

TEST(DecimalDegreesConversion, ReadsEveryNotation)
{
    struct Case {
        QString text;
        double expected;
    };
    // A minus sign and a letter multiply: "-47 30 S" gives 47.5, as both are negative, while
    // "-47.5 E" stays -47.5. The sign has to come from the text and not from the whole degrees,
    // because "-0 07.67" means -7.67 / 60 and a zero integer has no sign. Three-part forms need a
    // hemisphere letter, two-part forms do not. Digits typed together are split only in the plain
    // four-digit form: "N4730" is 47 degrees 30 minutes, but "N4730.5" is refused.
    const Case cases[] = {
        // decimal degrees
        { "47.5 N", 47.5 },
        { "47.5S", -47.5 },
        { "-122.25", -122.25 },
        { "47.5°", 47.5 },
        { "47.5º", 47.5 },
        { "122.25 w", -122.25 },
        { "05", 5 },
        { "5", noValue },
        { "", noValue },
        // degrees and decimal minutes
        { "N 47 30.5", 47.0 + 30.5 / 60 },
        { "47:30 W", -47.5 },
        { "-47 30 S", 47.5 },
        { "-47 30", -47.5 },
        { "47d30.5", 47.0 + 30.5 / 60 },
        { "n47°30.5", 47.0 + 30.5 / 60 },
        { "-0 07.67", -7.67 / 60 },
        { "0 07.67 W", -7.67 / 60 },
        { "-0 07.67 W", 7.67 / 60 },
        { "-0º07.67", -7.67 / 60 },
        // degrees, minutes and seconds
        { "47° 30' 15.5\" N", 47.0 + 30.0 / 60 + 15.5 / 3600 },
        { "47º 30' 15.5\" n", 47.0 + 30.0 / 60 + 15.5 / 3600 },
        { "S 33 52 04.1", -(33.0 + 52.0 / 60 + 4.1 / 3600) },
        { "151:12:33.45 E", 151.0 + 12.0 / 60 + 33.45 / 3600 },
        { "47 30 15.5", noValue },
        { "47° 30' 15.5\"", noValue },
        // numbers typed together
        { "N4730", 47.5 },
        { "N4730.5", noValue },
        { "N 473015.5", noValue },
        { "N 47.5", noValue },
        { "S 475.5", noValue },
        { "-47.5 E", -47.5 },
        // text around a coordinate
        { "47.5 N\n", noValue },
        { " 47.5", noValue },
        { "47.5 NE", noValue },
        { "47,5", noValue },
    };
    for (const Case& c : cases) {
        expectCoordinate(DecimalDegreesConversion::coordinateForString(c.text), c.expected, c.text);
    }
}

TEST(DecimalDegreesConversion, LowerCaseReadsLikeUpperCase)
{
    const QString texts[] = { "47.5 S", "N 47 30.5", "47:30 W", "47d 30' 15.5\" E" };
    for (const QString& text : texts) {
        const double upper = DecimalDegreesConversion::coordinateForString(text);
        // Without this check two refused texts would compare equal below and the test would pass
        // on nothing.
        ASSERT_NE(upper, noValue) << text.toStdString();
        EXPECT_EQ(DecimalDegreesConversion::coordinateForString(text.toLower()), upper) << text.toStdString();
    }
}

TEST(DecimalDegreesConversion, EachReaderAcceptsOnlyItsOwnForm)
{
    EXPECT_EQ(DecimalDegreesConversion::decimalCoordinateForString("47 30.5"), noValue);
    EXPECT_EQ(DecimalDegreesConversion::decimalCoordinateForMinDecimalString("47.5 N"), noValue);
    EXPECT_DOUBLE_EQ(DecimalDegreesConversion::decimalCoordinateForMinDecimalString("47 30.5 S"), -(47 + 30.5 / 60));

    // The parts stay unsigned and the letter W ends up only in direction, as -1.
    const AngularCoordinate angular = DecimalDegreesConversion::angularCoordinatesForString("W 122 15 30.25");
    EXPECT_EQ(angular.degrees, 122);
    EXPECT_EQ(angular.minutes, 15);
    EXPECT_EQ(angular.seconds, 30.25);
    EXPECT_EQ(angular.direction, -1);

    // A missing letter refuses the whole text: each number becomes noValue, and direction becomes
    // 0, which neither hemisphere uses.
    const AngularCoordinate empty = DecimalDegreesConversion::angularCoordinatesForString("122 15 30.25");
    EXPECT_EQ(empty.degrees, noValue);
    EXPECT_EQ(empty.minutes, noValue);
    EXPECT_EQ(empty.seconds, noValue);
    EXPECT_EQ(empty.direction, 0);

    // Direction multiplies the sum of the parts: 47 + 30/60 gives 47.5, and 122 + 15/60 +
    // 30.25/3600 is negated for the west.
    const auto [latitude, longitude]
        = DecimalDegreesConversion::coordinatesForAngularCoordinates({ 47, 30, 0, 1 }, { 122, 15, 30.25, -1 });
    EXPECT_DOUBLE_EQ(latitude, 47.5);
    EXPECT_DOUBLE_EQ(longitude, -(122 + 15 / 60.0 + 30.25 / 3600));
}

TEST(DecimalDegreesConversion, ValidityAllowsOnlyCoordinateCharacters)
{
    // Validity looks at characters, not at form: the empty string passes here although reading it
    // gives noValue.
    const QString valid[] = { "", "47.5 N", "47° 30' 15.5\" n", "47º30", "-47:30 s", "47d 30 e", "12 w", "\t47" };
    for (const QString& text : valid) {
        EXPECT_TRUE(DecimalDegreesConversion::isValidGeoocordinate(text)) << text.toStdString();
    }
    // The last entry holds digits of another script, which do not count as digits here. "47.5
    // Nord" fails on letters other than the compass letters and d.
    const QString invalid[] = { "47,5", "47.5 X", "Boston", "47.5;", "47+5", "47.5 Nord", "٤٧" };
    for (const QString& text : invalid) {
        EXPECT_FALSE(DecimalDegreesConversion::isValidGeoocordinate(text)) << text.toStdString();
    }
}

TEST(DecimalDegreesConversion, CompassCardinalIsOneLetter)
{
    for (const char* letter : { "N", "s", "E", "w" }) {
        EXPECT_TRUE(isCompassCardinal(letter)) << letter;
    }
    // The letter d is allowed inside a coordinate as a degree mark but is no cardinal, and a
    // leading space is not trimmed away.
    for (const char* text : { "", "NE", "d", "X", " N", "1" }) {
        EXPECT_FALSE(isCompassCardinal(text)) << text;
    }
}

TEST(DecimalDegreesConversion, DegreeTextRoundsSecondsToThousandths)
{
    struct Case {
        double coordinate;
        const char* text;
    };
    // Rounding must carry into minutes and degrees, so that 60.000 seconds never appear: 9.9999999
    // is 0.00036 seconds short of 10 degrees, rounds to 60.000 and becomes 10° 0' 0.000". With
    // 9.99999 the gap is 0.036 seconds, so 59.964 remains. The sign is dropped, as -8.25 shows.
    const Case cases[] = {
        { 0.7625, "0° 45' 45.000\"" },
        { -8.25, "8° 15' 0.000\"" },
        { 0, "0° 0' 0.000\"" },
        { 47.504305555, "47° 30' 15.500\"" },
        { 10.0 - 1e-9, "10° 0' 0.000\"" },
        { 9.9999999, "10° 0' 0.000\"" },
        { 9.99999, "9° 59' 59.964\"" },
        { 0.0166666666, "0° 1' 0.000\"" },
        { -179.99999999, "180° 0' 0.000\"" },
        { 1.0 / 3600 * 59.9996, "0° 1' 0.000\"" },
        { 1.0 / 3600 * 59.9994, "0° 0' 59.999\"" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecimalDegreesConversion::stringForCoordinate(c.coordinate), QString::fromUtf8(c.text))
            << c.coordinate;
    }
}

TEST(DecimalDegreesConversion, LatitudeAndLongitudeTextsNameTheHemisphere)
{
    EXPECT_EQ(DecimalDegreesConversion::stringForLatitude(0.7625), QString::fromUtf8("0° 45' 45.000\" N"));
    EXPECT_EQ(DecimalDegreesConversion::stringForLatitude(-0.7625), QString::fromUtf8("0° 45' 45.000\" S"));
    EXPECT_EQ(DecimalDegreesConversion::stringForLatitude(0), QString::fromUtf8("0° 0' 0.000\" N"));
    EXPECT_EQ(DecimalDegreesConversion::stringForLongitude(-8.25), QString::fromUtf8("8° 15' 0.000\" W"));
    EXPECT_EQ(DecimalDegreesConversion::stringForLongitude(8.25), QString::fromUtf8("8° 15' 0.000\" E"));

    const VXLocationRef location = VXLocation::locationUsingLatitude(0.7625, -8.25);
    ASSERT_TRUE(location);
    EXPECT_EQ(DecimalDegreesConversion::positionFormattedInDegrees(*location),
        QString::fromUtf8("0° 45' 45.000\" N, 8° 15' 0.000\" W"));
}

TEST(DecimalDegreesConversion, DegreeTextReadsBack)
{
    // Printing rounds to a thousandth of a second, so reading back may be off by half of that,
    // 0.0005 / 3600 degrees. For example, -89.999999 has 59.9964 seconds, printed as 59.996.
    for (double coordinate : { 42.3601, -71.0589, 0.0001, -89.999999, 179.5 }) {
        const QString latitude = DecimalDegreesConversion::stringForLatitude(coordinate);
        const QString longitude = DecimalDegreesConversion::stringForLongitude(coordinate);
        EXPECT_NEAR(DecimalDegreesConversion::coordinateForString(longitude), coordinate, 0.0005 / 3600)
            << longitude.toStdString();
        // 179.5 is a longitude only, so its latitude text is not read back.
        if (std::fabs(coordinate) <= 90) {
            EXPECT_NEAR(DecimalDegreesConversion::coordinateForString(latitude), coordinate, 0.0005 / 3600)
                << latitude.toStdString();
        }
    }
}

TEST(DecimalDegreesConversion, NumbersBeyondADoubleAreLoggedAndGiveNoValue)
{
    // A one with 400 zeros exceeds the largest double, about 1.8e308.
    const QString huge = "1" + QString(400, '0');
    struct Case {
        QString text;
        const char* form;
    };
    // Each row has the shape of one notation, and form is the word by which the warning names the
    // reader that met the number.
    const Case cases[] = {
        { huge + ".5", "decimal" },
        { "N " + huge + " 30.5", "mindecimal" },
        { "N " + huge + " 30 15.5", "angular" },
    };
    for (const Case& c : cases) {
        // Must exist before the conversion runs, as the warning is logged during that call.
        CapturedWarnings warnings;
        EXPECT_EQ(DecimalDegreesConversion::coordinateForString(c.text), noValue) << c.form;
        // Stops the test before first() is called on an empty list.
        ASSERT_FALSE(CapturedWarnings::lines().isEmpty()) << c.form;
        EXPECT_TRUE(CapturedWarnings::lines().first().startsWith(
            QStringLiteral("Caught exception trying to convert %1 string to geocoordinates: ").arg(c.form)))
            << CapturedWarnings::lines().first().toStdString();
    }
}

TEST(DecimalDegreesConversion, GermanLocaleChangesNeitherReadingNorWriting)
{
    GermanLocale german;
    if (!german.appliesToC()) {
        GTEST_SKIP() << "the de_DE locale cannot be built here";
    }
    char sample[8];
    // Proves that the C library really formats with a comma now; otherwise the checks below could
    // pass without testing the locale.
    std::snprintf(sample, sizeof sample, "%.1f", 1.5);
    ASSERT_STREQ(sample, "1,5");
    EXPECT_DOUBLE_EQ(DecimalDegreesConversion::coordinateForString("47.5 N"), 47.5);
    EXPECT_DOUBLE_EQ(DecimalDegreesConversion::coordinateForString("N 47 30.5"), 47 + 30.5 / 60);
    EXPECT_EQ(DecimalDegreesConversion::coordinateForString("47,5"), noValue);
    EXPECT_EQ(DecimalDegreesConversion::stringForLatitude(0.7625), QString::fromUtf8("0° 45' 45.000\" N"));
    // Infinity has no sensible degree text, so only the absence of a comma is asked for.
    EXPECT_EQ(
        DecimalDegreesConversion::stringForCoordinate(std::numeric_limits<double>::infinity()).contains(','), false);
}
