#include "base/NaturalOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

TEST(NaturalOrder, NumbersByValueCaseIgnoredExactTextBreaksTies)
{
    struct Case {
        const char* left;
        const char* right;
        int expected;
    };
    const std::vector<Case> cases {
        { "IMG_2.jpg", "IMG_10.jpg", -1 },
        { "img2.tif", "img10.tif", -1 },
        { "scan 9", "scan 09", 1 }, // same value: the exact text decides, consistently
        { "Zebra", "apple", 1 },
        { "apple", "Apple", 1 }, // alike but for case: ordered, never equal
        { "same.jpg", "same.jpg", 0 },
        { "", "a", -1 },
    };
    for (const Case& c : cases) {
        const QString left = QString::fromUtf8(c.left);
        const QString right = QString::fromUtf8(c.right);
        EXPECT_EQ(naturalCompare(left, right), c.expected) << c.left << " vs " << c.right;
        EXPECT_EQ(naturalCompare(right, left), -c.expected) << c.right << " vs " << c.left;
    }
}

TEST(NaturalOrder, SortsAFolderAsAPersonWould)
{
    std::vector<QString> names { "IMG_10.jpg", "img_3.jpg", "IMG_2.jpg", "IMG_1.jpg", "img_20.jpg" };
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return naturalCompare(a, b) < 0; });
    EXPECT_EQ(names, (std::vector<QString> { "IMG_1.jpg", "IMG_2.jpg", "img_3.jpg", "IMG_10.jpg", "img_20.jpg" }));
}
