/*
 * Exercises reading, parsing and saving of line-based list files against real files on disk. The
 * fixture derives a file name from the running test, and tests put raw bytes there, load or save
 * through ListFiles, then compare the parsed entries, the bytes left behind and often the captured
 * output, so message wording is part of what is checked. Parsing and loading are static calls,
 * while saving goes through an instance, because released lines are remembered per instance until
 * that instance saves the file.
 */
#include "AppLogic/Services/ListFiles.h"

#include "config/Settings.h"
#include "shell/Stores.h"

#include "CapturedOutput.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// Each test works on list files of its own name in the settings folder.
class ListFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        fileName_ = QString::fromUtf8(info->name()) + ".txt";
        // Clears what an earlier run left behind. The result is ignored because the file usually
        // does not exist.
        QFile::remove(ListFiles::filePath(fileName_));
    }

    void writeFile(const QByteArray& bytes)
    {
        // Opening a file for writing does not create its folder, so the folder must exist first.
        QDir().mkpath(QFileInfo(ListFiles::filePath(fileName_)).absolutePath());
        QFile file(ListFiles::filePath(fileName_));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray fileBytes()
    {
        QFile file(ListFiles::filePath(fileName_));
        // The marker keeps an absent file distinguishable from an empty one in comparisons.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QStringList load() { return ListFiles::loadTextList(fileName_, "start", "end"); }

    QString fileName_;
    ListFiles files_;
};

}

TEST_F(ListFilesTest, TokenListsKeepEntriesOfTwoCharacters)
{
    struct Case {
        const char* text;
        QStringList tokens;
        int skipped;
    };
    // Entries shorter than two characters are reported and skipped, while empty lines vanish
    // without a message. Spaces are not trimmed, so a line of two spaces is an entry. In "A\r\n"
    // the carriage return must go before the length is measured, otherwise "A\r" would pass as two
    // characters.
    const Case cases[] = {
        { "Ann\nB\n  \nBob\n", { "Ann", "  ", "Bob" }, 1 },
        { "\n\n Ann \n\nBob", { " Ann ", "Bob" }, 0 },
        { "Ann\r\nBob\r\n", { "Ann", "Bob" }, 0 },
        { "A\r\n", {}, 1 },
        { "", {}, 0 },
    };
    for (const Case& c : cases) {
        QStringList tokens;
        const std::string output
            = capturedOutput([&] { tokens = ListFiles::parseTokenList(QString::fromUtf8(c.text)); });
        EXPECT_EQ(tokens, c.tokens) << c.text;
        size_t skipped = 0;
        // Counts the messages by resuming one character past each hit. The misspelling has to
        // match the printed text.
        for (size_t at = output.find("skiping token \""); at != std::string::npos;
             at = output.find("skiping token \"", at + 1)) {
            ++skipped;
        }
        EXPECT_EQ(skipped, static_cast<size_t>(c.skipped)) << c.text;
        // The newline in the searched text stops a total of 1 from matching 12.
        EXPECT_NE(output.find("Tokens total: " + std::to_string(c.tokens.size()) + "\n"), std::string::npos) << output;
    }
    // No text at all prints nothing, whereas the empty text in the table still prints a total of
    // 0.
    EXPECT_EQ(capturedOutput([] { EXPECT_TRUE(ListFiles::parseTokenList(std::nullopt).isEmpty()); }), "");
}

TEST_F(ListFilesTest, PlacesListPrintsItsLines)
{
    // A null QString still counts as given text, so the start, total and end lines appear.
    EXPECT_EQ(capturedOutput([] { EXPECT_TRUE(ListFiles::parsePlacesList(QString()).empty()); }),
        "Start parcing places string\nPlaces total: 0\nEnd parcing places string\n");
    // "Zoo" yields no place, so three lines give two places and "Paris" moves up to index 1,
    // without its carriage return.
    const std::vector<PlaceRef> places = ListFiles::parsePlacesList(QStringLiteral("Home=1,2\r\nZoo\r\nParis\r\n"));
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0]->className(), "NamedPlace");
    EXPECT_EQ(places[1]->searchText(), "Paris");
    EXPECT_TRUE(ListFiles::parsePlacesList(std::nullopt).empty());
}

TEST_F(ListFilesTest, MissingFileIsAnEmptyListSilently)
{
    EXPECT_EQ(capturedOutput([&] {
        EXPECT_TRUE(load().isEmpty());
        EXPECT_TRUE(ListFiles::loadPlaces(fileName_).empty());
    }),
        "");
}

TEST_F(ListFilesTest, SavedListReadsBack)
{
    ASSERT_TRUE(files_.saveTextFile("Ann Smith\nBob\nZoë\n", fileName_, ListFormat::tokens));
    EXPECT_EQ(fileBytes(), QString("Ann Smith\nBob\nZoë\n").toUtf8());
    EXPECT_EQ(load(), QStringList({ "Ann Smith", "Bob", "Zoë" }));
}

