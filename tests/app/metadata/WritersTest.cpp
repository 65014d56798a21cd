/*
 * Checks the file handling and tag writing behind scans by running them on real files in temporary
 * folders, then comparing names, bytes and tags. One fixture offers an empty folder, one adds a
 * TIFF with a photo and a backup folder, and one prepares two TIFFs that are joined into a
 * multi-page file. The tagging step is passed to the writers as a callable: a test hands in an
 * exiftool helper, a lambda with a fixed answer, or leaves it out to get the default. Sources are
 * compared with bytes taken beforehand, and folder listings reveal leftovers. The exiftool and
 * exiv2 programs must be installed for the tests that call them.
 */
#include "metadata/FileManager.h"
#include "metadata/MetadataWriter.h"
#include "metadata/MultiPageTiffWriter.h"
#include "metadata/TestExif.h"

#include "TestHome.h"
#include "TestImages.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>

namespace {

// The ASSERT leaves only this helper, so a failed open marks the test as failed but the caller
// carries on. The file is closed, and so flushed, on return, which lets callers read it back at
// once.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Hidden files are listed too, so a temporary file left under a dotted name would show up. Sorting
// by name gives a fixed order to compare with: "scan-2.jpg" comes before "scan.jpg" because '-'
// sorts before '.'.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QUrl urlOf(const QString& path)
{
    return QUrl::fromLocalFile(path);
}

class FileManagerTest : public ::testing::Test {
protected:
    QString pathOf(const QString& name) const { return folder.filePath(name); }
    // Each test gets its own fixture object, so this folder starts empty and is deleted with
    // everything in it when the test ends.
    QTemporaryDir folder;
};

TEST_F(FileManagerTest, FreeNamesCountOnFromTwo)
{
    // mkpath creates a folder for the last part as well, so a folder, not a file, now holds the
    // name "photo.jpg".
    QDir(folder.path()).mkpath("backup/photo.jpg");
    writeFile(pathOf("backup/scan.jpg"), "1");
    writeFile(pathOf("backup/scan-2.jpg"), "2");
    const QUrl backup = urlOf(pathOf("backup"));
    // Only the file name of the first URL matters; nothing is created under "/elsewhere". With
    // "scan.jpg" and "scan-2.jpg" both taken the count goes on to 3, while "new.tif" is free and
    // stays as it is.
    EXPECT_EQ(FileManager::uniqueUrl(urlOf("/elsewhere/scan.jpg"), backup), urlOf(pathOf("backup/scan-3.jpg")));
    EXPECT_EQ(FileManager::uniqueUrl(urlOf("/elsewhere/new.tif"), backup), urlOf(pathOf("backup/new.tif")));
    // Anything under a name takes it: a folder, a link that points nowhere, a pipe.
    EXPECT_EQ(FileManager::uniqueUrl(urlOf("/elsewhere/photo.jpg"), backup), urlOf(pathOf("backup/photo-2.jpg")));
    // An existence check that follows links reports a dangling link as absent, so the name would
    // wrongly look free.
    ASSERT_TRUE(QFile::link(pathOf("backup/gone.jpg"), pathOf("backup/dangling.jpg")));
    EXPECT_EQ(FileManager::uniqueUrl(urlOf("/elsewhere/dangling.jpg"), backup), urlOf(pathOf("backup/dangling-2.jpg")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pathOf("backup/pipe.jpg")).constData(), 0600), 0);
    EXPECT_EQ(FileManager::uniqueUrl(urlOf("/elsewhere/pipe.jpg"), backup), urlOf(pathOf("backup/pipe-2.jpg")));
    // The date text takes the place of the old base name and the suffix follows it: "(2019-05-06)"
    // + "123" + ".jpg". Without a date the base name stays, giving "photo" + " copy" + ".jpg".
    // Folder and extension are kept in both cases.
    EXPECT_EQ(
        FileManager::renamedUrl(urlOf(pathOf("photo.jpg")), QStringLiteral("(2019-05-06)"), QStringLiteral("123")),
        urlOf(pathOf("(2019-05-06)123.jpg")));
    EXPECT_EQ(FileManager::renamedUrl(urlOf(pathOf("photo.jpg")), std::nullopt, QStringLiteral(" copy")),
        urlOf(pathOf("photo copy.jpg")));
}

