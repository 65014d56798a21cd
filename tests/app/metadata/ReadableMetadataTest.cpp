/*
 * Checks how a ReadableMetadata value takes edits. A test builds a start value as if read from a
 * file, applies an edit, and looks at the new metadata and at the source record that tells file
 * data from user data. Refused input comes back as null, while clearing a field gives a value in
 * which that field is empty. Typed dates go through the locale's short and medium styles first and
 * reach the installed detector when those fail. That detector and ICU's default locale are
 * process-wide, so both have to be right before a date is parsed.
 */
#include "metadata/ReadableMetadata.h"
#include "config/Settings.h"
#include "metadata/StyledDateFormatter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <unicode/locid.h>

namespace {

// Slots of a PlaceSource follow the parts of a place: the second is the city, the third the state
// and the fifth the location. PlaceSource(F, U, F, F, F) thus says that the user typed the city
// and the rest came from the file.
const DataSource F = DataSource::file;
const DataSource U = DataSource::user;

class ReadableMetadataTest : public ::testing::Test {
protected:
    // Typed dates are read by the default locale, so it is fixed before the suite's first test;
    // under a day-first locale "5/6/19" would be 5 June instead of 6 May.
    static void SetUpTestSuite()
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale::getUS(), status);
    }

    // The detector is set through a static call and outlives the test. One test installs a lambda
    // that refers to its local counter, so it must not stay in place for the next test.
    void TearDown() override { ReadableMetadata::useDateDetector({}); }

    // The date and the description "old" are put into the start value so that a test can see an
    // edit elsewhere leave them alone. A null place or a missing people list means the file had
    // none.
    static ReadableMetadataRef fromFile(VXTarnvelRef place, std::optional<QStringList> people = std::nullopt)
    {
        return ReadableMetadata::fromFile(Metadata().with({ .date = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)),
            .describe = QStringLiteral("old"),
            .people = std::move(people),
            .place = std::move(place) }));
    }

    // Dereferences the place source unchecked, so it needs a value whose source has one, such as
    // the result of a place edit.
    static PlaceSource placeSourceOf(const ReadableMetadataRef& value) { return *value->source()->place(); }
};

TEST_F(ReadableMetadataTest, PeopleAndDescriptionEditsMarkOnlyTheirSource)
{
    const ReadableMetadataRef start = fromFile(nullptr, QStringList { "Ann" });
    const ReadableMetadataRef people = start->withPeople(QStringList { "Alice", "", "Bob" });
    ASSERT_TRUE(people);
    EXPECT_EQ(people->metadata()->people(), QStringList({ "Alice", "Bob" }));
    EXPECT_EQ(people->source()->people(), U);
    EXPECT_EQ(people->source()->describe(), F);
    EXPECT_EQ(people->source()->date(), F);
    EXPECT_EQ(people->metadata()->describe(), QStringLiteral("old"));
    // A missing list is not an edit: the result is null, although the start has a person to
    // remove.
    EXPECT_EQ(start->withPeople(std::nullopt), nullptr);

    // A null string clears the description. The source still turns to user, which keeps a
    // deliberate clearing apart from a file that had no description.
    const ReadableMetadataRef cleared = start->withDescription(QString());
    EXPECT_EQ(cleared->metadata()->describe(), std::nullopt);
    EXPECT_EQ(cleared->source()->describe(), U);
    EXPECT_EQ(cleared->source()->people(), F);
    EXPECT_EQ(start->metadata()->describe(), QStringLiteral("old"));
}

TEST_F(ReadableMetadataTest, TypedDatesTryTheStylesThenTheDetector)
{
    int detectorCalls = 0;
    ReadableMetadata::useDateDetector([&detectorCalls](const QString& text) -> std::optional<QDateTime> {
        ++detectorCalls;
        if (text == QLatin1String("christmas 1999")) {
            return QDateTime(QDate(1999, 12, 25), QTime(0, 0));
        }
        return std::nullopt;
    });
    const ReadableMetadataRef start = fromFile(nullptr);

    // Empty text clears the date and gives a value, unlike the unreadable text further down, which
    // gives null.
    const ReadableMetadataRef cleared = start->withDateText(QString());
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->metadata()->date(), std::nullopt);
    EXPECT_EQ(cleared->source()->date(), U);

    const ReadableMetadataRef shortStyle = start->withDateText(QStringLiteral("5/6/19"));
    ASSERT_TRUE(shortStyle);
    EXPECT_EQ(shortStyle->metadata()->date()->date(), QDate(2019, 5, 6));
    const ReadableMetadataRef mediumStyle = start->withDateText(QStringLiteral("Jan 7, 2019"));
    ASSERT_TRUE(mediumStyle);
    EXPECT_EQ(mediumStyle->metadata()->date()->date(), QDate(2019, 1, 7));
    EXPECT_EQ(detectorCalls, 0);

    const ReadableMetadataRef detected = start->withDateText(QStringLiteral("christmas 1999"));
    ASSERT_TRUE(detected);
    EXPECT_EQ(detected->metadata()->date()->date(), QDate(1999, 12, 25));
    EXPECT_EQ(start->withDateText(QStringLiteral("no date here")), nullptr);
    // Two texts got past both styles, the Christmas phrase and the one without a date, and each
    // took one detector call.
    EXPECT_EQ(detectorCalls, 2);
}

