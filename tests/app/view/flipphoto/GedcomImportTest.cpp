/*
 * Checks that GEDCOM data yields the names of the individuals in it, whatever the character set,
 * line ends or layout of the records. Most cases sit in a table that is run through
 * importGedcomNames(), which works on bytes without a file. The ANSEL decoding, the merging of
 * imported names into an editor's text and the reading from disk with its size limit are tested
 * apart. Both import functions return names and an optional error in one GedcomImport.
 */
#include "base/GedcomImport.h"
#include "view/GedcomNameLines.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>

#include <gtest/gtest.h>

namespace {

// The names must match exactly and in order. Where fails is set, an error text is expected and the
// table lists no names: one unreadable byte rejects the whole import, not just its line.
struct GedcomCase {
    const char* name;
    QByteArray bytes;
    QStringList names;
    bool fails = false;
};

// Writes FF FE first, the mark that tells a reader the low byte of each unit comes first.
QByteArray utf16LittleEndianWithMark(const QString& text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar character : text) {
        // Ł is U+0141 and becomes the bytes 41 01.
        bytes.append(static_cast<char>(character.unicode() & 0xFF));
        bytes.append(static_cast<char>(character.unicode() >> 8));
    }
    return bytes;
}

// Has no CHAR line, so that each case can add its own. The SUBM line points to a record that just
// one case defines, to check that the submitter's name is not taken.
const QByteArray header = "0 HEAD\n1 SOUR Test\n1 SUBM @U1@\n";

// Some cases combine several rules. In the CONC case "Maximilian Alexan", "der /Hohen" and "berg/"
// join without spaces, and the surname's slashes are on different lines, so they can be removed
// only after joining. CONT puts a space between "Mary" and "Ellen". The last CONC follows GIVN and
// belongs to that line, so it does not lengthen the name.
std::vector<GedcomCase> gedcomCases()
{
    // A hex escape in a literal takes in all hex digits that follow it, so the c after \xF0 is
    // written as \x63. In the bad UTF-8 case C3 announces a second byte, but 28 is not a
    // continuation byte.
    return {
        { "given name and surname", header + "1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME John /Smith/\n0 TRLR\n",
            { "John Smith" } },
        { "surname only", header + "1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME /Smith/\n", { "Smith" } },
        { "the submitter and repositories are no people",
            header
                + "1 CHAR UTF-8\n0 @U1@ SUBM\n1 NAME Ada /Archivist/\n0 @R1@ REPO\n1 NAME County Records\n"
                  "0 @I1@ INDI\n1 NAME Rose /Miller/\n0 @F1@ FAM\n1 HUSB @I1@\n",
            { "Rose Miller" } },
        { "level 2 and longer tags are not names",
            header + "1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ann /Lee/\n2 NAME Annie\n1 NAMES x\n2 GIVN Ann\n",
            { "Ann Lee" } },
        { "carriage return and line feed ends",
            "0 HEAD\r\n1 CHAR UTF-8\r\n0 @I1@ INDI\r\n1 NAME John /Smith/\r\n0 @I2@ INDI\r\n1 NAME Mary /Smith/\r\n",
            { "John Smith", "Mary Smith" } },
        { "Unicode line separators",
            QString::fromUtf8("0 HEAD\u20281 CHAR UTF-8\u20280 @I1@ INDI\u20291 NAME Zoë /Adams/\u2028").toUtf8(),
            { QString::fromUtf8("Zoë Adams") } },
        { "duplicates are taken once",
            header + "1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME John /Smith/\n0 @I2@ INDI\n1 NAME John /Smith/\n",
            { "John Smith" } },
        { "Unicode white space is trimmed", header + "1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME \xC2\xA0Li /Wei/\xE2\x80\x83\n",
            { "Li Wei" } },
        { "ANSEL combining diacritics come before their letter",
            header
                + "1 CHAR ANSEL\n0 @I1@ INDI\n1 NAME J\xE8urgen /M\xE8uller/\n0 @I2@ INDI\n1 NAME Fran\xF0\x63ois "
                  "/\xA2sterberg/\n",
            { QString::fromUtf8("Jürgen Müller"), QString::fromUtf8("François Østerberg") } },
        { "ANSI is Windows-1252", header + "1 CHAR ANSI\n0 @I1@ INDI\n1 NAME Fran\xE7ois /L\xE9vesque/ \x80\n",
            { QString::fromUtf8("François Lévesque €") } },
        { "ASCII", header + "1 CHAR ASCII\n0 @I1@ INDI\n1 NAME Tom /Hart/\n", { "Tom Hart" } },
        { "UNICODE is UTF-16",
            utf16LittleEndianWithMark(
                QString::fromUtf8("0 HEAD\r\n1 CHAR UNICODE\r\n0 @I1@ INDI\r\n1 NAME Łukasz /Nowak/\r\n")),
            { QString::fromUtf8("Łukasz Nowak") } },
        { "UTF-8 with a byte order mark and no CHAR line",
            "\xEF\xBB\xBF"
            "0 HEAD\n0 @I1@ INDI\n1 NAME Ann /Lee/\n",
            { "Ann Lee" } },
        { "lines indented with white space",
            header
                + "  1 CHAR UTF-8\n  0 @I1@ INDI\n\t1 NAME Ida /Lund/\n    2 GIVN Ida\n  0 @I2@ INDI\n   1 NAME Per "
                  "/Lund/\n",
            { "Ida Lund", "Per Lund" } },
        { "a name continued with CONC and CONT",
            header
                + "1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Maximilian Alexan\n2 CONC der /Hohen\n2 CONC berg/\n"
                  "0 @I2@ INDI\n1 NAME Mary\n2 CONT Ellen /Ward/\n2 GIVN Mary\n2 CONC not a name\n",
            { "Maximilian Alexander Hohenberg", "Mary Ellen Ward" } },
        { "@@ stands for one @",
            header + "1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ann@@Home /Lee/\n0 @I2@ INDI\n1 NAME Bo@@@@b /Ek/\n",
            { "Ann@Home Lee", "Bo@@b Ek" } },
        { "bad UTF-8 in a file that says UTF-8", header + "1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ren\xC3\x28 /Roy/\n", {},
            true },
        { "a byte above 127 in an ASCII file", header + "1 CHAR ASCII\n0 @I1@ INDI\n1 NAME Ren\xE9 /Roy/\n", {}, true },
        { "a byte that is no ANSEL", header + "1 CHAR ANSEL\n0 @I1@ INDI\n1 NAME Ren\x90 /Roy/\n", {}, true },
        { "UNICODE named but the bytes are single-byte", header + "1 CHAR UNICODE\n0 @I1@ INDI\n1 NAME Ann /Lee/\n", {},
            true },
        { "a character set this program does not read", header + "1 CHAR IBMPC\n0 @I1@ INDI\n1 NAME Ann /Lee/\n", {},
            true },
    };
}

}

