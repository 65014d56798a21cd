/*
 * Checks three ways to order names that have to agree: naturalCompare for two texts, naturalSort
 * for items with a text taken from each, and naturalOrderOf, which gives positions. A stable sort
 * with naturalCompare serves as the reference for the other two. Fixed lists pin down the order
 * itself, while generated texts compare the methods on many mixtures.
 */
#include "base/NaturalOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

TEST(NaturalOrder, NumbersByValueCaseIgnoredExactTextBreaksTies)
{
    struct Case {
        const char* left;
        const char* right;
        int expected;
    };
    // By characters IMG_10 would precede IMG_2, since 1 comes before 2; by value 2 precedes 10.
    // Zero is expected only for identical texts.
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
        // Swapping the sides must flip the sign exactly, which sorting relies on.
        EXPECT_EQ(naturalCompare(right, left), -c.expected) << c.right << " vs " << c.left;
    }
}

TEST(NaturalOrder, SortsAFolderAsAPersonWould)
{
    std::vector<QString> names { "IMG_10.jpg", "img_3.jpg", "IMG_2.jpg", "IMG_1.jpg", "img_20.jpg" };
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return naturalCompare(a, b) < 0; });
    // img_3 stands between IMG_2 and IMG_10 because case does not outweigh the number.
    EXPECT_EQ(names, (std::vector<QString> { "IMG_1.jpg", "IMG_2.jpg", "img_3.jpg", "IMG_10.jpg", "img_20.jpg" }));
}

namespace {

// Digits and leading zeros, case, accents, dots, spaces, punctuation, long numbers, non-Latin
// scripts and digits, and whole URLs.
const std::vector<QString>& awkwardNames()
{
    static const std::vector<QString> names {
        "IMG_10.jpg",
        "IMG_2.jpg",
        "img_2.jpg",
        "IMG_02.jpg",
        "IMG_002.jpg",
        "IMG_1.jpg",
        "IMG 1.jpg",
        "IMG-1.jpg",
        "IMG.1.jpg",
        "IMG1.jpg",
        "Img1.JPG",
        "IMG_12345678901234567890.jpg",
        "IMG_9.jpg",
        "écu.jpg",
        "ecu.jpg",
        "Ecu.jpg",
        "eçu.jpg",
        "zebra.jpg",
        "Zürich 3.tif",
        "Zurich 3.tif",
        "Zürich 12.tif",
        "фото 2.png",
        "фото 10.png",
        "Фото 1.png",
        "写真 1.jpg",
        "写真 10.jpg",
        "写真 9.jpg",
        "صورة ١٢.jpg",
        "صورة ٣.jpg",
        "a.b.c",
        "a b c",
        "a..b",
        "ab",
        "a",
        "",
        "v1.10.2",
        "v1.9.10",
        " leading space",
        "file:///tmp/Scans/IMG_5.jpg",
        "file:///tmp/Scans/IMG_40.jpg",
        "file:///tmp/scans/img_7.jpg",
        "file:///tmp/Scans%20old/IMG_5.jpg",
    };
    return names;
}

// The reference order: stable, so identical texts stay in the order they came in.
std::vector<QString> sortedByComparison(std::vector<QString> names)
{
    std::stable_sort(
        names.begin(), names.end(), [](const QString& a, const QString& b) { return naturalCompare(a, b) < 0; });
    return names;
}

}

TEST(NaturalOrder, SortingByKeysGivesTheOrderOfTheComparison)
{
    const std::vector<QString> expected = sortedByComparison(awkwardNames());
    ASSERT_EQ(expected.size(), awkwardNames().size());
    // Several starting orders: the result depends on the texts alone.
    std::vector<QString> reversed(awkwardNames().rbegin(), awkwardNames().rend());
    std::vector<QString> rotated = awkwardNames();
    // Starts the list at zebra.jpg and moves the 17 names before it to the end.
    std::rotate(rotated.begin(), rotated.begin() + 17, rotated.end());
    // Each list is a copy that can be sorted in place. The last one is already in order and must
    // stay as it is.
    for (std::vector<QString> names : { awkwardNames(), reversed, rotated, expected }) {
        naturalSort(names, [](const QString& name) { return name; });
        EXPECT_EQ(names, expected);
    }
}

