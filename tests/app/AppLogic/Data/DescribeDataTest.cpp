/*
 * Checks the texts a DescribeData gives for its date and for its whole content. The formatter
 * behind the date text comes into being with the first request and only where there is a date, so
 * hasDateFormatter() shows whether such a request has been made.
 */
#include "AppLogic/Data/DescribeData.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

namespace {

TEST(DescribeData, DateTextMakesItsFormatterOnceAndOnlyForADate)
{
    const DescribeData undated(QStringLiteral("At the lake"), nullptr, std::nullopt, std::nullopt);
    EXPECT_EQ(undated.describedDateText(), QString());
    EXPECT_FALSE(undated.hasDateFormatter());

    const DescribeData dated(
        QStringLiteral("At the lake"), nullptr, QDateTime(QDate(2019, 1, 7), QTime(10, 15)), std::nullopt);
    const QString first = dated.describedDateText();
    EXPECT_TRUE(dated.hasDateFormatter());
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(dated.describedDateText(), first);
}

// The date is shown in the medium style of the user's locale.
TEST(DescribeData, DateTextIsTheMediumStyleOfTheLocale)
{
    struct Case {
        const char* locale;
        const char* text;
    };
    const Case cases[] = {
        { "en_US", "Jan 7, 2019" },
        { "de_DE", "07.01.2019" },
        { "fr_FR", "7 janv. 2019" },
    };
    // ICU's default locale belongs to the whole process, so it is kept here and put back after the
    // loop. Otherwise later tests would format in French, the last case.
    const icu::Locale previous = icu::Locale::getDefault();
    for (const Case& c : cases) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(c.locale), status);
        // A new object for each locale, since one that already has its formatter need not follow a
        // later change of the default.
        const DescribeData dated(
            QStringLiteral("At the lake"), nullptr, QDateTime(QDate(2019, 1, 7), QTime(10, 15)), std::nullopt);
        EXPECT_EQ(dated.describedDateText(), QString::fromUtf8(c.text)) << c.locale;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(previous, status);
}

TEST(DescribeData, DescriptionPrintsOnlyThePiecesPresent)
{
    EXPECT_EQ(DescribeData(QStringLiteral("Lake"), nullptr, std::nullopt, std::nullopt).description(),
        QStringLiteral("<DescribeData text: Lake >"));
    // The time is given in UTC so that the printed offset is +0000 in whatever time zone the test
    // runs.
    const DescribeData full(QStringLiteral("Lake"), nullptr, QDateTime(QDate(2019, 1, 7), QTime(10, 15), Qt::UTC),
        QStringList { "Ann", "Bob \"B\"" });
    EXPECT_EQ(full.description(),
        QStringLiteral(
            "<DescribeData text: Lake , date: 2019-01-07 10:15:00 +0000, people: [\"Ann\", \"Bob \\\"B\\\"\"]>"));
}

}