TEST_F(FileManagerTest, CopiesNeverReplaceAndFailuresLeaveNothing)
{
    QDir(folder.path()).mkpath("backup");
    writeFile(pathOf("scan.jpg"), "original scan");
    writeFile(pathOf("backup/scan.jpg"), "older copy");
    // The name is taken by a file with other contents, so the copy has to go to "scan-2.jpg" and
    // leave the older one as it was.
    EXPECT_TRUE(FileManager::makeImageCopy(urlOf(pathOf("scan.jpg")), urlOf(pathOf("backup"))));
    EXPECT_EQ(fileBytes(pathOf("backup/scan.jpg")), QByteArray("older copy"));
    EXPECT_EQ(fileBytes(pathOf("backup/scan-2.jpg")), QByteArray("original scan"));

    // Three ways to fail: no folder given, no source file, and a target folder that does not exist
    // and is not created by the copy.
    EXPECT_FALSE(FileManager::makeImageCopy(urlOf(pathOf("scan.jpg")), std::nullopt));
    EXPECT_FALSE(FileManager::makeImageCopy(urlOf(pathOf("missing.jpg")), urlOf(pathOf("backup"))));
    EXPECT_FALSE(FileManager::makeImageCopy(urlOf(pathOf("scan.jpg")), urlOf(pathOf("no/such/folder"))));
    // The full listing, rather than a check of one name, also catches a partial file left by a
    // failed copy.
    EXPECT_EQ(filesIn(pathOf("backup")), QStringList({ "scan-2.jpg", "scan.jpg" }));
}

TEST_F(FileManagerTest, RenamingNeverReplaces)
{
    writeFile(pathOf("a.jpg"), "a");
    writeFile(pathOf("b.jpg"), "b");
    EXPECT_FALSE(FileManager::renameWithoutReplacing(pathOf("a.jpg"), pathOf("b.jpg")));
    // errno tells a refusal over the taken name from some other failure. It has to be read before
    // another system call can overwrite it.
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(fileBytes(pathOf("a.jpg")), QByteArray("a"));
    EXPECT_EQ(fileBytes(pathOf("b.jpg")), QByteArray("b"));
    EXPECT_TRUE(FileManager::renameWithoutReplacing(pathOf("a.jpg"), pathOf("c.jpg")));
    EXPECT_EQ(filesIn(folder.path()), QStringList({ "b.jpg", "c.jpg" }));
}

TEST_F(FileManagerTest, PathsKeepNamesThatAreNotUtf8)
{
    // A mix of valid and invalid UTF-8: a lone Latin-1 byte, a proper two-byte letter, a run with
    // a lead byte lacking its follower, bytes that never occur in UTF-8 and an encoded surrogate,
    // and a four-byte character that needs two QChars.
    const QByteArray cases[] = { QByteArray("/cards/Jos\xe9 front.jpg"), QByteArray("/plain/caf\xc3\xa9.jpg"),
        QByteArray("/odd/\xc3(\xff\xfe\xed\xa0\x80.png"), QByteArray("/emoji/\xf0\x9f\x8e\x82.tif") };
    for (const QByteArray& bytes : cases) {
        // The trace shows hex because some of these bytes cannot be printed as text.
        SCOPED_TRACE(bytes.toHex().toStdString());
        const QString path = FileManager::pathFromNative(bytes);
        EXPECT_EQ(FileManager::nativePath(path), bytes);
        // Percent-encoding the raw bytes carries them through the URL unchanged, 0xE9 becoming
        // "%E9"; the slashes stay so that the path keeps its parts. The path taken from the URL
        // must equal the one made from the native bytes, or the same file would have two different
        // paths.
        const QUrl url = QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"));
        EXPECT_EQ(FileManager::localPath(url), path);
    }
    // Valid UTF-8 has to come out as ordinary text, so any special form for undecodable bytes must
    // not touch these names.
    EXPECT_EQ(FileManager::pathFromNative("/plain/caf\xc3\xa9.jpg"), QStringLiteral("/plain/café.jpg"));
    // '#' and '?' start a fragment and a query in a URL. They must come back as part of the file
    // name instead of cutting it short.
    EXPECT_EQ(FileManager::localPath(QUrl::fromLocalFile(QStringLiteral("/a b/#1 café?.jpg"))),
        QStringLiteral("/a b/#1 café?.jpg"));
}

TEST_F(FileManagerTest, FoldersAreMadeWithEveryLevel)
{
    const QUrl nested = urlOf(pathOf("one/two/three"));
    EXPECT_FALSE(FileManager::directoryExists(nested));
    EXPECT_TRUE(FileManager::createDirectoryIfNeeded(nested));
    EXPECT_TRUE(FileManager::directoryExists(nested));
    // A folder that already exists counts as success, so callers can ask for it before each save.
    EXPECT_TRUE(FileManager::createDirectoryIfNeeded(nested));
    EXPECT_FALSE(FileManager::regularFileExists(nested));
    EXPECT_FALSE(FileManager::directoryExists(std::nullopt));
    EXPECT_FALSE(FileManager::regularFileExists(std::nullopt));
    writeFile(pathOf("plain"), "x");
    EXPECT_TRUE(FileManager::regularFileExists(urlOf(pathOf("plain"))));
    // "plain" is a file, so no folder can be made below it, and the call has to report that.
    EXPECT_FALSE(FileManager::createDirectoryIfNeeded(urlOf(pathOf("plain/below"))));
}