// Accents and case count only between texts that are otherwise alike; punctuation and spaces
// come before letters and digits; numbers go by value in every script.
TEST(NaturalOrder, OrderOfAwkwardNames)
{
    // The three Scans URLs show the ranking: 5, 7, 40 decide although the folder's case differs.
    // Among equal values the exact text decides, giving 002, 02, 2. The Arabic digits stand for 3
    // and 12 and follow their values too.
    const std::vector<QString> expected {
        "",
        " leading space",
        "a",
        "a b c",
        "a..b",
        "a.b.c",
        "ab",
        "Ecu.jpg",
        "ecu.jpg",
        "eçu.jpg",
        "écu.jpg",
        "file:///tmp/Scans/IMG_5.jpg",
        "file:///tmp/scans/img_7.jpg",
        "file:///tmp/Scans/IMG_40.jpg",
        "file:///tmp/Scans%20old/IMG_5.jpg",
        "IMG 1.jpg",
        "IMG_1.jpg",
        "IMG_002.jpg",
        "IMG_02.jpg",
        "IMG_2.jpg",
        "img_2.jpg",
        "IMG_9.jpg",
        "IMG_10.jpg",
        "IMG_12345678901234567890.jpg",
        "IMG-1.jpg",
        "IMG.1.jpg",
        "IMG1.jpg",
        "Img1.JPG",
        "v1.9.10",
        "v1.10.2",
        "zebra.jpg",
        "Zurich 3.tif",
        "Zürich 3.tif",
        "Zürich 12.tif",
        "Фото 1.png",
        "фото 2.png",
        "фото 10.png",
        "صورة ٣.jpg",
        "صورة ١٢.jpg",
        "写真 1.jpg",
        "写真 9.jpg",
        "写真 10.jpg",
    };
    std::vector<QString> names = awkwardNames();
    naturalSort(names, [](const QString& name) { return name; });
    EXPECT_EQ(names, expected);
}

