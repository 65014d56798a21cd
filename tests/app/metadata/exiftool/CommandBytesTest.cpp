/*
 * Checks the text ExifTool's static functions build for the co-process, byte for byte, without
 * creating a session. A command is a run of arguments, one per line, so a line feed inside a path,
 * name or value would start a new argument. makeList turns brace rows into the linked TagInfo list
 * that writeCommand reads, and both request builders give no result when the path is refused.
 */
#include "metadata/ExifTool.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

// Leaving out num and groups gives a plain text assignment; a num takes the "#=" form, and each
// group set is put before the name with its index, as in "-0EXIF:1IFD0:2Image:Orientation#=1".
struct NewValue {
    std::string name;
    std::optional<std::string> value;
    std::optional<std::string> num = std::nullopt;
    std::array<std::optional<std::string>, 3> groups = {};
};

std::unique_ptr<TagInfo> makeList(std::initializer_list<NewValue> values)
{
    std::unique_ptr<TagInfo> head;
    TagInfo* last = nullptr;
    for (const NewValue& value : values) {
        auto record = std::make_unique<TagInfo>();
        record->name = value.name;
        record->value = value.value;
        record->num = value.num;
        record->groups = value.groups;
        // The raw pointer is taken before the move, which leaves record null. It stays valid
        // because the list now owns the record.
        TagInfo* raw = record.get();
        (last ? last->next : head) = std::move(record);
        last = raw;
    }
    return head;
}

TEST(CommandBytes, framesACommandWithFiveDigitMarkers)
{
    // The number is padded to five digits, so 7 becomes 00007. -echo4 prints its marker on
    // standard error and -execute00007 makes ExifTool print the same marker on standard output, so
    // the end of a command shows on both channels.
    EXPECT_EQ(ExifTool::frameCommand("-ver", 7), "-ver\n-echo4\n{ready00007}\n-execute00007\n");
    EXPECT_EQ(ExifTool::frameCommand("", 99999), "\n-echo4\n{ready99999}\n-execute99999\n");
}

TEST(CommandBytes, commandNumbersWrapAfter99999)
{
    EXPECT_EQ(ExifTool::nextCommandNumber(0), 1);
    EXPECT_EQ(ExifTool::nextCommandNumber(41), 42);
    EXPECT_EQ(ExifTool::nextCommandNumber(99998), 99999);
    EXPECT_EQ(ExifTool::nextCommandNumber(99999), 1);
    // A number already past the limit also goes to 1, so a marker can't grow to six digits.
    EXPECT_EQ(ExifTool::nextCommandNumber(123456), 1);
}

TEST(CommandBytes, readRequest)
{
    // The blank in the path needs no quoting because a whole line is one argument.
    EXPECT_EQ(
        ExifTool::infoRequestCommand("/p/a b.jpg", std::nullopt), "/p/a b.jpg\n-php\n-l\n-G:0:1:2:4\n-D\n-sep\n, \n");
    EXPECT_EQ(
        ExifTool::infoRequestCommand("/p/a.jpg", "-s\n-n"), "/p/a.jpg\n-php\n-l\n-G:0:1:2:4\n-D\n-sep\n, \n-s\n-n\n");
}

struct WriteCase {
    const char* what;
    std::unique_ptr<TagInfo> values;
    std::string expected;
};

TEST(CommandBytes, writeCommand)
{
    // 100 characters is the longest name accepted; with 101 the record is skipped and the others
    // are still written.
    const std::string name100(100, 'N');
    const std::string name101(101, 'L');
    // A value that needs escaping adds one "-ex" line after the assignments, while "Köln #1" goes
    // out unchanged without it. The explicit length 9 keeps the NUL and the "e" after it, since a
    // plain C string would end at seven characters.
    WriteCase cases[] = {
        { "no values", nullptr, "/p/a.jpg\n" },
        { "plain values", makeList({ { "Keywords", "Anna, Ben" }, { "City", "Köln #1" } }),
            "/p/a.jpg\n-Keywords=Anna, Ben\n-City=Köln #1\n" },
        { "empty or absent value deletes", makeList({ { "ImageDescription", std::nullopt }, { "UserComment", "" } }),
            "/p/a.jpg\n-ImageDescription=\n-UserComment=\n" },
        { "numeric value with groups", makeList({ { "Orientation", std::nullopt, "1", { "EXIF", "IFD0", "Image" } } }),
            "/p/a.jpg\n-0EXIF:1IFD0:2Image:Orientation#=1\n" },
        { "escapes", makeList({ { "ImageDescription", std::string("a&b\nc\rd\0e", 9) } }),
            "/p/a.jpg\n-ImageDescription=a&amp;b&#10;c&#13;d&#00;e\n-ex\n" },
        { "name limit, SourceFile and unsafe names skipped",
            makeList({ { name100, "x" }, { name101, "y" }, { "SourceFile", "/etc/passwd" }, { "Bad\nName", "z" },
                { "Bad=Name", "z" }, { "", "z" } }),
            "/p/a.jpg\n-" + name100 + "=x\n" },
        { "unsafe group skips the record",
            makeList({ { "Make", "m", std::nullopt, { "EXIF\n-o", std::nullopt, std::nullopt } } }), "/p/a.jpg\n" },
        { "blanks at either end are kept", makeList({ { "ImageDescription", " a b\t" }, { "City", "  " } }),
            "/p/a.jpg\n-ImageDescription=&#32;a b&#09;\n-City=&#32;&#32;\n-ex\n" },
        { "list items are never split", makeList({ { "Keywords", "Miller, Rose" }, { "Keywords", "Bo" } }),
            "/p/a.jpg\n-Keywords=Miller, Rose\n-Keywords=Bo\n" },
        { "value lines cannot start a new argument", makeList({ { "Make", "x\n-o\n/tmp/evil.jpg" } }),
            "/p/a.jpg\n-Make=x&#10;-o&#10;/tmp/evil.jpg\n-ex\n" },
    };
    for (const WriteCase& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(ExifTool::writeCommand("/p/a.jpg", std::nullopt, test.values.get()), test.expected);
    }
    // The caller's options follow the assignments.
    const auto values = makeList({ { "Make", "m" } });
    EXPECT_EQ(ExifTool::writeCommand("/p/a.jpg", "-m\n-overwrite_original", values.get()),
        "/p/a.jpg\n-Make=m\n-m\n-overwrite_original\n");
}

TEST(CommandBytes, pathsThatWouldBreakTheArgumentStream)
{
    // Line feed, carriage return, NUL and an empty path are each refused by both builders. The
    // length 9 counts the NUL in the fourth path.
    for (const std::string& path : std::initializer_list<std::string> {
             "/p/a\nb.jpg", "/p/a.jpg\n-o\n/p/copy.jpg", "/p/a\r.jpg", std::string("/p/a\0.jpg", 9), std::string() }) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(ExifTool::writeCommand(path, std::nullopt, nullptr));
        EXPECT_FALSE(ExifTool::infoRequestCommand(path, std::nullopt));
    }
    // ExifTool would take a leading "-" as an option and "#" as a comment line, and would strip a
    // leading blank. The "./" prefix names the same file and avoids all three.
    EXPECT_EQ(ExifTool::infoRequestCommand("-o", std::nullopt), "./-o\n-php\n-l\n-G:0:1:2:4\n-D\n-sep\n, \n");
    EXPECT_EQ(ExifTool::writeCommand("#a.jpg", std::nullopt, nullptr), "./#a.jpg\n");
    EXPECT_EQ(ExifTool::writeCommand(" a.jpg", std::nullopt, nullptr), "./ a.jpg\n");
}

}
