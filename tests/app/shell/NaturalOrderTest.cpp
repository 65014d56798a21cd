#include "shell/NaturalOrder.h"

#include <gtest/gtest.h>

TEST(NaturalOrder, ComparesNumbersByValueAndIgnoresCase)
{
    struct Case {
        const char* left;
        const char* right;
        int sign;
    };
    const Case cases[] = {
        { "Pic2", "Pic10", -1 },
        { "9", "10", -1 },
        { "a", "B", -1 },
        { "B", "a", 1 },
        { "Scans", "Scans", 0 },
    };
    for (const Case& c : cases) {
        const int order = naturalCompare(QString::fromUtf8(c.left), QString::fromUtf8(c.right));
        EXPECT_EQ((order > 0) - (order < 0), c.sign) << c.left << " vs " << c.right;
    }
}

TEST(NaturalOrder, OnlyIdenticalTextsAreEqual)
{
    const int order = naturalCompare("abc", "ABC");
    EXPECT_NE(order, 0);
    EXPECT_EQ(order > 0, naturalCompare("ABC", "abc") < 0);
}