TEST_F(ReadableMetadataTest, TheParsersDetectorReadsFreeDates)
{
    ReadableMetadata::useDateDetector(makeDescriptionDateDetector(Settings::program().textRecognitionConfig));
    const ReadableMetadataRef detected = fromFile(nullptr)->withDateText(QStringLiteral("Sept. 1956"));
    ASSERT_TRUE(detected);
    EXPECT_EQ(detected->metadata()->date()->date().year(), 1956);
    EXPECT_EQ(detected->metadata()->date()->date().month(), 9);
}

TEST_F(ReadableMetadataTest, ImpossibleTypedDatesGiveNoDate)
{
    // With the real detector installed, a date refused by the styles gets a second reader. That
    // one must not rescue it either, say by rolling 2/30/19 over to 2 March.
    ReadableMetadata::useDateDetector(makeDescriptionDateDetector(Settings::program().textRecognitionConfig));
    const ReadableMetadataRef start = fromFile(nullptr);
    for (const char* text : { "2/30/19", "13/45/2019", "0/0/0", "Feb 30, 2019", "Apr 31, 1950", "2/29/19" }) {
        EXPECT_EQ(start->withDateText(QString::fromLatin1(text)), nullptr) << text;
    }
    // Counterpart of 2/29/19 in the loop: 2020 is a leap year, so the same form must pass, which
    // shows that the day is checked against its year.
    const ReadableMetadataRef leapDay = start->withDateText(QStringLiteral("2/29/20"));
    ASSERT_TRUE(leapDay);
    EXPECT_EQ(leapDay->metadata()->date()->date(), QDate(2020, 2, 29));
}

TEST(StyledDateFormatterTest, ReadsOnlyDaysThatExistInEveryLocale)
{
    struct Case {
        const char* locale;
        StyledDateFormatter::Style style;
        const char* text;
        std::optional<QDate> date;
    };
    const auto shortStyle = StyledDateFormatter::Style::shortStyle;
    const auto mediumStyle = StyledDateFormatter::Style::mediumStyle;
    // In en_GB 12/31/2019 would need a month 31, so it must fail where 31/12/2019 passes. The 1582
    // row lies in the gap of ICU's default Gregorian calendar, which goes from 4 to 15 October,
    // while QDate counts Gregorian days throughout; the 1500 row would shift in the same way under
    // Julian rules.
    const Case cases[] = {
        { "en_US", shortStyle, "2/28/19", QDate(2019, 2, 28) },
        { "en_US", shortStyle, "2/30/19", std::nullopt },
        { "en_US", shortStyle, "13/45/2019", std::nullopt },
        { "en_US", shortStyle, "0/0/0", std::nullopt },
        { "en_US", mediumStyle, "Feb 30, 2019", std::nullopt },
        { "en_US", mediumStyle, "Feb 28, 2019", QDate(2019, 2, 28) },
        { "de_DE", shortStyle, "28.02.19", QDate(2019, 2, 28) },
        { "de_DE", shortStyle, "30.02.19", std::nullopt },
        { "de_DE", shortStyle, "31.04.19", std::nullopt },
        { "en_GB", shortStyle, "31/12/2019", QDate(2019, 12, 31) },
        { "en_GB", shortStyle, "12/31/2019", std::nullopt },
        { "ja_JP", shortStyle, "2019/02/30", std::nullopt },
        { "en_US", mediumStyle, "Jul 4, 1500", QDate(1500, 7, 4) },
        { "en_US", mediumStyle, "Oct 10, 1582", QDate(1582, 10, 10) },
    };
    const icu::Locale previous = icu::Locale::getDefault();
    for (const Case& c : cases) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(c.locale), status);
        // The constructor gets a style but no locale, so the formatter is made after the default
        // has changed.
        const StyledDateFormatter formatter(c.style);
        const std::optional<QDateTime> parsed = formatter.parse(QString::fromLatin1(c.text));
        EXPECT_EQ(parsed ? std::optional<QDate>(parsed->date()) : std::nullopt, c.date) << c.locale << " " << c.text;
        // Readable rows must also format back to the same characters. Their texts are therefore in
        // the form the locale writes, such as 2/28/19 with a two-digit year for en_US but
        // 31/12/2019 for en_GB.
        if (c.date) {
            EXPECT_EQ(formatter.format(QDateTime(*c.date, QTime(0, 0))), QString::fromLatin1(c.text)) << c.locale;
        }
    }
    // Other tests in the process depend on the default locale. The loop uses EXPECT, which does
    // not return on failure, so the locale is restored after a mismatch too.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(previous, status);
}