// Stands in for a gallery item: a file and the folder it was found in.
struct TestItem {
    // The writer returns items of this same type, so a renamed image comes back as a second
    // TestItem with the new URL and the old folder.
    TestItem(QUrl url, std::shared_ptr<FolderItem> parent)
        : url_(std::move(url))
        , folder_(std::move(parent))
    {
    }
    const QUrl& imageUrl() const { return url_; }
    const std::shared_ptr<FolderItem>& folder() const { return folder_; }
    QUrl url_;
    std::shared_ptr<FolderItem> folder_;
};

class MetadataWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(folder.path()).mkpath("photos");
        QDir(folder.path()).mkpath("backup");
        writeTestTiff(pathOf("photos/photo.tif"), {});
        // Read back from disk after writing, so later comparisons are against the exact bytes the
        // writer starts from.
        original = fileBytes(pathOf("photos/photo.tif"));
        backup = std::make_shared<FolderItem>();
        backup->setPath(pathOf("backup"));
        photos = std::make_shared<FolderItem>();
        photos->setPath(pathOf("photos"));
    }

    QString pathOf(const QString& name) const { return folder.filePath(name); }

    // The list comes from Metadata itself, so the writer receives just what tagTextsForWriting
    // produces for a date, a description and two people.
    std::vector<TagText> tags() const
    {
        return Metadata()
            .with({ .date = QDateTime(QDate(2019, 5, 6), QTime(8, 0)),
                .describe = QStringLiteral("Picnic"),
                .people = QStringList { "Ann", "Bo" } })
            ->tagTextsForWriting();
    }

    QTemporaryDir folder;
    QByteArray original;
    std::shared_ptr<FolderItem> backup;
    std::shared_ptr<FolderItem> photos;
};

TEST_F(MetadataWriterTest, BacksUpTagsAndRenamesAfterTheDate)
{
    // The date is given twice on purpose: inside the tags, and as its own argument, which is what
    // turns on renaming.
    const MetadataWriter writer(tags(), backup, QDateTime(QDate(2019, 5, 6), QTime(8, 0)), writeTagsWithExiftool);
    const auto item = std::make_shared<TestItem>(urlOf(pathOf("photos/photo.tif")), photos);
    const std::shared_ptr<TestItem> written = writer.writeGalleryItem(item);
    ASSERT_TRUE(written);
    EXPECT_NE(written, item);
    EXPECT_EQ(written->folder(), photos);
    const QString name = QFileInfo(written->imageUrl().toLocalFile()).fileName();
    // The three digits are not known beforehand, so the name is matched by pattern;
    // "(2019-05-06)123.tif" would pass.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\(2019-05-06\\)\\d{3}\\.tif$")).match(name).hasMatch())
        << name.toStdString();
    // One file in the folder means that the photo was renamed and not copied, and that tagging
    // left no spare file beside it.
    EXPECT_EQ(filesIn(pathOf("photos")), QStringList({ name }));
    // The backup keeps the old name and the untagged bytes, which holds only if the copy is made
    // before the tags are written.
    EXPECT_EQ(fileBytes(pathOf("backup/photo.tif")), original);
    EXPECT_EQ(readTagsWithExiftool(written->imageUrl().toLocalFile()).value("Keywords").toArray(),
        QJsonArray({ "Ann", "Bo" }));
    // Any access taken on the backup folder must be given back by the end; a count above zero
    // would be a start without its stop.
    EXPECT_EQ(backup->accessCount(), 0);
}

TEST_F(MetadataWriterTest, NoOriginalIsChangedWithoutItsBackup)
{
    auto unusable = std::make_shared<FolderItem>();
    // This folder is never created, so the backup copy cannot succeed.
    unusable->setPath(pathOf("backup/missing/folder"));
    bool tagged = false;
    // The tagger would report success, so a missing result can come only from the failed backup,
    // and the flag shows whether tagging was reached at all.
    const MetadataWriter writer(tags(), unusable, std::nullopt, [&tagged](const std::vector<TagText>&, const QString&) {
        tagged = true;
        return true;
    });
    EXPECT_EQ(writer.writeImage(urlOf(pathOf("photos/photo.tif"))), std::nullopt);
    EXPECT_FALSE(tagged);
    EXPECT_EQ(fileBytes(pathOf("photos/photo.tif")), original);
}

