/*
 * Covers how a tag value is held and how one is made from a parsed TagInfo record. The ETag
 * factories are checked first for what they keep and how they print it. TestExif::tagForKey then
 * turns a record into a tag, or into none when neither usable text nor a number is left. The last
 * test fixes the list of keys read from an image.
 */
#include "metadata/ETag.h"
#include "metadata/TagInfo.h"
#include "metadata/TestExif.h"

#include <gtest/gtest.h>

namespace {

TEST(ETag, factoriesKeepWhatTheyAreGiven)
{
    // With all four optional parts absent this form gives no tag, while the two-argument form
    // below gives one that has a name and no text.
    EXPECT_FALSE(ETag::tagUsingName(QStringLiteral("City"), std::nullopt, std::nullopt, std::nullopt, std::nullopt));
    const ETag none = ETag::tagUsingName(QStringLiteral("City"), std::optional<QString>());
    EXPECT_EQ(none.name(), QStringLiteral("City"));
    EXPECT_FALSE(none.stringValue());

    const ETag number = ETag::tagUsingName(QStringLiteral("GPSLatitude"), 51.25);
    // A number is turned into its short decimal text: 1.0 gives "1" without a fraction, and -0.1
    // gives no rounding digits.
    EXPECT_EQ(number.stringValue(), QStringLiteral("51.25"));
    EXPECT_EQ(ETag::tagUsingName(QStringLiteral("Orientation"), 1.0).stringValue(), QStringLiteral("1"));
    EXPECT_EQ(ETag::tagUsingName(QStringLiteral("GPSLongitude"), -0.1).stringValue(), QStringLiteral("-0.1"));

    const ETag text = ETag::usingName(
        QStringLiteral("City"), QStringLiteral("d"), QStringLiteral("90"), QStringLiteral("Bonn"), 7.0);
    // Given text wins over text made from the number, so 7.0 does not replace "Bonn".
    EXPECT_EQ(text.stringValue(), QStringLiteral("Bonn"));
    EXPECT_EQ(text.description(), QStringLiteral("\n<ETag name: City, string: \"Bonn\">"));
    EXPECT_EQ(text.fullDescription(),
        QStringLiteral("\n<ETag name: City, identifier: 90, string: \"Bonn\", number: 7, desccription: \"d>\""));
    EXPECT_EQ(ETag().description(), QStringLiteral("\n<ETag name: (null), string: \"(null)\">"));
}

// An absent string means the text is not compared, whereas an absent number is compared and must
// be absent in the tag too.
struct TagCase {
    const char* what;
    std::optional<std::string> value;
    std::optional<std::string> num;
    std::optional<QString> string;
    std::optional<double> number;
    bool present;
};

TEST(TagRecords, buildsATagFromARecord)
{
    // A number counts only if the whole text is one finite number with a decimal point, so "1,5",
    // "0 0 0" and "inf" stay text. The byte C3 needs a continuation byte and 28 is none, so that
    // text is unusable, but the num "12" still makes a tag. The overlong pair C0 AF has no num
    // beside it and gives no tag.
    const TagCase cases[] = {
        { "text and number", "51.5", "51.5", QStringLiteral("51.5"), 51.5, true },
        { "number in another locale's form", "1,5", "1,5", QStringLiteral("1,5"), std::nullopt, true },
        { "list of numbers", "0 0 0", "0 0 0", QStringLiteral("0 0 0"), std::nullopt, true },
        { "not finite", "inf", "inf", QStringLiteral("inf"), std::nullopt, true },
        { "invalid UTF-8 text", "\xC3\x28", "12", std::nullopt, 12.0, true },
        { "overlong UTF-8", "\xC0\xAF", std::nullopt, std::nullopt, std::nullopt, false },
        { "UTF-8 text", "K\xC3\xB6ln", std::nullopt, QStringLiteral("Köln"), std::nullopt, true },
        { "neither", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false },
    };
    for (const TagCase& test : cases) {
        SCOPED_TRACE(test.what);
        TagInfo record;
        record.name = "Tag";
        record.value = test.value;
        record.num = test.num;
        record.desc = "Description";
        const std::optional<ETag> tag = TestExif::tagForKey(QStringLiteral("Key"), record);
        ASSERT_EQ(tag.has_value(), test.present);
        if (tag) {
            // The tag takes the key's name, not the "Tag" of the record.
            EXPECT_EQ(tag->name(), QStringLiteral("Key"));
            EXPECT_EQ(tag->desc(), QStringLiteral("Description"));
            EXPECT_EQ(tag->numericValue(), test.number);
            if (test.string) {
                EXPECT_EQ(tag->stringValue(), test.string);
            }
        }
    }
}

TEST(TagRecords, readsTheSeventeenImageKeys)
{
    const QStringList& keys = TestExif::imageMetadataKeys();
    // The comparison covers the order as well as the names.
    EXPECT_EQ(keys,
        QStringList({ "OriginatingProgram", "ProgramVersion", "Sub-location", "City", "Province-State",
            "Country-PrimaryLocationName", "Country-PrimaryLocationCode", "Keywords", "DateTimeOriginal", "CreateDate",
            "GPSLatitude", "GPSLatitudeRef", "GPSLongitude", "GPSLongitudeRef", "GPSTimeStamp", "ImageDescription",
            "UserComment" }));
}

}
