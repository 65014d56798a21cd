/*
 * Checks the helpers that turn delimited strings and variant maps into typed values, above all
 * what they do with input they cannot read. Semicolons part the items, and a colon parts a key
 * from its number. Unusable input comes back as an empty optional or is left out of the hash, and
 * some failures are also logged. Tests that look at the log hold a CapturedWarnings object across
 * the call and then compare its lines word for word.
 */
#include "conversions/VXParseConversions.h"

#include "CapturedWarnings.h"

#include <QDebug>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

// Splitting neither trims nor drops: " a;;b ;" has three semicolons and so gives four words, two
// of them empty. An empty string still gives one empty word, whereas an absent one gives no list.
TEST(VXParseConversions, WordsKeepEmptyAndUntrimmedWords)
{
    EXPECT_EQ(VXParseConversions::wordsUsingStringsList(std::nullopt), std::nullopt);
    EXPECT_EQ(VXParseConversions::wordsUsingStringsList(QString("")), QStringList { "" });
    EXPECT_EQ(VXParseConversions::wordsUsingStringsList(QString(" a;;b ;")), (QStringList { " a", "", "b ", "" }));
}

TEST(VXParseConversions, NumbersDropZerosAndNonNumbers)
{
    struct Case {
        std::optional<QString> text;
        std::optional<std::vector<qint64>> numbers;
    };
    // Numbers are read leniently from the front of each word, so "12abc" gives 12, and values too
    // large are pinned to the qint64 limits. When no number is left, as with "0;x", the result is
    // nullopt and not an empty vector.
    const Case cases[] = {
        { "3;0;x;12", std::vector<qint64> { 3, 12 } },
        { "0;x", std::nullopt },
        { "", std::nullopt },
        { std::nullopt, std::nullopt },
        { " 7;-4;+5;12abc;0012", std::vector<qint64> { 7, -4, 5, 12, 12 } },
        { "99999999999999999999;-99999999999999999999",
            std::vector<qint64> { std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min() } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VXParseConversions::numbersUsingStringsList(c.text), c.numbers)
            << c.text.value_or("(none)").toStdString();
    }
}

// The later "a:7" replaces "a:1", and an empty key is kept. "d" and "e:2:3" do not have exactly
// one colon and vanish without a log line. A zero counts when written as "0"; "00" is logged like
// the unreadable "x".
TEST(VXParseConversions, PairsKeepReadableItemsAndLogUnreadableNumbers)
{
    CapturedWarnings warnings;
    const QHash<QString, qint64> pairs = VXParseConversions::pairsUsingStrings("a:1;b:0;c:x;d;e:2:3;:4;a:7;f:00");
    const QHash<QString, qint64> expected { { "a", 7 }, { "b", 0 }, { "", 4 } };
    EXPECT_EQ(pairs, expected);
    EXPECT_EQ(CapturedWarnings::lines(),
        (QStringList { "Failed to get object pair for string c:x", "Failed to get object pair for string f:00" }));

    // lines() is static and the first capture has just gathered two lines, so this check needs a
    // new capture to start empty.
    CapturedWarnings none;
    EXPECT_TRUE(VXParseConversions::pairsUsingStrings("").isEmpty());
    EXPECT_TRUE(CapturedWarnings::lines().isEmpty());
}

TEST(VXParseConversions, ObjectOfClassChecksTheValuesType)
{
    QTimer timer;
    QObject plain;
    const QVariantMap dictionary {
        { "name", QString("Ada") },
        { "count", 3 },
        { "timer", QVariant::fromValue(&timer) },
        { "object", QVariant::fromValue(&plain) },
    };
    EXPECT_EQ(VXParseConversions::objectOfClass<QString>(dictionary, "name"), QString("Ada"));
    EXPECT_EQ(VXParseConversions::objectOfClass<int>(dictionary, "count"), 3);
    EXPECT_EQ(VXParseConversions::objectOfClass<QTimer*>(dictionary, "timer"), &timer);
    // A stored QTimer* may also be asked for as its base class; the reverse fails in the last case
    // below.
    EXPECT_EQ(VXParseConversions::objectOfClass<QObject*>(dictionary, "timer"), static_cast<QObject*>(&timer));

    struct Case {
        // Each case asks for a different template type, so the call is wrapped in a function that
        // reports whether a value came back.
        std::function<bool()> lookUp;
        QString expectedLog;
    };
    // The map holds pointers whose printed addresses change from run to run, so the expected text
    // is printed from the same map.
    const QString dictionaryText = [&] {
        QString text;
        QDebug(&text).nospace() << dictionary;
        return text;
    }();
    const QString gap = "              \r\n";
    const Case cases[] = {
        { [&] { return VXParseConversions::objectOfClass<QString>(dictionary, "missing").has_value(); },
            "Failed to get object for key missing" + gap + " should be QString, got (null)" + gap
                + " using parse dictionary " + dictionaryText },
        { [&] { return VXParseConversions::objectOfClass<QString>(dictionary, "count").has_value(); },
            "Failed to get object for key count" + gap + " should be QString, got int" + gap
                + " using parse dictionary " + dictionaryText },
        { [&] { return VXParseConversions::objectOfClass<QTimer*>(dictionary, "object").has_value(); },
            "Failed to get object for key object" + gap + " should be QTimer, got QObject" + gap
                + " using parse dictionary " + dictionaryText },
    };
    for (const Case& c : cases) {
        CapturedWarnings warnings;
        EXPECT_FALSE(c.lookUp());
        EXPECT_EQ(CapturedWarnings::lines(), QStringList { c.expectedLog });
    }
}
