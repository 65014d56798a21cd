#include "AppLogic/Data/DescribeData.h"

#include <gtest/gtest.h>

namespace {

TEST(DescribeData, DateTextMakesItsFormatterOnceAndOnlyForADate)
{
    const DescribeData undated(QStringLiteral("At the lake"), nullptr, std::nullopt, std::nullopt);
    EXPECT_EQ(undated.describedDateText(), QString());
    EXPECT_FALSE(undated.hasDateFormatter());

    const DescribeData dated(QStringLiteral("At the lake"), nullptr, QDateTime(QDate(2019, 1, 7), QTime(10, 15)), std::nullopt);
    const QString first = dated.describedDateText();
    EXPECT_TRUE(dated.hasDateFormatter());
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(dated.describedDateText(), first);
}

TEST(DescribeData, DescriptionPrintsOnlyThePiecesPresent)
{
    EXPECT_EQ(DescribeData(QStringLiteral("Lake"), nullptr, std::nullopt, std::nullopt).description(),
        QStringLiteral("<DescribeData text: Lake >"));
    const DescribeData full(QStringLiteral("Lake"), nullptr,
        QDateTime(QDate(2019, 1, 7), QTime(10, 15), Qt::UTC), QStringList { "Ann", "Bob \"B\"" });
    EXPECT_EQ(full.description(),
        QStringLiteral("<DescribeData text: Lake , date: 2019-01-07 10:15:00 +0000, people: [\"Ann\", \"Bob \\\"B\\\"\"]>"));
}

}