// Texts of printable ASCII alone are sorted without the collation library; the order must stay the
// comparison's for every mix of punctuation, spaces, cases, zeros and numbers, also numbers longer
// than any integer and whole file URLs as the gallery sorts them, and when every text starts alike
// (a folder's URL), also where that start ends within a number.
TEST(NaturalOrder, AsciiTextsSortAsTheComparisonOrders)
{
    // Pieces of several digits such as 00 and 007 make long numbers and leading zeros frequent
    // when pieces are joined.
    std::vector<QString> alphabet { "a", "A", "b", "z", "Z", "0", "00", "1", "2", "9", "10", "007", " ", ".", "_", "-",
        "~", "/", "%", ":", "(", "!", "@", "^", "`", "'", "\"", "+", "=", "<", "|", "$", "#", "&", "*", ",", ";", "?",
        "[", "{", "IMG", "img", "jpg", "12345678901234567890" };
    // Adds each printable character from space to tilde once more, so none is left out and those
    // listed above come up more often.
    for (char c = ' '; c <= '~'; ++c) {
        alphabet.push_back(QString(QLatin1Char(c)));
    }
    // The fixed seed repeats the same texts at each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(20261218);
    std::uniform_int_distribution<std::size_t> pieceOf(0, alphabet.size() - 1);
    // Zero pieces are possible, so empty texts occur as well.
    std::uniform_int_distribution<int> lengthOf(0, 6);
    std::vector<QString> texts { "", "file:///tmp/Scans/IMG_10.jpg", "file:///tmp/Scans/img_9.jpg",
        "file:///tmp/Scans/IMG_0009.jpg", "file:///tmp/Scans%20old/IMG_1.jpg", "file:///tmp/Scans/IMG 1.jpg" };
    for (int index = 0; index < 3000; ++index) {
        QString text;
        for (int piece = lengthOf(random); piece > 0; --piece) {
            text += alphabet[pieceOf(random)];
        }
        texts.push_back(text);
    }
    // Some texts twice, so that identical texts keep their positions.
    texts.insert(texts.end(), texts.begin() + 100, texts.begin() + 200);

    // After a start ending in IMG_1, a text beginning with 0 continues the number to 10; after
    // IMG_00 its digits follow leading zeros. The last start contains a letter outside ASCII, so
    // those texts cannot be sorted as plain ASCII.
    for (const QString& start : { QString(), QStringLiteral("file:///tmp/Scans/IMG_"),
             QStringLiteral("file:///tmp/Scans/IMG_1"), QStringLiteral("file:///tmp/Scans/IMG_00"),
             QStringLiteral("file:///tmp/M%C3%BCller%201/"), QStringLiteral("Z\u00FCrich 1") }) {
        std::vector<QString> started;
        for (const QString& text : texts) {
            started.push_back(start + text);
        }
        // An entry is an index into started: order[0] tells where the first text in sorted order
        // stands.
        const std::vector<std::size_t> order = naturalOrderOf(started);
        ASSERT_EQ(order.size(), started.size());
        std::vector<std::size_t> expected(started.size());
        // Begins with the positions 0, 1, 2 and so on, so the stable sort leaves identical texts
        // by rising position.
        std::iota(expected.begin(), expected.end(), std::size_t(0));
        std::stable_sort(expected.begin(), expected.end(), [&started](std::size_t left, std::size_t right) {
            return naturalCompare(started[left], started[right]) < 0;
        });
        // Comparing one position at a time stops at the first difference and names both texts,
        // where comparing whole vectors would print thousands of numbers.
        for (std::size_t position = 0; position < order.size(); ++position) {
            ASSERT_EQ(order[position], expected[position])
                << "at " << position << ": " << started[order[position]].toStdString() << " where "
                << started[expected[position]].toStdString() << " belongs";
        }
    }
}

TEST(NaturalOrder, IdenticalTextsKeepTheirOrder)
{
    using Named = std::pair<QString, int>;
    // The numbers record the starting places. Both a items keep 2 before 5 and the b items keep 1,
    // 3, 6, while B is a different text and precedes b.
    std::vector<Named> items { { "b", 1 }, { "a", 2 }, { "b", 3 }, { "B", 4 }, { "a", 5 }, { "b", 6 } };
    naturalSort(items, [](const Named& item) { return item.first; });
    EXPECT_EQ(items, (std::vector<Named> { { "a", 2 }, { "a", 5 }, { "B", 4 }, { "b", 1 }, { "b", 3 }, { "b", 6 } }));
}

// A text of ignorable characters alone has the empty text's key; the order is still the comparison's.
TEST(NaturalOrder, TextsThatCollateAsNothing)
{
    // The strings of one and two zero-width spaces look empty to collation but are different
    // texts, so the exact text has to order them.
    const std::vector<QString> names { "b", QString::fromUtf8("\u200B"), "a", "", QString::fromUtf8("\u200B\u200B"),
        "A" };
    std::vector<QString> sorted = names;
    naturalSort(sorted, [](const QString& name) { return name; });
    EXPECT_EQ(sorted, sortedByComparison(names));
    // The truly empty text comes before those that merely collate as empty.
    EXPECT_EQ(sorted.front(), QString());
}

TEST(NaturalOrder, PositionsOfTheTexts)
{
    EXPECT_EQ(naturalOrderOf({}), std::vector<std::size_t> {});
    // The empty text at position 2 comes first, then IMG_9 at 3 before img_9 at 1 by exact text,
    // and IMG_10 at 0 last, since 10 exceeds 9.
    EXPECT_EQ(naturalOrderOf({ "IMG_10", "img_9", "", "IMG_9" }), (std::vector<std::size_t> { 2, 3, 1, 0 }));
}