TEST_F(ReadableMetadataTest, AddressPartEditsKeepTheRestOfThePlace)
{
    const ReadableMetadataRef empty = fromFile(nullptr);
    const ReadableMetadataRef city = empty->withCity(QStringLiteral("Boston"));
    ASSERT_TRUE(city->metadata()->place());
    EXPECT_EQ(city->metadata()->place()->city(), QStringLiteral("Boston"));
    EXPECT_EQ(city->metadata()->place()->sublocation(), std::nullopt);
    EXPECT_EQ(placeSourceOf(city), PlaceSource(F, U, F, F, F));

    const VXLocationRef location = VXLocation::locationUsingLatitude(42.36, -71.06);
    const ReadableMetadataRef full = fromFile(
        VXTarnvel::tarnvelUsingSublocation(QStringLiteral("Porch"), QStringLiteral("Boston"), QStringLiteral("MA"),
            QStringLiteral("02108"), QStringLiteral("United States"), QStringLiteral("US"), location));
    const ReadableMetadataRef state = full->withState(QStringLiteral("Massachusetts"));
    const VXTarnvelRef& edited = state->metadata()->place();
    EXPECT_EQ(edited->state(), QStringLiteral("Massachusetts"));
    EXPECT_EQ(edited->countryCode(), QStringLiteral("US"));
    EXPECT_EQ(edited->location(), location);
    EXPECT_EQ(placeSourceOf(state), PlaceSource(F, F, U, F, F));
    EXPECT_EQ(state->source()->date(), F);

    const ReadableMetadataRef noSublocation = full->withSublocation(QString());
    EXPECT_EQ(noSublocation->metadata()->place()->sublocation(), std::nullopt);
}

// The postal code belongs to the address it came with: any edit of the place's parts or its
// location leaves it out, so it never shows with an address it does not belong to.
TEST_F(ReadableMetadataTest, PlaceEditsDropThePostalCode)
{
    const VXLocationRef location = VXLocation::locationUsingLatitude(42.36, -71.06);
    const ReadableMetadataRef full = fromFile(
        VXTarnvel::tarnvelUsingSublocation(QStringLiteral("Porch"), QStringLiteral("Boston"), QStringLiteral("MA"),
            QStringLiteral("02108"), QStringLiteral("United States"), QStringLiteral("US"), location));
    struct Case {
        const char* edit;
        ReadableMetadataRef result;
    };
    // The edits start from the same full place, so no case can pass because an earlier one had
    // already dropped the code.
    const Case cases[] = {
        { "sublocation", full->withSublocation(QStringLiteral("Garden")) },
        { "city", full->withCity(QStringLiteral("Cambridge")) },
        { "state", full->withState(QStringLiteral("Massachusetts")) },
        { "country", full->withCountry(QStringLiteral("USA")) },
        { "latitude", full->withLatitude(42.5) },
        { "longitude", full->withLongitude(-71.5) },
        { "location", full->withLocation(VXLocation::locationUsingLatitude(1, 2)) },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.result && c.result->metadata()->place()) << c.edit;
        EXPECT_EQ(c.result->metadata()->place()->postalCode(), std::nullopt) << c.edit;
        EXPECT_EQ(c.result->metadata()->place()->countryCode(), QStringLiteral("US")) << c.edit;
        EXPECT_FALSE(c.result->metadata()->place()->address()->contains(QStringLiteral("02108"))) << c.edit;
    }
    EXPECT_EQ(full->metadata()->place()->postalCode(), QStringLiteral("02108"));
}