TEST_F(MetadataWriterTest, ResultsLeaveOutItemsNotTagged)
{
    writeTestTiff(pathOf("photos/second.tif"), {});
    const auto first = std::make_shared<TestItem>(urlOf(pathOf("photos/photo.tif")), photos);
    const auto second = std::make_shared<TestItem>(urlOf(pathOf("photos/second.tif")), photos);
    // No backup folder at all is allowed and means no copy is needed, unlike a folder that cannot
    // be used. The lambda accepts just the second file, judging by the path it is handed.
    const MetadataWriter onlySecond(tags(), nullptr, std::nullopt,
        [](const std::vector<TagText>&, const QString& path) { return path.endsWith(QLatin1String("second.tif")); });
    const auto written = onlySecond.writeGalleryItems<TestItem>(std::vector { first, second });
    ASSERT_TRUE(written);
    ASSERT_EQ(written->size(), 1u);
    // With no rename date the file keeps its URL, and the very same item object is returned.
    EXPECT_EQ(written->front(), second);

    const MetadataWriter failing(
        tags(), nullptr, std::nullopt, [](const std::vector<TagText>&, const QString&) { return false; });
    // If nothing was tagged the result is nullopt and not an empty list, whether each item failed,
    // the list was empty or there was no list.
    EXPECT_EQ(failing.writeGalleryItems<TestItem>(std::vector { first, second }), std::nullopt);
    EXPECT_EQ(onlySecond.writeGalleryItems<TestItem>(std::vector<std::shared_ptr<TestItem>> {}), std::nullopt);
    // The item type is spelled out in these calls because it cannot be deduced from std::nullopt.
    EXPECT_EQ(onlySecond.writeGalleryItems<TestItem>(std::nullopt), std::nullopt);
}

class MultiPageTiffWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeTestTiff(home.path() + "/front.tif", {});
        TestTiff back;
        // The second page has its own bit depth, so a join that converted pages to one common
        // format would show in the later checks.
        back.bitsPerSample = 16;
        writeTestTiff(home.path() + "/back.tif", back);
        frontBytes = fileBytes(home.path() + "/front.tif");
        backBytes = fileBytes(home.path() + "/back.tif");
    }

    std::vector<QUrl> pair() const { return { urlOf(home.path() + "/front.tif"), urlOf(home.path() + "/back.tif") }; }

    // Each call builds a new value, so tests compare fields such as the date, not the references
    // themselves.
    MetadataRef metadata() const
    {
        return Metadata().with({ .date = QDateTime(QDate(2024, 12, 30), QTime(16, 0)),
            .describe = QStringLiteral("New year's eve eve"),
            .people = QStringList { "Alice", "Bob" },
            .place = Metadata::makeTarnvel(std::nullopt, QStringLiteral("Oslo"), std::nullopt, QStringLiteral("Norway"),
                QStringLiteral("NO"), VXLocation::locationUsingLatitude(59.91, 10.75)) });
    }

    // The desktop and documents locations used by the writer lie below this path, so the tests can
    // list and check what was saved.
    TestHome home;
    QByteArray frontBytes;
    QByteArray backBytes;
};

TEST_F(MultiPageTiffWriterTest, SavesTaggedPagesWithoutReplacingEarlierSaves)
{
    const QString desktop = home.path() + "/Desktop";
    auto writer
        = MultiPageTiffWriter::make(pair(), metadata(), std::nullopt, SaveLocation::desktop, writeTagsWithExiftool);
    ASSERT_TRUE(writer);
    // The destination is the name wanted before saving; writtenUrl is where the file really went.
    // They agree here because the name is free, but differ as soon as it is taken.
    EXPECT_EQ(writer->destinationUrl(), urlOf(desktop + "/front MultiPage.tif"));
    ASSERT_TRUE(writer->write());
    EXPECT_EQ(writer->writtenUrl(), urlOf(desktop + "/front MultiPage.tif"));
    const QByteArray firstSave = fileBytes(desktop + "/front MultiPage.tif");

    // A second writer with the same input wants the same name, so its file must become "front
    // MultiPage-2.tif" while the first save keeps its bytes.
    auto again
        = MultiPageTiffWriter::make(pair(), metadata(), std::nullopt, SaveLocation::desktop, writeTagsWithExiftool);
    ASSERT_TRUE(again->write());
    EXPECT_EQ(again->writtenUrl(), urlOf(desktop + "/front MultiPage-2.tif"));
    EXPECT_EQ(fileBytes(desktop + "/front MultiPage.tif"), firstSave);
    EXPECT_EQ(filesIn(desktop), QStringList({ "front MultiPage-2.tif", "front MultiPage.tif" }));

    const std::vector<TiffPage> pages = readTiffPages(desktop + "/front MultiPage.tif");
    ASSERT_EQ(pages.size(), 2u);
    // The pixels are compared inside EXPECT_TRUE so that a mismatch does not print both whole
    // images.
    EXPECT_TRUE(pages[0].pixels == readTiffPages(home.path() + "/front.tif")[0].pixels);
    EXPECT_TRUE(pages[1].pixels == readTiffPages(home.path() + "/back.tif")[0].pixels);
    EXPECT_EQ(pages[1].bitsPerSample, 16);
    const QJsonObject tags = readTagsWithExiftool(desktop + "/front MultiPage.tif");
    EXPECT_EQ(tags.value("Keywords").toArray(), QJsonArray({ "Alice", "Bob" }));
    EXPECT_EQ(tags.value("City").toString(), QStringLiteral("Oslo"));
    EXPECT_EQ(tags.value("DateTimeOriginal").toString(), QStringLiteral("2024:12:30 16:00:00"));
    EXPECT_EQ(fileBytes(home.path() + "/front.tif"), frontBytes);
    EXPECT_EQ(fileBytes(home.path() + "/back.tif"), backBytes);
}