TEST(GedcomImportTest, ReadsTheIndividualsNamesInTheDeclaredCharacterSet)
{
    for (const GedcomCase& gedcom : gedcomCases()) {
        SCOPED_TRACE(gedcom.name);
        const GedcomImport imported = importGedcomNames(gedcom.bytes);
        EXPECT_EQ(imported.names, gedcom.names);
        // Checked in both directions: a readable file must not report an error, and a failing one
        // must.
        EXPECT_EQ(imported.error.has_value(), gedcom.fails);
        if (imported.error) {
            EXPECT_FALSE(imported.error->isEmpty());
        }
    }
}

TEST(GedcomImportTest, AnselDiacriticsComposeWithTheFollowingLetter)
{
    EXPECT_EQ(decodeAnsel("\xE8u"), QString::fromUtf8("ü"));
    // The literal is split because E is a hex digit and would otherwise become part of the escape
    // before it.
    EXPECT_EQ(decodeAnsel("\xE2"
                          "E\xE9s"),
        QString::fromUtf8("Éš"));
    // Both marks precede the o in the bytes, the circumflex E3 and the dot below F2, and all three
    // compose to a single character.
    EXPECT_EQ(decodeAnsel("\xE3\xF2o"), QString::fromUtf8("ộ")) << "two marks on one letter";
    EXPECT_EQ(decodeAnsel("q\xE8"), QString::fromUtf8("q\u0308")) << "a mark with no letter after it stays a mark";
    // The result is an optional, and a byte without a meaning in ANSEL leaves it empty instead of
    // being skipped.
    EXPECT_FALSE(decodeAnsel("\x80").has_value());
}

TEST(GedcomImportTest, ImportedNamesAreAddedBelowTheExistingOnesOnce)
{
    // The blank line goes, Bob Stone is not repeated, and the new name comes last without a line
    // break after it.
    EXPECT_EQ(mergedNameLines(QStringLiteral("Ann Lee\n\nBob Stone\n"), { "Bob Stone", "Cy Twombly" }),
        QStringLiteral("Ann Lee\nBob Stone\nCy Twombly"));
    EXPECT_EQ(mergedNameLines({}, { "Ann Lee", "Bob Stone" }), QStringLiteral("Ann Lee\nBob Stone"))
        << "two names give exactly two lines without a trailing break";
}

TEST(GedcomImportTest, AFileOverTheSizeLimitIsRefusedUnreadAndASmallOneIsRead)
{
    QTemporaryDir folder;
    const QString large = folder.filePath("everyone.ged");
    const QString small = folder.filePath("family.ged");
    {
        // The block closes the file before readGedcomFile() opens it.
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A readable individual stands at the start, so the empty list of names expected below
        // cannot be put down to the content.
        file.write("0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ann /Lee/\n");
        // Sparse: the size counts, not the bytes written.
        ASSERT_TRUE(file.resize(gedcomFileSizeLimit + 1));
    }
    {
        QFile file(small);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ann /Lee/\n");
    }
    const GedcomImport refused = readGedcomFile(large);
    EXPECT_TRUE(refused.names.isEmpty());
    // Fatal, because the next line dereferences the error.
    ASSERT_TRUE(refused.error.has_value());
    EXPECT_TRUE(refused.error->contains("200 MB")) << refused.error->toStdString();
    EXPECT_EQ(readGedcomFile(small).names, QStringList { "Ann Lee" });
    // A file that cannot be opened is reported through the same error field as one that is too
    // large.
    const GedcomImport missing = readGedcomFile(folder.filePath("none.ged"));
    EXPECT_TRUE(missing.error.has_value());
}