TEST_F(ListFilesTest, LinesTheParserSkipsAreKeptAtTheNextSave)
{
    // "Ann" and "Bob" were loaded as entries, so the new text replaces them. "B" was skipped by
    // the parser and is appended after "Carol"; the empty line is dropped.
    writeFile("Ann\nB\n\nBob\n");
    EXPECT_EQ(load(), QStringList({ "Ann", "Bob" }));
    ASSERT_TRUE(files_.saveTextFile("Carol\n", fileName_, ListFormat::tokens));
    EXPECT_EQ(fileBytes(), "Carol\nB\n");

    // The format decides which old lines count as skipped. As tokens both lines would be long
    // enough to be entries, but as places only "Home=1,2" is one, so "Zoo=3,4" survives.
    writeFile("Home=1,2\nZoo=3,4\n");
    ASSERT_TRUE(files_.saveTextFile("Paris\n", fileName_, ListFormat::places));
    EXPECT_EQ(fileBytes(), "Paris\nZoo=3,4\n");
}

TEST_F(ListFilesTest, ReleasedLinesAreLetGoOnlyBySavesOfTheInstanceTheyWereReleasedTo)
{
    ListFiles other;
    struct Case {
        const char* name;
        QStringList releasedHere;
        QStringList releasedElsewhere;
        // The file with "Ann\n" saved through the other instance, then through this one.
        QByteArray afterOtherSave;
        QByteArray afterSave;
    };
    // In "released to both", the other instance drops "B" and leaves "Ann\nC\n"; this instance
    // then drops "C" and leaves "Ann\n".
    const Case cases[] = {
        { "released here", { "B" }, {}, "Ann\nB\nC\n", "Ann\nC\n" },
        { "released to another instance", {}, { "B" }, "Ann\nC\n", "Ann\nC\n" },
        { "released to both", { "C" }, { "B" }, "Ann\nC\n", "Ann\n" },
        { "released nowhere", {}, {}, "Ann\nB\nC\n", "Ann\nB\nC\n" },
    };
    for (const Case& c : cases) {
        writeFile("Ann\nB\nC\n");
        files_.releaseSkippedLines(fileName_, c.releasedHere);
        other.releaseSkippedLines(fileName_, c.releasedElsewhere);
        // A release under a different file name must not affect this file, which the "released
        // nowhere" case shows.
        files_.releaseSkippedLines(fileName_ + ".other", { "B", "C" });
        ASSERT_TRUE(other.saveTextFile("Ann\n", fileName_, ListFormat::tokens)) << c.name;
        EXPECT_EQ(fileBytes(), c.afterOtherSave) << c.name;
        ASSERT_TRUE(files_.saveTextFile("Ann\n", fileName_, ListFormat::tokens)) << c.name;
        EXPECT_EQ(fileBytes(), c.afterSave) << c.name;

        // A release lasts until the next save of its file.
        writeFile("Ann\nB\nC\n");
        ASSERT_TRUE(files_.saveTextFile("Ann\n", fileName_, ListFormat::tokens)) << c.name;
        EXPECT_EQ(fileBytes(), "Ann\nB\nC\n") << c.name;
    }
}

TEST_F(ListFilesTest, UnreadableFileIsReportedAndNotSavedOver)
{
    // A folder at the file's path exists but cannot be opened as a file, even by a user whom
    // permission bits would not stop.
    QDir().mkpath(ListFiles::filePath(fileName_));
    EXPECT_NE(capturedOutput([&] { EXPECT_TRUE(load().isEmpty()); }).find("Cannot read list file"), std::string::npos);
    EXPECT_TRUE(ListFiles::loadPlaces(fileName_).empty());
    EXPECT_NE(capturedOutput([&] {
        EXPECT_FALSE(files_.saveTextFile("Paris\n", fileName_, ListFormat::places));
    }).find("Failed to save text to file file://"),
        std::string::npos);
    EXPECT_TRUE(QFileInfo(ListFiles::filePath(fileName_)).isDir());
    // The QFile::remove in SetUp cannot delete a folder, so it is removed here.
    QDir(ListFiles::filePath(fileName_)).removeRecursively();
}

