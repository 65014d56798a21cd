/*
 * Feeds parseImageInfo listings in ExifTool's PHP array format and checks the linked TagInfo
 * records it returns. Each key line that opens an array starts a record, the entry lines fill it,
 * and the key is split into groups, copy number and tag name. Damaged input is not an error:
 * parsing stops and the records gathered so far are returned. The last test covers the deletion of
 * a very long list.
 */
#include "metadata/TagInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The pointers are borrowed, so callers keep the head alive as long as they use them. A null head
// gives an empty vector.
std::vector<const TagInfo*> records(const std::unique_ptr<TagInfo>& head)
{
    std::vector<const TagInfo*> list;
    for (const TagInfo* record = head.get(); record != nullptr; record = record->next.get()) {
        list.push_back(record);
    }
    return list;
}

// Parses a copy of `text` held in a heap block of exactly its size, so that a read past the
// response is caught by the address sanitizer.
std::unique_ptr<TagInfo> parseExact(const std::string& text)
{
    // The block is freed on return, so the records must hold their own copies of the text.
    const auto block = std::make_unique<char[]>(text.size());
    std::memcpy(block.get(), text.data(), text.size());
    return parseImageInfo(std::string_view(block.get(), text.size()));
}

TEST(ImageInfoParser, readsAListingWithGroupsEntriesAndCopies)
{
    const std::string listing = "Array(Array(\n"
                                "  \"SourceFile\" => \"/photos/a.jpg\",\n"
                                "  \"IPTC:IPTC:Other::Keywords\" => Array(\n"
                                "    \"id\" => 25,\n"
                                "    \"val\" => \"Anna, Ben\"\n"
                                "  ),\n"
                                "  \"EXIF:IFD0:Image::Orientation\" => Array(\n"
                                "    \"desc\" => \"Orientation\",\n"
                                "    \"id\" => 274,\n"
                                "    \"val\" => \"Horizontal (normal)\",\n"
                                "    \"num\" => 1\n"
                                "  ),\n"
                                "  \"EXIF:IFD0:Image:Copy2:ImageDescription\" => Array(\n"
                                "    \"val\" => \"second\"\r\n"
                                "  ),\n"
                                "  \"XMP:XMP-dc:Image::Subject\" => Array(\n"
                                "  )\n"
                                "));\n";
    const auto head = parseExact(listing);
    const auto list = records(head);
    ASSERT_EQ(list.size(), 5u);

    EXPECT_EQ(list[0]->name, "SourceFile");
    EXPECT_EQ(list[0]->value, "/photos/a.jpg");
    // The SourceFile key has no group parts and its value stands on the same line.
    EXPECT_FALSE(list[0]->groups[0]);

    EXPECT_EQ(list[1]->name, "Keywords");
    EXPECT_EQ(list[1]->groups[0], "IPTC");
    EXPECT_EQ(list[1]->groups[1], "IPTC");
    EXPECT_EQ(list[1]->groups[2], "Other");
    // An unquoted number is kept as text.
    EXPECT_EQ(list[1]->id, "25");
    EXPECT_EQ(list[1]->value, "Anna, Ben");
    // Without a "num" entry the number takes the text of "val"; Orientation below has both and
    // keeps them apart.
    EXPECT_EQ(list[1]->num, "Anna, Ben");
    EXPECT_EQ(list[1]->copyNumber, 0);

    EXPECT_EQ(list[2]->desc, "Orientation");
    EXPECT_EQ(list[2]->value, "Horizontal (normal)");
    EXPECT_EQ(list[2]->num, "1");

    EXPECT_EQ(list[3]->name, "ImageDescription");
    EXPECT_EQ(list[3]->groups[2], "Image");
    // The fourth part of the key, "Copy2", gives the 2; it is empty for Keywords, which gives 0.
    EXPECT_EQ(list[3]->copyNumber, 2);
    // This line ends in a carriage return and a line feed, and neither gets into the value.
    EXPECT_EQ(list[3]->value, "second");

    // An array without entries still makes a record, with empty text instead of an absent value.
    EXPECT_EQ(list[4]->value, "");
    EXPECT_EQ(list[4]->num, "");
}

struct EscapeCase {
    const char* entry;
    std::string value;
};