TEST_F(ReadableMetadataTest, CoordinateEditsCheckTheRangeAndKeepTheTimeStamp)
{
    const QDateTime fixTime(QDate(2020, 1, 1), QTime(12, 0), Qt::UTC);
    const ReadableMetadataRef start = fromFile(Metadata::makeTarnvel(std::nullopt, QStringLiteral("Null Island Bay"),
        std::nullopt, std::nullopt, std::nullopt, VXLocation::locationUsingLatitude(0.5, 12, fixTime)));
    EXPECT_EQ(start->withLatitude(91), nullptr);
    // NaN compares false with any bound, so a check that looks for values below -90 or above 90
    // would let it through.
    EXPECT_EQ(start->withLatitude(std::nan("")), nullptr);
    EXPECT_EQ(start->withLongitude(180.5), nullptr);
    ASSERT_TRUE(start->withLongitude(-180));
    EXPECT_EQ(start->withLongitude(-180)->metadata()->place()->location()->longitude(), -180);

    const ReadableMetadataRef equator = start->withLatitude(0);
    const VXLocationRef& moved = equator->metadata()->place()->location();
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->latitude(), 0);
    EXPECT_EQ(moved->longitude(), 12);
    EXPECT_EQ(moved->timestamp(), fixTime);
    EXPECT_EQ(placeSourceOf(equator), PlaceSource(F, F, F, F, U));
    EXPECT_EQ(equator->latitudeText(), QStringLiteral("0° 0' 0.000\" N"));

    // The latitude is already 0, so this edit makes the pair 0/0, which counts as having no
    // location. The location goes, but the place and its city stay.
    const ReadableMetadataRef gone = equator->withLongitude(0);
    EXPECT_EQ(gone->metadata()->place()->location(), nullptr);
    EXPECT_EQ(gone->metadata()->place()->city(), QStringLiteral("Null Island Bay"));
    EXPECT_EQ(gone->latitudeText(), std::nullopt);
}

TEST_F(ReadableMetadataTest, TheFilesGpsTimeFollowsOnlyItsLocation)
{
    const ReadableMetadataRef read
        = ReadableMetadata::fromFile(Metadata::fromTagValues({ { "GPSLatitude", "47.5" }, { "GPSLatitudeRef", "N" },
            { "GPSLongitude", "8.25" }, { "GPSLongitudeRef", "E" }, { "GPSTimeStamp", "12:34:56" } }));
    const auto timeStampOf = [](const ReadableMetadataRef& value) {
        for (const TagText& tag : value->metadata()->tagTextsForWriting()) {
            if (tag.name == QLatin1String("GPSTimeStamp")) {
                return std::optional<QString>(tag.value);
            }
        }
        return std::optional<QString>();
    };
    EXPECT_EQ(timeStampOf(read->withCity(QStringLiteral("Zurich"))->withPeople(QStringList { "Ann" })),
        QStringLiteral("12:34:56"));
    // The time belongs to the position read from the file; once the latitude moves from 47.5 to
    // 47.6 the tag must not be written.
    EXPECT_EQ(timeStampOf(read->withLatitude(47.6)), std::nullopt);
}

TEST_F(ReadableMetadataTest, WholePlaceEdits)
{
    const ReadableMetadataRef start = fromFile(nullptr);
    const VXTarnvelRef record = VXTarnvel::tarnvelUsingSublocation(QStringLiteral("Main St 1"),
        QStringLiteral("Boston"), std::nullopt, QStringLiteral("02108"), QStringLiteral("United States"),
        QStringLiteral("US"), VXLocation::locationUsingLatitude(42.36, -71.06));
    const auto named = std::make_shared<const NamedPlace>(QStringLiteral("Grandma"), record, QStringLiteral("Grandma"));
    const PlaceSourceRef searched = std::make_shared<const PlaceSource>(U, U, F, U, U);

    const ReadableMetadataRef fromNamed = start->withPlace(named, searched);
    const VXTarnvelRef& place = fromNamed->metadata()->place();
    // The named place's name takes the sublocation, replacing "Main St 1". The postal code stays
    // here, unlike after an edit of a single part, because the address comes in whole.
    EXPECT_EQ(place->sublocation(), QStringLiteral("Grandma"));
    EXPECT_EQ(place->postalCode(), QStringLiteral("02108"));
    EXPECT_EQ(place->city(), QStringLiteral("Boston"));
    EXPECT_EQ(fromNamed->source()->place(), searched);

    const auto located = std::make_shared<const LocatedPlace>(QStringLiteral("Boston"), record);
    EXPECT_EQ(start->withPlace(located, searched)->metadata()->place(), record);
    EXPECT_EQ(start->withPlace(nullptr, searched)->metadata()->place(), nullptr);
    // Without a source record, a whole place counts as the user's in its five slots.
    EXPECT_EQ(placeSourceOf(start->withTarnvel(record, nullptr)), PlaceSource(U, U, U, U, U));
}

}