TEST_F(MultiPageTiffWriterTest, TheSavedFileTakesItsModeFromTheUsersUmask)
{
    // The expected mode is 0666 with the umask bits removed: 0666 without 027 gives 0640. A file
    // first created private, as mkstemp does, and never adjusted would stay at 0600 and match only
    // the 077 case.
    const struct {
        mode_t umask;
        mode_t mode;
    } cases[] = { { 022, 0644 }, { 027, 0640 }, { 077, 0600 }, { 002, 0664 } };
    for (const auto& [mask, mode] : cases) {
        SCOPED_TRACE(mask);
        // The umask belongs to the whole process, so the previous value is kept to be put back
        // after the write.
        const mode_t previous = ::umask(mask);
        auto writer
            = MultiPageTiffWriter::make(pair(), metadata(), std::nullopt, SaveLocation::desktop, writeTagsWithExiftool);
        ASSERT_TRUE(writer);
        // The result is stored rather than asserted here, so that the umask is restored before a
        // failed check on it can leave the test.
        const bool written = writer->write();
        ::umask(previous);
        ASSERT_TRUE(written);
        struct stat status { };
        // The rounds share one desktop and later saves get numbered names, so the path is taken
        // from the writer instead of being fixed.
        ASSERT_EQ(::stat(QFile::encodeName(writer->writtenUrl()->toLocalFile()).constData(), &status), 0);
        // The mask drops the file type bits from st_mode and keeps the permissions with the set-id
        // and sticky bits.
        EXPECT_EQ(status.st_mode & 07777, mode);
    }
}

TEST_F(MultiPageTiffWriterTest, TheTagServiceWritesWhatItReadsBack)
{
    // With no tagger passed, the writer uses its default one, and the tags are then read back
    // through TestExif.
    auto writer = MultiPageTiffWriter::make(pair(), metadata(), std::nullopt, SaveLocation::desktop);
    ASSERT_TRUE(writer->write());
    const QString saved = writer->writtenUrl()->toLocalFile();
    const std::optional<std::map<QString, ETag>> tags
        = TestExif::shared().readTagsForKeys(TestExif::imageMetadataKeys(), saved);
    ASSERT_TRUE(tags);
    const MetadataRef read = Metadata::fromTags(*tags);
    EXPECT_EQ(read->date(), metadata()->date());
    EXPECT_EQ(read->describe(), metadata()->describe());
    EXPECT_EQ(read->people(), QStringList({ "Alice", "Bob" }));
    ASSERT_TRUE(read->place() && read->place()->location());
    EXPECT_EQ(read->place()->city(), QStringLiteral("Oslo"));
    // The metadata held the code "NO", but it is not among what is read back from the file.
    EXPECT_EQ(read->place()->countryCode(), std::nullopt);
    EXPECT_DOUBLE_EQ(read->place()->location()->latitude(), 59.91);
    EXPECT_DOUBLE_EQ(read->place()->location()->longitude(), 10.75);
    EXPECT_EQ(readTagsWithExiftool(saved).value("Subject").toArray(), QJsonArray({ "Alice", "Bob" }));
    EXPECT_EQ(readTiffPages(saved).size(), 2u);
}

TEST_F(MultiPageTiffWriterTest, RenameByDateUsesTheCalendarYearInANewDocumentsFolder)
{
    const QString folder = home.path() + "/Documents/Pelmora";
    // The folder must be missing at first, or the save would not prove that the writer creates it.
    ASSERT_FALSE(QFileInfo::exists(folder));
    auto writer = MultiPageTiffWriter::make(
        pair(), metadata(), metadata()->date(), SaveLocation::documents, writeTagsWithExiftool);
    // 30 December 2024 falls in ISO week 1 of 2025, so a formatter using the week-based year would
    // give 2025 here.
    EXPECT_EQ(writer->formattedDateString(), QStringLiteral("(2024-12-30)"));
    ASSERT_TRUE(writer->write());
    const QStringList files = filesIn(folder);
    ASSERT_EQ(files.size(), 1);
    // With a date the front's own name drops out. Unlike the single photo's name, this one has a
    // space before and after the digits.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\(2024-12-30\\) \\d{3} MultiPage\\.tif$")).match(files[0]).hasMatch())
        << files[0].toStdString();
}