TEST(ImageInfoParser, resolvesEscapesInEntryValues)
{
    // The raw strings bring the backslashes to the parser unchanged. "\x" needs two hexadecimal
    // digits: \x41 gives "A", but in \xZZ and \x4 only the backslash is dropped. The same happens
    // to a backslash right before the closing quote. The length 4 keeps the NUL in "Az\0!".
    const EscapeCase cases[] = {
        { R"("val" => "a\tb",)", "a\tb" },
        { R"("val" => "line1\nline2\r",)", "line1\nline2\r" },
        { R"("val" => "\x41\x7a\x00!",)", std::string("Az\0!", 4) },
        { R"("val" => "\xZZ\x4",)", "xZZx4" },
        { R"("val" => "back\\slash \"quoted\" \$",)", "back\\slash \"quoted\" $" },
        { R"("val" => "ends\",)", "ends" },
        { R"("val" => 42,)", "42" },
        { R"("val" => "",)", "" },
    };
    for (const EscapeCase& test : cases) {
        SCOPED_TRACE(test.entry);
        const auto head = parseExact(std::string("\"EXIF:IFD0:Image::Tag\" => Array(\n") + test.entry + "\n)\n");
        ASSERT_TRUE(head);
        EXPECT_EQ(head->value, test.value);
        EXPECT_EQ(head->value->size(), test.value.size());
    }
}

TEST(ImageInfoParser, takesTheSourceFileVerbatim)
{
    // Unlike entry values, this one is not unescaped: the doubled backslashes and the "\t" stay as
    // they are. Only the quotes, the comma and the line end are removed.
    const auto head = parseExact("  \"SourceFile\" => \"C:\\\\dir\\\\a\\tb.jpg\",\r\n");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->value, "C:\\\\dir\\\\a\\tb.jpg");
}

TEST(ImageInfoParser, dropsASourceFileLineThatDoesNotEndInAQuote)
{
    // The missing quote costs only the SourceFile record. The stray "x" line is passed over too,
    // and parsing goes on to Make, unlike the malformed keys in the next test.
    const auto head
        = parseExact("\"SourceFile\" => \"/a.jpg\nx\n\"EXIF:IFD0:Image::Make\" => Array(\n\"val\" => \"Cam\"\n)\n");
    const auto list = records(head);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->name, "Make");
}

// recordsKept includes a record whose array was opened but not finished.
struct MalformedCase {
    const char* text;
    size_t recordsKept;
};

TEST(ImageInfoParser, stopsAtTheFirstMalformedLineAndKeepsWhatCameBefore)
{
    // A record exists from its "Array(" line on, so a broken or missing entry after it still
    // leaves 1. In the last case Model's value line has no line feed, yet Model counts because its
    // opening line was complete, which gives 2.
    const MalformedCase cases[] = {
        { "", 0 },
        { "no line feed at all \"x\" => 1", 0 },
        { "\"EXIF:IFD0:Image::Make\" => Array(\n\"val\" => \"Cam\"\n)\n\"unterminated key\n\"EXIF::::Model\" => "
          "Array(\n)\n",
            1 },
        { "\"EXIF:IFD0:Image::Make\" => Array(\n\"val\n\"num\" => 1\n)\n", 1 },
        { "\"EXIF:IFD0:Image::Make\" => Array(\n\"val\"=>\n\"num\" => 1\n)\n", 1 },
        { "\"EXIF:IFD0:Image::Make\" => Array(\n\"val\" =>\n", 1 },
        { "\"EXIF:IFD0:Image::Make\" => Array(\n\"val\" => \"Cam\"\n)\n\"EXIF:IFD0:Image::Model\" => Array(\n\"val\" "
          "=> \"X\"",
            2 },
    };
    for (const MalformedCase& test : cases) {
        SCOPED_TRACE(test.text);
        const auto head = parseExact(test.text);
        EXPECT_EQ(records(head).size(), test.recordsKept);
    }
}

TEST(ImageInfoParser, ignoresTextAfterTheLastLineFeed)
{
    // Here the opening line of Model itself lacks the line feed, so no second record is started.
    const auto head = parseExact(
        "\"EXIF:IFD0:Image::Make\" => Array(\n\"val\" => \"Cam\"\n)\n\"EXIF:IFD0:Image::Model\" => Array(");
    const auto list = records(head);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->name, "Make");
}

TEST(TagInfo, deletingTheHeadOfALongListDoesNotRecurse)
{
    auto head = std::make_unique<TagInfo>();
    // Appending at the tail keeps the building of a million records linear.
    TagInfo* last = head.get();
    for (int i = 0; i < 1000000; ++i) {
        last->next = std::make_unique<TagInfo>();
        last = last->next.get();
    }
    // Plain nested unique_ptr destruction would go one call deeper per record and could exhaust
    // the stack with a million of them. Getting past this line is the whole check.
    head.reset();
    SUCCEED();
}

}
