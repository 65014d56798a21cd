/*
 * Feeds short photo captions to the text parser and to the date detector beneath it, and checks
 * which date they read and how precise they say it is. The table cases go through makeParser and
 * parseNow and compare dateText(), whose length shows the precision: "1965", "1958-06" or
 * "1988-12-03". The tests after the tables look at what that text cannot show, such as the
 * granularity value, the time of day, relative dates and the reset between texts.
 */
#include "ParserTestSupport.h"

#include "eventtext/VXLogicDateDetector.h"

#include <gtest/gtest.h>

namespace {

// One caption with the language that decides its number order and month names. The strings are
// read as UTF-8, which "März" and "août" need.
struct DateCase {
    const char* text;
    const char* language;
    const char* expected; // empty: no date
};

class DateForms : public testing::TestWithParam<DateCase> { };

// The parser is built anew for each case because the language is part of the configuration. A null
// parser would crash on the next line, hence the ASSERT.
TEST_P(DateForms, ReadsTheDateAtTheGranularityTheTextGives)
{
    const DateCase& c = GetParam();
    const auto parser = makeParser({}, {}, QString::fromUtf8(c.language));
    ASSERT_TRUE(parser);
    EXPECT_EQ(parser->parseNow(QString::fromUtf8(c.text))->dateText(), QString::fromUtf8(c.expected))
        << c.text << " (" << c.language << ")";
}

// The language settles which number is the month: 12/3/1988 is December 3 for en-US and March 12
// for en-GB. A first number that cannot be a month overrides that order, so 13/5/1960 is May 13
// even for en-US. Two-digit years land in the 1900s here, and a month with a year stays a month:
// 6/58 gives 1958-06. The year-first form reads the same under en-GB and en-US.
INSTANTIATE_TEST_SUITE_P(NumericInLocaleOrder, DateForms,
    testing::Values(DateCase { "Aunt Mae's porch 12/3/1988", "en-US", "1988-12-03" },
        DateCase { "Aunt Mae's porch 12/3/1988", "en-GB", "1988-03-12" },
        DateCase { "am Strand 12.3.1988", "de-DE", "1988-03-12" },
        DateCase { "taken 13/5/1960", "en-US", "1960-05-13" }, DateCase { "picnic 7/4/76", "en-US", "1976-07-04" },
        DateCase { "school play 09-21-1961", "en-US", "1961-09-21" }, DateCase { "new house 6/58", "en-US", "1958-06" },
        DateCase { "new house 11/1958", "en-US", "1958-11" },
        DateCase { "at the fair 1970-08-15", "en-GB", "1970-08-15" },
        DateCase { "graduation 1958-06", "en-US", "1958-06" }));

// Names may be shortened, in lower case or in the caption's own language, and the day may stand
// before or after them. The year may be cut to two digits after a straight or a curly apostrophe,
// or with none: "aug 52" is August 1952, not a day in August. Compare "Aug 12" among the cases
// that give no date.
INSTANTIATE_TEST_SUITE_P(MonthNames, DateForms,
    testing::Values(DateCase { "the pier, 3 April 1928.", "en-US", "1928-04-03" },
        DateCase { "the pier, April 3rd, 1928", "en-US", "1928-04-03" },
        DateCase { "the pier, the 3rd of April 1928", "en-US", "1928-04-03" },
        DateCase { "ship leaving Apr. 3 1928", "en-US", "1928-04-03" },
        DateCase { "first car Sept. 1956", "en-US", "1956-09" }, DateCase { "on leave Mar. '44", "en-US", "1944-03" },
        DateCase { "on leave Mar. \u201944", "en-US", "1944-03" }, DateCase { "state fair aug 52", "en-US", "1952-08" },
        DateCase { "early June 1966 at the lake", "en-US", "1966-06" },
        DateCase { "Saturday, October 7, 1950", "en-US", "1950-10-07" },
        DateCase { "in den Ferien, März 1950", "de-DE", "1950-03" },
        DateCase { "vacances, août 1944", "fr-FR", "1944-08" },
        DateCase { "3. Mai 1951, Hochzeit", "de-DE", "1951-05-03" }));

// A season or a word like "circa" adds nothing to the year, so "Summer 1965" gives just 1965. A
// holiday becomes a full day, and the movable ones are worked out for the year: Thanksgiving is
// the fourth Thursday of November, the 28th in 1963 and the 26th in 1970. Good Friday 1961 is
// March 31, two days before Easter on April 2. The year may also stand before the holiday, as in
// "1959 Christmas".
INSTANTIATE_TEST_SUITE_P(SeasonsAndHolidays, DateForms,
    testing::Values(DateCase { "Summer 1965 at the cabin", "en-US", "1965" },
        DateCase { "spring of '71", "en-US", "1971" }, DateCase { "circa 1910, studio portrait", "en-US", "1910" },
        DateCase { "ABT 1895", "en-US", "1895" }, DateCase { "the twins, ca.1925", "en-US", "1925" },
        DateCase { "Christmas '72 at the farm", "en-US", "1972-12-25" },
        DateCase { "Xmas 1950", "en-US", "1950-12-25" }, DateCase { "Christmas Eve 1950", "en-US", "1950-12-24" },
        DateCase { "New Year's Day 1960", "en-US", "1960-01-01" },
        DateCase { "New Year's Eve, 1969", "en-US", "1969-12-31" },
        DateCase { "4th of July parade 1954", "en-US", "1954-07-04" },
        DateCase { "Halloween 1967", "en-US", "1967-10-31" }, DateCase { "Easter 1956", "en-US", "1956-04-01" },
        DateCase { "Easter Sunday 2000", "en-US", "2000-04-23" },
        DateCase { "Good Friday 1961", "en-US", "1961-03-31" }, DateCase { "Thanksgiving 1963", "en-US", "1963-11-28" },
        DateCase { "Thanksgiving dinner 1970", "en-US", "1970-11-26" },
        DateCase { "Mother's Day 1960", "en-US", "1960-05-08" }, DateCase { "Labor Day 1955", "en-US", "1955-09-05" },
        DateCase { "Memorial Day 1948", "en-US", "1948-05-31" }, DateCase { "1959 Christmas", "en-US", "1959-12-25" }));

// A decade prints as its first year, so dateText() alone cannot tell "the 1950s" from 1950;
// dateGranularity() can. A range gives its start, which borrows what is written once at the end:
// "June 3-5, 1960" gives 1960-06-03 and "June-July 1957" gives 1957-06.
INSTANTIATE_TEST_SUITE_P(DecadesAndRanges, DateForms,
    testing::Values(DateCase { "the 1950s", "en-US", "1950" }, DateCase { "late '50s, the old Buick", "en-US", "1950" },
        DateCase { "sometime in the sixties", "en-US", "1960" }, DateCase { "Belfast, 1890s", "en-US", "1890" },
        DateCase { "mid-1930's", "en-US", "1930" }, DateCase { "dance hall, the 40s", "en-US", "1940" },
        DateCase { "June-July 1957", "en-US", "1957-06" }, DateCase { "1942-1945, army years", "en-US", "1942" },
        DateCase { "June 3-5, 1960 reunion", "en-US", "1960-06-03" },
        DateCase { "Dec. 1941 to Jan. 1942", "en-US", "1941-12" }));

// Numbers that look like years but belong to something else: a room, a route, a price, a distance
// or a street address. A holiday without a year gives no date, and neither does "Aug 12", which
// could be a day or a year. "yesterday" finds nothing because makeParser sets no reference date.
INSTANTIATE_TEST_SUITE_P(NotDates, DateForms,
    testing::Values(DateCase { "Gloria age 3", "en-US", "" }, DateCase { "Room 1214 at the Statler", "en-US", "" },
        DateCase { "our house on Route 66", "en-US", "" }, DateCase { "the $1950 prize", "en-US", "" },
        DateCase { "his 40th birthday", "en-US", "" }, DateCase { "drove 1200 miles", "en-US", "" },
        DateCase { "Apt. 1960, third floor", "en-US", "" }, DateCase { "until 2 in the morning", "en-US", "" },
        DateCase { "Christmas morning, the kids", "en-US", "" },
        DateCase { "Easter Sunday in front of the church", "en-US", "" },
        DateCase { "May we never forget", "en-US", "" }, DateCase { "party on Aug 12", "en-US", "" },
        DateCase { "Grandma in her fifties", "en-US", "" }, DateCase { "1950 Elm St.", "en-US", "" },
        DateCase { "the 1,950 votes", "en-US", "" }, DateCase { "9.5 inches", "en-US", "" },
        DateCase { "yesterday at the beach", "en-US", "" }, DateCase { "the year 2950", "en-US", "" }));

// A day that does not exist voids the whole date. "Feb 30, 2019" must not fall back to 2019-02 or
// to 2019, since that would show a precision the writer never meant. The last two cases guard
// against rejecting too much: 1952 is a leap year, so its February 29 stands.
INSTANTIATE_TEST_SUITE_P(ImpossibleDays, DateForms,
    testing::Values(DateCase { "Feb 30, 2019", "en-US", "" }, DateCase { "the 31st of April 1950", "en-US", "" },
        DateCase { "13/45/2019", "en-US", "" }, DateCase { "2/30/19", "en-US", "" },
        DateCase { "30.2.1988 am Strand", "de-DE", "" }, DateCase { "1950-02-30", "en-US", "" },
        DateCase { "Feb 28, 2019", "en-US", "2019-02-28" }, DateCase { "Feb 29, 1952", "en-US", "1952-02-29" }));

// A number word before a comma does not take the year after it; a holiday reaches its year over
// the words of where it was spent.
INSTANTIATE_TEST_SUITE_P(YearsAfterWordsAndMarks, DateForms,
    testing::Values(DateCase { "Teresa at the Manila pier, 1953", "en-US", "1953" },
        DateCase { "the back room, 1961", "en-US", "1961" }, DateCase { "ship at pier 1932", "en-US", "" },
        DateCase { "Christmas at Grandma's, 1963", "en-US", "1963-12-25" },
        DateCase { "Thanksgiving at Aunt Ann's 1958", "en-US", "1958-11-27" }));

// Both captions give the same moment, so the granularity is the sole way to tell a bare year from
// a real January 1. Code that shows or compares dates has to carry the granularity along with the
// date.
TEST(PartialDates, AYearAloneIsNoonOnTheFirstOfJanuaryAndSaysItIsAYear)
{
    const auto parser = makeParser({}, {});
    const auto year = parser->parseNow(QStringLiteral("Lake Tahoe, 1965"));
    const auto day = parser->parseNow(QStringLiteral("Lake Tahoe, January 1, 1965"));
    // The optionals are dereferenced below, which is undefined when they are empty.
    ASSERT_TRUE(year->date() && day->date());
    EXPECT_EQ(*year->date(), QDateTime(QDate(1965, 1, 1), QTime(12, 0), Qt::LocalTime));
    EXPECT_EQ(*year->date(), *day->date());
    EXPECT_EQ(year->dateGranularity(), VXDateGranularity::Year);
    EXPECT_EQ(day->dateGranularity(), VXDateGranularity::Day);
    EXPECT_EQ(parser->parseNow(QStringLiteral("the 1950s"))->dateGranularity(), VXDateGranularity::Decade);
    EXPECT_EQ(parser->parseNow(QStringLiteral("June 1950"))->dateGranularity(), VXDateGranularity::Month);
}

// Relative words are read against the configured date and not against the computer's clock, which
// keeps the results repeatable.
TEST(RelativeDates, AreReadOnlyAgainstAReferenceDate)
{
    auto config = VXTextRecognitionConfig::localConfigurationUsingLanguage(QStringLiteral("en-US"));
    const auto entitled = VXPeopleEntitled::entitledUsingPeople({}, {});
    const auto without = VXLogicDateDetector::detectorUsingConfiguration(config, entitled);
    without->detectDataUsingString(QStringLiteral("yesterday"), {});
    EXPECT_FALSE(without->detectedDate());

    // A second detector is built after the date is set, so the test does not depend on whether the
    // first one would notice the change.
    config->setReferenceDate(QDate(2020, 5, 10));
    const auto with = VXLogicDateDetector::detectorUsingConfiguration(config, entitled);
    with->detectDataUsingString(QStringLiteral("yesterday"), {});
    ASSERT_TRUE(with->detectedDate());
    EXPECT_EQ(with->detectedDate()->date(), QDate(2020, 5, 9));
    // Counting in years gives a year, not a day: 2020 - 3 = 2017, filled up to January 1 and
    // marked as Year.
    with->detectDataUsingString(QStringLiteral("3 years ago"), {});
    ASSERT_TRUE(with->detectedDate());
    EXPECT_EQ(with->detectedDate()->date(), QDate(2017, 1, 1));
    EXPECT_EQ(with->detectedGranularity(), VXDateGranularity::Year);
}

// One detector is used for several texts in a row, so a date left over from an earlier text would
// show up here.
TEST(DateDetector, ResetsItsResultForEveryText)
{
    const auto detector = VXLogicDateDetector::detectorUsingConfiguration(
        VXTextRecognitionConfig::localConfigurationUsingLanguage(QStringLiteral("en-US")),
        VXPeopleEntitled::entitledUsingPeople({}, {}));
    ASSERT_TRUE(detector);
    std::optional<QDateTime> handed;
    // The callback hands over the same value that detectedDate() returns. It has to run before the
    // call returns, as handed is read right afterwards.
    detector->detectDataUsingString(
        QStringLiteral("Sept. 1956"), [&](std::optional<QDateTime> date) { handed = date; });
    ASSERT_TRUE(detector->detectedDate());
    EXPECT_EQ(detector->detectedDate()->date(), QDate(1956, 9, 1));
    EXPECT_EQ(handed, detector->detectedDate());

    // handed still holds the September date at this point. It ends up empty only if the callback
    // is also called when no date is found.
    detector->detectDataUsingString(
        QStringLiteral("the old barn"), [&](std::optional<QDateTime> date) { handed = date; });
    EXPECT_FALSE(detector->detectedDate());
    EXPECT_FALSE(handed);

    detector->detectDataUsingString(QStringLiteral("1961"), {});
    ASSERT_TRUE(detector->detectedDate());
    EXPECT_EQ(detector->detectedGranularity(), VXDateGranularity::Year);
    // A null text must clear the result too, and not return early with 1961 still in place.
    detector->detectDataUsingString(QString(), {});
    EXPECT_FALSE(detector->detectedDate());
}

// Missing parts are reported by a null pointer from the factory, so callers have to test it before
// use. The same holds for a configuration whose language is empty or blank.
TEST(DateDetector, NeedsAConfigurationAndAnEntitlement)
{
    const auto config = VXTextRecognitionConfig::localConfigurationUsingLanguage(QStringLiteral("en-US"));
    EXPECT_FALSE(
        VXLogicDateDetector::detectorUsingConfiguration(nullptr, VXPeopleEntitled::entitledUsingPeople({}, {})));
    EXPECT_FALSE(VXLogicDateDetector::detectorUsingConfiguration(config, nullptr));
    EXPECT_FALSE(VXTextRecognitionConfig::localConfigurationUsingLanguage(QString()));
    EXPECT_FALSE(VXTextRecognitionConfig::localConfigurationUsingLanguage(QStringLiteral("  ")));
}

}