TEST_F(MultiPageTiffWriterTest, AFolderOrABrokenLinkUnderTheNameIsPassedOver)
{
    const QString desktop = home.path() + "/Desktop";
    // Creates the desktop and, inside it, a folder that holds the first name the writer would
    // choose.
    QDir(home.path()).mkpath("Desktop/front MultiPage.tif");
    ASSERT_TRUE(QFile::link(desktop + "/moved away.tif", desktop + "/front MultiPage-2.tif"));
    auto writer
        = MultiPageTiffWriter::make(pair(), metadata(), std::nullopt, SaveLocation::desktop, writeTagsWithExiftool);
    ASSERT_TRUE(writer->write());
    // The folder holds the plain name and the broken link holds "-2", so the first free number is
    // 3.
    EXPECT_EQ(writer->writtenUrl(), urlOf(desktop + "/front MultiPage-3.tif"));
    EXPECT_EQ(readTiffPages(desktop + "/front MultiPage-3.tif").size(), 2u);
    EXPECT_TRUE(QFileInfo(desktop + "/front MultiPage.tif").isDir());
    EXPECT_TRUE(QFileInfo(desktop + "/front MultiPage-2.tif").isSymLink());
    // Writing through the link would have created its target, so the target must still be missing.
    EXPECT_FALSE(QFileInfo::exists(desktop + "/moved away.tif"));
}

TEST_F(MultiPageTiffWriterTest, AFrontWithALongNameIsSavedUnderAShortenedOne)
{
    const QString desktop = home.path() + "/Desktop";
    // 2 + 3 * 80 bytes of UTF-8 and the extension: 246 bytes, within the limit only by itself.
    const QString longName = QStringLiteral("ab") + QString(80, QChar(0x4E2D));
    ASSERT_TRUE(QFile::copy(home.path() + "/front.tif", home.path() + "/" + longName + ".tif"));
    const std::vector<QUrl> images { urlOf(home.path() + "/" + longName + ".tif"), urlOf(home.path() + "/back.tif") };
    // The second round must fit the number that avoids the first save into the shortened name as
    // well.
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        auto writer = MultiPageTiffWriter::make(images, metadata(), std::nullopt, SaveLocation::desktop);
        // The writer reports the shortening on standard output. Capture ends before the first
        // check, and the text is added to the failure messages.
        testing::internal::CaptureStdout();
        const bool written = writer->write();
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(written) << log;
        const QString name = QFileInfo(writer->writtenUrl()->toLocalFile()).fileName();
        // The limit counts encoded bytes, not characters, so the size is taken after encoding.
        EXPECT_LE(QFile::encodeName(name).size(), 255);
        EXPECT_TRUE(name.startsWith(QStringLiteral("ab") + QString(70, QChar(0x4E2D)))) << name.toStdString();
        // A cut inside a 3-byte character would leave a broken sequence; this check and the round
        // trip below show that the cut falls between characters.
        EXPECT_FALSE(name.contains(QChar::ReplacementCharacter));
        EXPECT_EQ(QString::fromUtf8(QFile::encodeName(name)), name);
        EXPECT_NE(log.find("is too long for the saved file"), std::string::npos) << log;
        EXPECT_EQ(
            readTagsWithExiftool(writer->writtenUrl()->toLocalFile()).value("City").toString(), QStringLiteral("Oslo"));
    }
    EXPECT_EQ(filesIn(desktop).size(), 2);
}