TEST_F(ListFilesTest, LegacyEncodedFileIsReadAndSavedAsUtf8KeepingTheOriginalOnce)
{
    const QString original = ListFiles::legacyOriginalPath(fileName_);
    // SetUp clears only the list file, so a kept copy from an interrupted run has to go
    // separately.
    QFile::remove(original);
    // "Jürgen", "René", "Zoë" and "Dvořák" ("ř" is not in Windows-1252) in Latin-1 / Windows-1252, with a euro sign.
    const QByteArray legacy("J\xfcrgen\nRen\xe9\nZo\xeb\n\x80 fund\n");
    // These bytes are not valid UTF-8, and 0x80 is the euro sign in Windows-1252 but a control
    // character in Latin-1.
    writeFile(legacy);
    EXPECT_EQ(load(),
        QStringList({ QString::fromUtf8("Jürgen"), QString::fromUtf8("René"), QString::fromUtf8("Zoë"),
            QString::fromUtf8("€ fund") }));

    const QString saved = QString::fromUtf8("Jürgen\nRené\nZoë\n€ fund\nDvořák\n");
    ASSERT_TRUE(files_.saveTextFile(saved, fileName_, ListFormat::tokens));
    EXPECT_EQ(fileBytes(), saved.toUtf8());
    QFile kept(original);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << original.toStdString();
    EXPECT_EQ(kept.readAll(), legacy);
    // A QFile that is still open cannot be opened again, as happens below.
    kept.close();
    EXPECT_EQ(load(), ListFiles::parseTokenList(saved));

    // The file is UTF-8 by now, so this save must leave the kept legacy copy untouched.
    ASSERT_TRUE(files_.saveTextFile(QStringLiteral("Carol\n"), fileName_, ListFormat::tokens));
    EXPECT_EQ(fileBytes(), "Carol\n");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), legacy);
    QFile::remove(original);
}

TEST_F(ListFilesTest, Utf32WithByteOrderMarkIsRead)
{
    // The length is explicit because the mark contains zero bytes. Its first two bytes equal the
    // UTF-16 little-endian mark, so a reader must tell the two apart by the zeros.
    QByteArray bytes("\xff\xfe\0\0", 4);
    for (const uint character : QString::fromUtf8("Zoë\nBob\n").toUcs4()) {
        // Lowest byte first: "ë" (U+00EB) becomes eb 00 00 00.
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.append(static_cast<char>((character >> shift) & 0xff));
        }
    }
    writeFile(bytes);
    EXPECT_EQ(load(), QStringList({ QString::fromUtf8("Zoë"), "Bob" }));
}

TEST_F(ListFilesTest, Utf16WithByteOrderMarkIsRead)
{
    QByteArray bytes("\xff\xfe", 2);
    for (const QChar character : QString("Ann\nBob\n")) {
        // The cast keeps the low byte, enough for ASCII text: "A" becomes 41 00.
        bytes.append(static_cast<char>(character.unicode()));
        bytes.append('\0');
    }
    writeFile(bytes);
    EXPECT_EQ(load(), QStringList({ "Ann", "Bob" }));
}

TEST_F(ListFilesTest, FailedWriteLeavesTheOldFile)
{
    writeFile("Ann\nBob\n");
    rlimit previous {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Exceeding the limit raises this signal, which by default ends the process. Ignored, it lets
    // the write fail with an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Copying keeps the hard limit, so the soft limit can be raised again afterwards.
    rlimit small = previous;
    small.rlim_cur = 4096; // room for the captured output, not for the new file
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStdout();
    const bool saved = files_.saveTextFile(QString(65536, 'x') + "\n", fileName_, ListFormat::tokens);
    // The limit holds for the whole process, so it is restored before any expectation runs.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_FALSE(saved);
    EXPECT_NE(output.find("Failed to save text to file "), std::string::npos) << output;
    EXPECT_EQ(fileBytes(), "Ann\nBob\n");
    // Looks for temporary files named after the list file; the pattern needs a further dot, so the
    // list file itself does not match.
    const QStringList leftovers = QDir(QFileInfo(ListFiles::filePath(fileName_)).absolutePath())
                                      .entryList({ fileName_ + ".*" }, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(' ').toStdString();
}

TEST_F(ListFilesTest, PeopleListsComeFromTheirThreeFiles)
{
    const PeopleSettings& names = Settings::people();
    // These names come from the settings, not from the test. Each file's entry contains its own
    // name, so swapped lists would show up.
    for (const QString& name : { names.peopleFileName, names.gedcomFileName, names.relationshipsFileName }) {
        ASSERT_TRUE(files_.saveTextFile(name + "-entry\n", name, ListFormat::tokens));
    }
    PeopleDataRef lists;
    const std::string output
        = capturedOutput([&] { lists = initialDataState(programDataServices(), [](const QStringList&) {}).people(); });
    EXPECT_EQ(lists->people(), QStringList({ "Names.txt-entry" }));
    EXPECT_EQ(lists->peopleGedcom(), QStringList({ "GEDCOM.txt-entry" }));
    EXPECT_EQ(lists->relationships(), QStringList({ "Relationships.txt-entry" }));
    EXPECT_NE(output.find("Start parcing relationships string"), std::string::npos);
    // SetUp does not know these shared files, so they are removed here.
    for (const QString& name : { names.peopleFileName, names.gedcomFileName, names.relationshipsFileName }) {
        QFile::remove(ListFiles::filePath(name));
    }
}