TEST_F(MultiPageTiffWriterTest, TheMetadataWinsOverTheFrontsOwnTags)
{
    QImage photo(30, 20, QImage::Format_RGB32);
    photo.fill(Qt::darkMagenta);
    const QString front = home.path() + "/camera.jpg";
    ASSERT_TRUE(photo.save(front, "JPG"));
    // The front gets two kinds of tags: some that Metadata does not cover, such as the maker and
    // the creator, and some that it does, such as date, city, caption and keywords. The charset
    // option stores the IPTC text as Latin-1, one byte for each accented letter.
    ASSERT_TRUE(runExiftool({ "-q", "-m", "-overwrite_original", "-Make=CameraCo", "-XMP-dc:Creator=Ann",
        "-DateTimeOriginal=1987:06:05 04:03:02", "-IPTC:City=Paris", "-XMP-photoshop:City=Paris",
        "-IPTC:Caption-Abstract=Old caption", "-XMP-dc:Description=Old caption", "-EXIF:UserComment=Old comment",
        "-IPTC:Keywords=Old friend", "-IPTC:Country-PrimaryLocationCode=FR", "-charset", "iptc=Latin",
        "-IPTC:By-line=Zoë Müller", front }));
    // Description and place are left unset, which must clear the front's old values and not let
    // them through.
    const MetadataRef edited
        = Metadata().with({ .date = QDateTime(QDate(2024, 12, 30), QTime(16, 0)), .people = QStringList { "Alice" } });
    auto writer = MultiPageTiffWriter::make(
        { urlOf(front), urlOf(home.path() + "/back.tif") }, edited, std::nullopt, SaveLocation::desktop);
    ASSERT_TRUE(writer->write());
    const QString saved = writer->writtenUrl()->toLocalFile();

    const QJsonObject tags = readTagsWithExiftool(saved);
    EXPECT_EQ(tags.value("Make").toString(), "CameraCo");
    EXPECT_EQ(tags.value("Creator").toString(), "Ann");
    EXPECT_EQ(tags.value("DateTimeOriginal").toString(), "2024:12:30 16:00:00");
    // exiftool's JSON gives a single keyword as a plain string, not an array. It also shows that
    // "Old friend" was replaced, not added to.
    EXPECT_EQ(tags.value("Keywords").toString(), "Alice");
    // The front's 8-bit IPTC text is recoded with the rest, so readers decode it as before.
    EXPECT_EQ(tags.value("By-line").toString(), QStringLiteral("Zoë Müller"));
    // A second program reads the byline, since one reader alone might guess the encoding right.
    // The options print just the value of this one key.
    QProcess exiv2;
    exiv2.start("exiv2", { "-q", "-Pv", "-K", "Iptc.Application2.Byline", saved });
    ASSERT_TRUE(exiv2.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(exiv2.readAllStandardOutput()), QStringLiteral("Zoë Müller\n"));
    // These were set on the front above, but the edited metadata has no value for them, so they
    // must be gone from the saved file.
    for (const char* gone :
        { "City", "Caption-Abstract", "Description", "UserComment", "Country-PrimaryLocationCode" }) {
        EXPECT_FALSE(tags.contains(gone)) << gone;
    }
    const std::optional<std::map<QString, ETag>> read
        = TestExif::shared().readTagsForKeys(TestExif::imageMetadataKeys(), saved);
    ASSERT_TRUE(read);
    const MetadataRef back = Metadata::fromTags(*read);
    EXPECT_EQ(back->date(), edited->date());
    EXPECT_EQ(back->describe(), std::nullopt);
    EXPECT_EQ(back->people(), QStringList({ "Alice" }));
    EXPECT_EQ(back->place(), nullptr);
}

TEST_F(MultiPageTiffWriterTest, AFrontWhoseNameIsNotUtf8IsReadAndSaved)
{
    // An old camera card's Latin-1 name: made under a plain name, then given the raw bytes.
    const QByteArray folder = QFile::encodeName(home.path());
    // Joined as bytes because the lone 0xE9 is not valid UTF-8 and ordinary text could not carry
    // it.
    const QByteArray raw = folder + "/Jos\xe9 front.tif";
    // The tag is written before the rename, while the path can still be passed as normal text.
    ASSERT_TRUE(runExiftool({ "-q", "-overwrite_original", "-City=Lisboa", home.path() + "/front.tif" }));
    ASSERT_EQ(::rename(QFile::encodeName(home.path() + "/front.tif").constData(), raw.constData()), 0);
    const QUrl front = QUrl::fromEncoded("file://" + raw.toPercentEncoding("/"));

    const std::optional<std::map<QString, ETag>> read
        = TestExif::shared().readTagsForKeys(TestExif::imageMetadataKeys(), FileManager::localPath(front));
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->count(QStringLiteral("City")));
    // Shows that the file is really opened under its raw name; a lossy path would find nothing.
    EXPECT_EQ(read->at(QStringLiteral("City")).stringValue(), QStringLiteral("Lisboa"));

    auto writer = MultiPageTiffWriter::make(
        { front, urlOf(home.path() + "/back.tif") }, metadata(), std::nullopt, SaveLocation::desktop);
    testing::internal::CaptureStdout();
    const bool written = writer->write();
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(written) << log;
    const QString saved = writer->writtenUrl()->toLocalFile();
    // The saved name is valid text: the undecodable byte becomes U+FFFD instead of being carried
    // over.
    EXPECT_EQ(QFileInfo(saved).fileName(), QStringLiteral("Jos\uFFFD front MultiPage.tif"));
    const std::vector<TiffPage> pages = readTiffPages(saved);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].width, 64u);
    EXPECT_FALSE(pages[0].pixels.empty());
    // The front's own "Lisboa" gives way to the city in the metadata.
    EXPECT_EQ(readTagsWithExiftool(saved).value("City").toString(), QStringLiteral("Oslo"));
}

TEST_F(MultiPageTiffWriterTest, AFailedTagWriteLeavesNothingBehind)
{
    const QString desktop = home.path() + "/Desktop";
    // The tagger always fails, so the save must be given up as a whole: no written URL and no file
    // on the desktop, hidden ones included.
    auto writer = MultiPageTiffWriter::make(pair(), metadata(), std::nullopt, SaveLocation::desktop,
        [](const std::vector<TagText>&, const QString&) { return false; });
    EXPECT_FALSE(writer->write());
    EXPECT_EQ(writer->writtenUrl(), std::nullopt);
    EXPECT_TRUE(filesIn(desktop).isEmpty());

    // Missing metadata yields no writer at all, whereas an empty image list yields one without a
    // destination that refuses to write.
    EXPECT_EQ(MultiPageTiffWriter::make(pair(), nullptr, std::nullopt, SaveLocation::desktop), nullptr);
    auto empty = MultiPageTiffWriter::make({}, metadata(), std::nullopt, SaveLocation::desktop, writeTagsWithExiftool);
    EXPECT_EQ(empty->destinationUrl(), std::nullopt);
    EXPECT_FALSE(empty->write());
}

}

// Whatever reached the metadata, no tag is written with a control character: a NUL inside a value
// made two readers disagree ("Rome" against "Ro"). The description keeps its line breaks.
TEST_F(MultiPageTiffWriterTest, NoTagIsWrittenWithAControlCharacter)
{
    // A NUL in the middle and an escape character at the end; with both removed the text is
    // "Rome".
    const QString rome = QStringLiteral("Ro") + QChar(0) + QStringLiteral("me") + QChar(0x1b);
    // In the description "\r\n" becomes a single "\n" and the bell character vanishes, giving
    // "Rome\nline two". The DEL inside the second name goes too, leaving "Alice".
    const MetadataRef edited = Metadata().with({ .date = QDateTime(QDate(2024, 12, 30), QTime(16, 0)),
        .describe = rome + QStringLiteral("\r\nline") + QChar(7) + QStringLiteral(" two"),
        .people = QStringList { rome, "Al\x7fice" },
        .place = Metadata::makeTarnvel(rome, rome, rome, rome, QStringLiteral("IT"), nullptr) });
    auto writer = MultiPageTiffWriter::make(pair(), edited, std::nullopt, SaveLocation::desktop);
    ASSERT_TRUE(writer->write());
    const QString saved = writer->writtenUrl()->toLocalFile();

    const QJsonObject tags = readTagsWithExiftool(saved);
    QProcess exiv2;
    exiv2.start("exiv2", { "-q", "-PEIXkv", saved });
    ASSERT_TRUE(exiv2.waitForFinished(60000));
    // Maps each key to a list, because exiv2 prints repeated IPTC keywords as separate lines under
    // one key.
    std::map<QString, QStringList> exiv2Values;
    for (const QString& line : QString::fromUtf8(exiv2.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        // The key ends at the first space and the rest is the value. The description's second line
        // is split as well, into the key "line" with the value "two", which no case looks up.
        const int space = line.indexOf(' ');
        exiv2Values[line.left(space)] << line.mid(space).trimmed();
    }
    // Both readers are checked for each tag, as they differ in form: exiv2 shows IPTC keywords as
    // two values, the XMP subject as one joined with a comma, and the XMP description with its
    // language in front.
    const struct {
        const char* exiftoolName;
        const char* exiv2Key;
        QJsonValue exiftoolValue;
        QStringList exiv2Value;
    } cases[] = {
        { "Caption-Abstract", "Iptc.Application2.Caption", "Rome\nline two", { "Rome" } },
        { "ImageDescription", "Exif.Image.ImageDescription", "Rome\nline two", { "Rome" } },
        { "Description", "Xmp.dc.description", "Rome\nline two", { "lang=\"x-default\" Rome" } },
        { "Keywords", "Iptc.Application2.Keywords", QJsonArray { "Rome", "Alice" }, { "Rome", "Alice" } },
        { "Subject", "Xmp.dc.subject", QJsonArray { "Rome", "Alice" }, { "Rome, Alice" } },
        { "Sub-location", "Iptc.Application2.SubLocation", "Rome", { "Rome" } },
        { "Location", "Xmp.iptc.Location", "Rome", { "Rome" } },
        { "City", "Iptc.Application2.City", "Rome", { "Rome" } },
        { "Province-State", "Iptc.Application2.ProvinceState", "Rome", { "Rome" } },
        { "State", "Xmp.photoshop.State", "Rome", { "Rome" } },
        { "Country-PrimaryLocationName", "Iptc.Application2.CountryName", "Rome", { "Rome" } },
        { "Country", "Xmp.photoshop.Country", "Rome", { "Rome" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exiftoolName);
        // A tag missing from the JSON yields an undefined value, which equals none of the expected
        // ones, so an absent tag fails as well.
        EXPECT_EQ(tags.value(c.exiftoolName), c.exiftoolValue);
        // exiv2 prints one line per value: a line break ends what it shows of the description.
        EXPECT_EQ(exiv2Values[c.exiv2Key], c.exiv2Value);
    }
}
