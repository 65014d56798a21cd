/*
 * Runs TestExif against real exiftool co-processes, or scripts in their place, on images in a
 * temporary folder. Results are read back through the service itself and, where the encoding or
 * the stored form matters, through Exiv2 as an independent reader. Other tests kill, stop, starve
 * or silence the co-processes and then check the return values, the log and the list of child
 * processes. Each service is a local of its test, so it is gone when the fixture's TearDown
 * expects no child process to be left.
 */
#include "ExifTestSupport.h"

#include "metadata/Metadata.h"
#include "metadata/TestExif.h"
#include "metadata/TiffPages.h"

#include "CapturedOutput.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>

#include <zlib.h>

namespace {

// Co-processes are recognised by the -stay_open argument on their command line, which also holds
// for scripts started in place of exiftool; the watchdogs do not count.
std::vector<ChildProcessInfo> coProcesses()
{
    std::vector<ChildProcessInfo> found;
    for (const ChildProcessInfo& child : childProcesses()) {
        if (child.command.contains(QStringLiteral("-stay_open"))) {
            found.push_back(child);
        }
    }
    return found;
}

void killCoProcesses()
{
    for (const ChildProcessInfo& child : coProcesses()) {
        kill(child.pid, SIGKILL);
        // SIGKILL takes effect asynchronously, so waiting here makes sure the next service call
        // meets a dead co-process and not one that could still answer.
        ASSERT_TRUE(waitUntilDead(child.pid));
    }
}

// Four live children: two co-processes and their two watchdogs, no zombies. Session 2 may
// still be starting when session 1 has answered (a child forked but not yet running exiftool
// is no co-process yet), so this waits for both on a busy machine.
void expectTwoSessions()
{
    std::vector<ChildProcessInfo> children = childProcesses();
    // Polls every 10 ms for at most about 30 seconds. Both counts are needed, since four children
    // may exist before two of them run exiftool.
    for (int waited = 0; (children.size() < 4 || coProcesses().size() < 2) && waited < 30000; waited += 10) {
        QThread::msleep(10);
        children = childProcesses();
    }
    EXPECT_EQ(children.size(), 4u);
    EXPECT_EQ(coProcesses().size(), 2u);
    for (const ChildProcessInfo& child : children) {
        EXPECT_NE(child.state, 'Z') << child.command.toStdString();
    }
}

// Maps each file name to its bytes, hidden files included, so comparing two snapshots reveals
// changed, renamed, added and left-over files. Subfolders are not covered.
std::map<QString, QByteArray> folderContents(const QString& path)
{
    std::map<QString, QByteArray> contents;
    for (const QString& name : QDir(path).entryList(QDir::Files | QDir::Hidden)) {
        contents[name] = fileBytes(QDir(path).filePath(name));
    }
    return contents;
}

// Builds one PNG chunk: big-endian length, type, data, checksum. The length counts the data alone,
// while the CRC covers type and data; 5 bytes of data give a length field of 5 and a chunk of 17
// bytes.
QByteArray pngChunk(const char* type, const QByteArray& data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian(static_cast<quint32>(data.size()), chunk.data());
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    const uLong sum = crc32(0, reinterpret_cast<const Bytef*>(body.constData()), static_cast<uInt>(body.size()));
    qToBigEndian(static_cast<quint32>(sum), crc.data());
    return chunk + body + crc;
}

// A small PNG whose compressed XMP packet inflates to more than `inflated` bytes: a description
// of that many letters, packed a thousand to one.
bool writePngWithInflatingXmp(const QString& path, qint64 inflated)
{
    QImage image(8, 8, QImage::Format_RGB888);
    image.fill(Qt::darkCyan);
    if (!image.save(path, "PNG")) {
        return false;
    }
    z_stream stream {};
    // Window bits of 15 select the zlib format that PNG requires for compressed text. Z_RLE only
    // looks for repeats of the previous byte, which is enough for one long run of a letter.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15, 9, Z_RLE) != Z_OK) {
        return false;
    }
    QByteArray packed;
    const auto pack = [&](const QByteArray& text, int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.constData()));
        stream.avail_in = static_cast<uInt>(text.size());
        // A full output buffer means deflate may hold more, so the loop runs until space is left
        // over. By then it has taken all the input, which lets callers pass a temporary text.
        do {
            char out[1 << 16];
            stream.next_out = reinterpret_cast<Bytef*>(out);
            stream.avail_out = sizeof out;
            deflate(&stream, flush);
            packed.append(out, static_cast<int>(sizeof out - stream.avail_out));
        } while (stream.avail_out == 0);
    };
    pack("<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
         "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
         "xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:description><rdf:Alt><rdf:li xml:lang='x-default'>",
        Z_NO_FLUSH);
    const QByteArray letters(1 << 20, 'a');
    // Feeding the same 1 MiB block again and again keeps the inflated text out of this process's
    // memory. The size is rounded up to whole blocks: 1536 MiB takes 1536 rounds.
    for (qint64 written = 0; written < inflated; written += letters.size()) {
        pack(letters, Z_NO_FLUSH);
    }
    // Z_FINISH writes the end of the zlib stream and its checksum, so this has to be the last
    // piece packed.
    pack("</rdf:li></rdf:Alt></dc:description></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>", Z_FINISH);
    deflateEnd(&stream);
    QByteArray bytes = fileBytes(path);
    // The 22 bytes are the 17-letter keyword, its terminator, the compression flag 1, method 0,
    // and the terminators of an empty language tag and an empty translated keyword. The explicit
    // length is needed because of the embedded null bytes.
    const QByteArray chunk = pngChunk("iTXt", QByteArray("XML:com.adobe.xmp\0\1\0\0\0", 22) + packed);
    // Skips the 8-byte signature and the IHDR chunk, which has 8 bytes of length and type, 13 of
    // data and 4 of CRC. The new chunk thus starts at byte 33, since IHDR must remain the first
    // chunk.
    bytes.insert(8 + 8 + 13 + 4, chunk);
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Gives every test a fresh folder with one JPEG. TearDown runs after the test body, when its local
// services are destroyed, and before the folder is removed with the fixture.
class TagService : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        jpeg = folder.filePath(QStringLiteral("front.jpg"));
        ASSERT_TRUE(makeImage(jpeg, "JPG"));
    }
    void TearDown() override { expectNoChildProcesses(); }

    QTemporaryDir folder;
    QString jpeg;
};

TEST_F(TagService, writesTagsIntoAJpegAndATiffAndReadsThemBack)
{
    TestExif service;
    const QString tiff = folder.filePath(QStringLiteral("pair.tif"));
    ASSERT_TRUE(makeImage(tiff, "TIFF"));
    for (const QString& file : { jpeg, tiff }) {
        SCOPED_TRACE(file.toStdString());
        // The values cover what a line-based argument protocol could damage: a line break, an
        // ampersand, an apostrophe, a comma and a non-ASCII letter, besides a number.
        const QList<ETag> tags {
            ETag::tagUsingName(QStringLiteral("ImageDescription"), QStringLiteral("Grandma's 80th\nbirthday & party")),
            ETag::tagUsingName(QStringLiteral("Keywords"), QStringLiteral("Anna, Ben")),
            ETag::tagUsingName(QStringLiteral("DateTimeOriginal"), QStringLiteral("2001:02:03 04:05:06")),
            ETag::tagUsingName(QStringLiteral("GPSLatitude"), 51.25),
            ETag::tagUsingName(QStringLiteral("GPSLatitudeRef"), QStringLiteral("N")),
            ETag::tagUsingName(QStringLiteral("City"), QStringLiteral("Köln")),
        };
        ASSERT_TRUE(service.writeTags(tags, file));

        auto read = service.readTagsForKeys(TestExif::imageMetadataKeys(), file);
        ASSERT_TRUE(read);
        // Names have to come back just as they were asked for, and nothing that was not asked for
        // may appear in the map.
        for (const auto& [name, tag] : *read) {
            EXPECT_TRUE(TestExif::imageMetadataKeys().contains(name)) << name.toStdString();
            EXPECT_EQ(tag.name(), name);
        }
        EXPECT_EQ(read->at(QStringLiteral("ImageDescription")).stringValue(),
            QStringLiteral("Grandma's 80th\nbirthday & party"));
        EXPECT_EQ(read->at(QStringLiteral("Keywords")).stringValue(), QStringLiteral("Anna, Ben"));
        EXPECT_EQ(read->at(QStringLiteral("DateTimeOriginal")).stringValue(), QStringLiteral("2001:02:03 04:05:06"));
        EXPECT_EQ(read->at(QStringLiteral("GPSLatitude")).numericValue(), 51.25);
        EXPECT_EQ(read->at(QStringLiteral("GPSLatitudeRef")).stringValue(), QStringLiteral("N"));
        EXPECT_EQ(read->at(QStringLiteral("City")).stringValue(), QStringLiteral("Köln"));
        // A tag the file does not hold is absent from the map, not present with an empty value, so
        // callers must check before using at().
        EXPECT_EQ(read->count(QStringLiteral("UserComment")), 0u);

        // An empty optional and a null string both stand for deletion. The later check on Keywords
        // shows that tags not named in the list are left alone.
        const QList<ETag> deletions {
            ETag::tagUsingName(QStringLiteral("ImageDescription"), std::optional<QString>()),
            ETag::tagUsingName(QStringLiteral("City"), QString()),
        };
        ASSERT_TRUE(service.writeTags(deletions, file));
        read = service.readTagsForKeys(TestExif::imageMetadataKeys(), file);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->count(QStringLiteral("ImageDescription")), 0u);
        EXPECT_EQ(read->count(QStringLiteral("City")), 0u);
        EXPECT_EQ(read->count(QStringLiteral("Keywords")), 1u);
    }
}

TEST_F(TagService, passesOnWhatExiftoolCannotDo)
{
    TestExif service;
    const QString missing = folder.filePath(QStringLiteral("missing.jpg"));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(service.writeTags({ ETag::tagUsingName(QStringLiteral("City"), QStringLiteral("Bonn")) }, missing));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Exiftool: failed to write metadata: Error: File not found"), std::string::npos) << log;

    const auto read = service.readTagsForKeys(TestExif::imageMetadataKeys(), missing);
    // A file that cannot be read gives an empty map. No value at all is the answer when the
    // request itself could not be served, as after a killed co-process or for a refused path.
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->empty());

    const QByteArray before = fileBytes(jpeg);
    // Writing an empty list counts as success and must leave the file's bytes untouched.
    EXPECT_TRUE(service.writeTags({}, jpeg));
    EXPECT_EQ(fileBytes(jpeg), before);
}

TEST_F(TagService, writesTextOfEveryScriptThatASecondReaderDecodes)
{
    TestExif service;
    const QString tiff = folder.filePath(QStringLiteral("pair.tif"));
    ASSERT_TRUE(makeImage(tiff, "TIFF"));
    const QStringList texts {
        QStringLiteral("Zoë Müller"),
        QStringLiteral("張偉和李娜"),
        QStringLiteral("山田花子"),
        QStringLiteral("김민준"),
        QStringLiteral("Ελένη Παπαδοπούλου"),
        QStringLiteral("Birthday 🎂 party"),
    };
    for (const QString& file : { jpeg, tiff }) {
        // All texts go into the same file one after the other, so the single-element lists below
        // also show that a new value replaces the old one and that keywords do not pile up.
        for (const QString& text : texts) {
            SCOPED_TRACE((file + QStringLiteral(": ") + text).toStdString());
            testing::internal::CaptureStdout();
            const bool written = service.writeTags({ ETag::tagUsingName(QStringLiteral("Caption-Abstract"), text),
                                                       ETag::tagUsingName(QStringLiteral("City"), text),
                                                       ETag::tagUsingName(QStringLiteral("Keywords"), text) },
                file);
            const std::string log = testing::internal::GetCapturedStdout();
            ASSERT_TRUE(written) << log;
            // Exiv2 decodes the IPTC bytes on its own. Reading back with exiftool alone could not
            // show an encoding mistake that it makes in both directions.
            EXPECT_EQ(iptcValuesWithExiv2(file, QStringLiteral("Iptc.Application2.Caption")), QStringList { text });
            EXPECT_EQ(iptcValuesWithExiv2(file, QStringLiteral("Iptc.Application2.City")), QStringList { text });
            EXPECT_EQ(iptcValuesWithExiv2(file, QStringLiteral("Iptc.Application2.Keywords")), QStringList { text });
            const auto read = service.readTagsForKeys({ QStringLiteral("City"), QStringLiteral("Keywords") }, file);
            ASSERT_TRUE(read);
            EXPECT_EQ(read->at(QStringLiteral("City")).stringValue(), text);
            EXPECT_EQ(read->at(QStringLiteral("Keywords")).stringValue(), text);
        }
    }
}

TEST_F(TagService, warningsAreLoggedButOnlyErrorsFail)
{
    struct Answer {
        const char* output;
        const char* errors;
        bool succeeded;
    };
    // An "Error:" line decides against success even if a file was updated and a warning comes
    // first. An unchanged file is still a success, whereas no output at all is a failure.
    const Answer answers[] = {
        { "    1 image files updated\n", "", true },
        { "    1 image files updated\n", "Warning: Some character(s) could not be encoded in Latin - a.jpg", true },
        { "    1 image files updated\n", "Use of uninitialized value $result in numeric eq (==) at exiftool line 4417.",
            true },
        { "    0 image files updated\n    1 image files unchanged\n", "", true },
        { "    0 image files updated\n    1 files weren't updated due to errors\n", "Error: File not found - a.jpg",
            false },
        { "    1 image files updated\n", "Warning: minor\nError: Not a valid JPG - a.jpg", false },
        { "", "", false },
    };
    for (const Answer& answer : answers) {
        SCOPED_TRACE(std::string(answer.output) + "|" + answer.errors);
        EXPECT_EQ(TestExif::writeSucceeded(QString::fromUtf8(answer.output), QString::fromUtf8(answer.errors)),
            answer.succeeded);
    }
}

TEST_F(TagService, listItemsAndBlanksReachTheFileExactly)
{
    TestExif service;
    // Two of the names contain a comma, so a list that was joined and split again on its way to
    // the file would come out with five items, not three.
    const QStringList people { QStringLiteral("Miller, Rose"), QStringLiteral("Reyes Jr., Carmen"),
        QStringLiteral("Bo") };
    // Blanks are kept as they are; a tab, a control character, is written as a space.
    const QString typed = QStringLiteral(" leading and trailing blank\t ");
    const QString description = QStringLiteral(" leading and trailing blank  ");
    const MetadataRef metadata = Metadata().with({ .describe = typed, .people = people });
    ASSERT_TRUE(service.writeTags(metadata->tagsForWriting(), jpeg));

    EXPECT_EQ(iptcValuesWithExiv2(jpeg, QStringLiteral("Iptc.Application2.Keywords")), people);
    EXPECT_EQ(iptcValuesWithExiv2(jpeg, QStringLiteral("Iptc.Application2.Caption")), QStringList { description });
    const std::optional<QString> subject = runExiv2(
        { QStringLiteral("-q"), QStringLiteral("-Pv"), QStringLiteral("-K"), QStringLiteral("Xmp.dc.subject"), jpeg });
    ASSERT_TRUE(subject);
    EXPECT_EQ(subject->trimmed(), people.join(QStringLiteral(", ")));
    const std::optional<QString> items = runExiv2({ QStringLiteral("-q"), QStringLiteral("-pX"), jpeg });
    ASSERT_TRUE(items);
    // The joined output above looks the same whether "Miller, Rose" is one item or two. Only the
    // separate rdf:li elements in the raw XMP prove that the items were kept apart.
    for (const QString& person : people) {
        EXPECT_TRUE(items->contains(QStringLiteral("<rdf:li>") + person + QStringLiteral("</rdf:li>")))
            << items->toStdString();
    }
    const auto read = service.readTagsForKeys({ QStringLiteral("ImageDescription") }, jpeg);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->at(QStringLiteral("ImageDescription")).stringValue(), description);
}

TEST_F(TagService, aStoppedAndContinuedCoProcessStillWrites)
{
    TestExif service;
    ASSERT_TRUE(service.writeTags({ ETag::tagUsingName(QStringLiteral("City"), QStringLiteral("Bonn")) }, jpeg));
    expectTwoSessions();
    // Looks the state up afresh on each call and returns '?' for a process that is gone, so the
    // waiting loops below never mistake a dead child for a stopped or sleeping one.
    const auto stateOf = [](pid_t pid) {
        for (const ChildProcessInfo& child : childProcesses()) {
            if (child.pid == pid) {
                return child.state;
            }
        }
        return '?';
    };
    for (const ChildProcessInfo& child : coProcesses()) {
        ASSERT_EQ(kill(child.pid, SIGSTOP), 0);
        // The stop signal is delivered asynchronously. Continuing before state 'T' is seen could
        // mean the process never really stopped, and the test would prove nothing.
        for (int waited = 0; stateOf(child.pid) != 'T' && waited < 5000; waited += 5) {
            QThread::msleep(5);
        }
        ASSERT_EQ(stateOf(child.pid), 'T');
        ASSERT_EQ(kill(child.pid, SIGCONT), 0);
        // Back in its idle read, after whatever it printed on waking.
        for (int waited = 0; stateOf(child.pid) != 'S' && waited < 5000; waited += 5) {
            QThread::msleep(5);
        }
    }
    testing::internal::CaptureStdout();
    const bool written
        = service.writeTags({ ETag::tagUsingName(QStringLiteral("City"), QStringLiteral("Köln")) }, jpeg);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(written) << log;
    const auto read = service.readTagsForKeys({ QStringLiteral("City") }, jpeg);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->at(QStringLiteral("City")).stringValue(), QStringLiteral("Köln"));
}

TEST_F(TagService, keepsTheLastListedOfATagInSeveralGroups)
{
    // A separate exiftool run puts different dates into the EXIF and XMP groups of one file, which
    // a write by plain tag name would not do.
    ASSERT_EQ(QProcess::execute(QStringLiteral("exiftool"),
                  { QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                      QStringLiteral("-EXIF:DateTimeOriginal=2001:01:01 00:00:00"),
                      QStringLiteral("-XMP-exif:DateTimeOriginal=2002:02:02 00:00:00"), jpeg }),
        0);
    TestExif service;
    const auto read = service.readTagsForKeys({ QStringLiteral("DateTimeOriginal") }, jpeg);
    ASSERT_TRUE(read);
    // Both groups share the name DateTimeOriginal, so they collapse into one map entry, and the
    // XMP value of 2002 wins over the EXIF value of 2001.
    ASSERT_EQ(read->size(), 1u);
    EXPECT_EQ(read->at(QStringLiteral("DateTimeOriginal")).stringValue(), QStringLiteral("2002:02:02 00:00:00"));
}

TEST_F(TagService, restartsAfterAKilledCoProcessWithoutLeavingProcessesBehind)
{
    TestExif service;
    service.createTool();
    ASSERT_TRUE(service.readTagsForKeys(TestExif::imageMetadataKeys(), jpeg));
    expectTwoSessions();

    killCoProcesses();
    // The read that meets the dead co-process fails and is not repeated for the caller. The write
    // and the read after it must succeed without any explicit restart.
    EXPECT_FALSE(service.readTagsForKeys(TestExif::imageMetadataKeys(), jpeg));
    EXPECT_TRUE(service.writeTags({ ETag::tagUsingName(QStringLiteral("City"), QStringLiteral("Bonn")) }, jpeg));
    const auto read = service.readTagsForKeys(TestExif::imageMetadataKeys(), jpeg);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->at(QStringLiteral("City")).stringValue(), QStringLiteral("Bonn"));
    // Exactly four live children also means that the killed pair and its watchdogs were reaped and
    // not left as zombies.
    expectTwoSessions();
}

TEST_F(TagService, aReadBeyondTheMemoryLimitEndsTheCoProcessAndThePairStillSavesWithTheUsersTags)
{
    const QString png = folder.filePath(QStringLiteral("front.png"));
    // The packet inflates to 1536 MiB, half as much again as the 1024 MB limit named in the log,
    // yet it packs into roughly 1.5 MiB, below the 4 MiB allowed for the file.
    ASSERT_TRUE(writePngWithInflatingXmp(png, qint64(1536) << 20));
    EXPECT_LT(QFileInfo(png).size(), 4 << 20) << "the fixture stays small on the disk";
    TestExif service;
    std::optional<std::map<QString, ETag>> read;
    const std::string log = capturedOutput([&] { read = service.readTagsForKeys(TestExif::imageMetadataKeys(), png); });
    // Both outcomes are accepted, no value or an empty map; what counts is that no tags come back
    // and that the log gives the reason.
    EXPECT_TRUE(!read || read->empty());
    EXPECT_NE(log.find("exiftool ended while reading " + png.toStdString()), std::string::npos) << log;
    EXPECT_NE(log.find("memory limit of 1024 MB"), std::string::npos) << log;

    // The sessions start again, and the pair is saved with the user's own tags.
    ASSERT_TRUE(service.readTagsForKeys(TestExif::imageMetadataKeys(), jpeg));
    const QString pair = folder.filePath(QStringLiteral("pair.tif"));
    QString error;
    // Handed to saveMultiPageTiff as the step that tags the file whose path it receives. It goes
    // through the same service, so it depends on the sessions having recovered from the aborted
    // read.
    const auto tagged = [&service](const QString& path) {
        return service.writeTags(
            { ETag::tagUsingName(QStringLiteral("City"), QStringLiteral("Bonn")),
                ETag::tagUsingName(QStringLiteral("Description"), QStringLiteral("At the Rhine")) },
            path);
    };
    ASSERT_TRUE(saveMultiPageTiff({ png, jpeg }, pair, tagged, &error)) << error.toStdString();
    const auto saved = service.readTagsForKeys(TestExif::imageMetadataKeys(), pair);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->at(QStringLiteral("City")).stringValue(), QStringLiteral("Bonn"));
    const std::optional<QString> description = runExiv2({ QStringLiteral("-q"), QStringLiteral("-Pv"),
        QStringLiteral("-K"), QStringLiteral("Xmp.dc.description"), pair });
    ASSERT_TRUE(description);
    EXPECT_TRUE(description->contains(QStringLiteral("At the Rhine"))) << description->toStdString();
    // Deflate cannot pack the letters into less than about 1.5 MiB, so a pair under 1 MiB cannot
    // contain them.
    EXPECT_LT(QFileInfo(pair).size(), 1 << 20) << "the packed letters are not carried into the pair";
}

TEST_F(TagService, callsDuringARestartShareOneNewPairOfSessions)
{
    TestExif service;
    ASSERT_TRUE(service.readTagsForKeys(TestExif::imageMetadataKeys(), jpeg));
    ASSERT_TRUE(service.writeTags({ ETag::tagUsingName(QStringLiteral("City"), QStringLiteral("Bonn")) }, jpeg));
    killCoProcesses();

    std::atomic<int> succeeded = 0;
    auto readUntilItWorks = [&] {
        // The first calls after the kill may fail while the sessions restart, so each thread gets
        // up to 20 attempts. Requiring City keeps an empty map from counting as a success.
        for (int attempt = 0; attempt < 20; ++attempt) {
            const auto read = service.readTagsForKeys(TestExif::imageMetadataKeys(), jpeg);
            if (read && read->count(QStringLiteral("City")) == 1) {
                ++succeeded;
                return;
            }
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i) {
        threads.emplace_back(readUntilItWorks);
    }
    readUntilItWorks();
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Six threads and this one make seven. The session check that follows would find more than
    // four children if callers had each started a pair of their own.
    EXPECT_EQ(succeeded.load(), 7);
    expectTwoSessions();
}

TEST_F(TagService, refusesPathsWithLineBreaksAndChangesNoFile)
{
    const QString oddName = folder.filePath(QStringLiteral("odd\nname.jpg"));
    ASSERT_TRUE(makeImage(oddName, "JPG"));
    // Taken before the service starts, so the comparison at the end would also show a copy.jpg, a
    // moved.jpg or a stray temporary file.
    const auto before = folderContents(folder.path());
    TestExif service;
    const QList<ETag> tags { ETag::tagUsingName(QStringLiteral("ImageDescription"), QStringLiteral("x")) };

    testing::internal::CaptureStdout();
    // In stay-open mode exiftool reads one argument per line, so the text behind the break would
    // become options of its own: here an output file, in the next call a new file name.
    EXPECT_FALSE(
        service.writeTags(tags, jpeg + QStringLiteral("\n-o\n") + folder.filePath(QStringLiteral("copy.jpg"))));
    EXPECT_FALSE(service.writeTags(
        tags, jpeg + QStringLiteral("\r\n-FileName=") + folder.filePath(QStringLiteral("moved.jpg"))));
    // This file really exists under that name; it is refused all the same, for writing as well as
    // for reading.
    EXPECT_FALSE(service.writeTags(tags, oddName));
    EXPECT_FALSE(service.readTagsForKeys(TestExif::imageMetadataKeys(), oddName));
    // Tag names end up in the same argument lines as paths, so a break inside a name must be
    // refused too.
    EXPECT_FALSE(
        service.writeTags({ ETag::tagUsingName(QStringLiteral("ImageDescription=x\n-o"), QStringLiteral("y")) }, jpeg));
    const std::string log = testing::internal::GetCapturedStdout();

    EXPECT_NE(
        log.find("Exiftool: failed to write metadata: refused a file path holding a line break"), std::string::npos);
    EXPECT_NE(log.find("Exiftool: refused to read a file path holding a line break"), std::string::npos);
    EXPECT_EQ(folderContents(folder.path()), before);
    // The refusals must not have upset the session: an ordinary read still works afterwards.
    EXPECT_TRUE(service.readTagsForKeys(TestExif::imageMetadataKeys(), jpeg));
}

TEST_F(TagService, aMissingExiftoolIsReportedOnceAndNothingWaits)
{
    TestExif service({ folder.filePath(QStringLiteral("no-such-exiftool")).toStdString() });
    QElapsedTimer timer;
    timer.start();
    testing::internal::CaptureStdout();
    service.createTool();
    EXPECT_FALSE(service.readTagsForKeys(TestExif::imageMetadataKeys(), jpeg));
    EXPECT_FALSE(service.writeTags({ ETag::tagUsingName(QStringLiteral("City"), QStringLiteral("Bonn")) }, jpeg));
    // With no executable to start there is nothing to guard, so this reports false like the read
    // and the write before it.
    EXPECT_FALSE(service.guardTool());
    const std::string log = testing::internal::GetCapturedStdout();
    // The limit shows that no call sits out a timeout for a process that never started.
    EXPECT_LT(timer.elapsed(), 3000);
    const std::string notFound = "Exiftool: exiftool not found";
    const size_t first = log.find(notFound);
    ASSERT_NE(first, std::string::npos) << log;
    // Searching on from behind the first hit proves that four calls together logged the message
    // once.
    EXPECT_EQ(log.find(notFound, first + 1), std::string::npos) << log;
}

TEST_F(TagService, endsAndRestartsAHungCoProcess)
{
    TestExif::Options options;
    // The script swallows every line and never answers, so it looks alive but hung, and only the
    // timeouts set below can end a request.
    options.executable
        = writeScript(folder.path(), QStringLiteral("mute"), "while IFS= read -r line; do :; done\n").toStdString();
    options.readTimeoutSeconds = 0.5;
    options.writeTimeoutSeconds = 0.5;
    TestExif service(options);
    service.createTool();
    expectTwoSessions();
    const std::vector<ChildProcessInfo> first = coProcesses();

    QElapsedTimer timer;
    timer.start();
    const auto read = service.readTagsForKeys(TestExif::imageMetadataKeys(), jpeg);
    ASSERT_TRUE(read);
    // A read that times out gives an empty map, unlike the read after a killed co-process, which
    // gives no value.
    EXPECT_TRUE(read->empty());
    EXPECT_FALSE(service.writeTags({ ETag::tagUsingName(QStringLiteral("City"), QStringLiteral("Bonn")) }, jpeg));
    // One read and one write at half a second each take about a second; the rest of the limit is
    // slack for ending and restarting processes on a busy machine.
    EXPECT_LT(timer.elapsed(), 5000);
    service.guardTool();
    expectTwoSessions();
    const std::vector<ChildProcessInfo> now = coProcesses();
    ASSERT_EQ(now.size(), 2u);
    // No process id of the first pair may reappear, which shows that both co-processes were
    // replaced and not just the one that timed out last. The size check above has to come first,
    // as both elements are indexed here.
    for (const ChildProcessInfo& old : first) {
        EXPECT_NE(old.pid, now[0].pid);
        EXPECT_NE(old.pid, now[1].pid);
    }
}

TEST_F(TagService, aWarmingServiceRestartsWritesAndEndsWithoutWaitingOnItself)
{
    const QString temporary = folder.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    const QByteArray oldTemporary = qgetenv("TMPDIR");
    // Set before any service exists, so temporary files that it or its children create by way of
    // TMPDIR land in a folder that can be checked for leftovers.
    qputenv("TMPDIR", QFile::encodeName(temporary));
    {
        TestExif service;
        service.createTool();
        service.prepareWriter();
        // The restart waits for the thread that may be warming session 1; the new start warms it again.
        service.restartDaemon();
        ASSERT_TRUE(service.writeTags({ ETag::tagUsingName(QStringLiteral("City"), QStringLiteral("Bonn")) }, jpeg));
        const auto read = service.readTagsForKeys(TestExif::imageMetadataKeys(), jpeg);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->at(QStringLiteral("City")).stringValue(), QStringLiteral("Bonn"));
        expectTwoSessions();
    }
    {
        TestExif endedAtOnce;
        endedAtOnce.createTool();
        // The service is destroyed right after the warm-up was requested, so its destructor has to
        // cope with a start or a warm-up still under way.
        endedAtOnce.prepareWriter();
    }
    qputenv("TMPDIR", oldTemporary);
    // Checked only after both services are destroyed, since files in use during a warm-up may
    // exist until then.
    EXPECT_TRUE(QDir(temporary).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST_F(TagService, aWarmWriteWithoutAnswerEndsTheCoProcess)
{
    TestExif::Options options;
    options.executable
        = writeScript(folder.path(), QStringLiteral("mute"), "while IFS= read -r line; do :; done\n").toStdString();
    options.writeTimeoutSeconds = 0.5;
    testing::internal::CaptureStdout();
    {
        TestExif service(options);
        service.createTool();
        service.prepareWriter();
        // Both sessions start, then the silent one that was warming is ended.
        bool sawBoth = false;
        for (int waited = 0; waited < 5000; waited += 10) {
            const size_t running = coProcesses().size();
            // A count of one is ambiguous, as it is also seen before the second session has
            // started. Only a drop from two to one shows that a co-process was ended.
            sawBoth = sawBoth || running == 2;
            if (sawBoth && running == 1) {
                break;
            }
            QThread::msleep(10);
        }
    }
    // Collected after the service has been destroyed, so messages written by its own threads up to
    // the end are included.
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Exiftool: no answer to the first write within 0.5 seconds; ending exiftool"), std::string::npos)
        << log;
}

// The writer is warmed only when asked, and a read holding session 1 then is waited for. The
// stand-in for exiftool passes its input on and notes each line; it holds back a read of
// hold.jpg until the file "go" exists.
TEST_F(TagService, aWarmUpIsAskedForAndWaitsForACallerUsingSessionOne)
{
    const QString script = folder.filePath(QStringLiteral("holding"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Each line is noted in "lines" before it is held back or passed on, so that file shows the
    // order of the requests, and a held read is visible there while it still blocks. With exec,
    // exiftool takes the place of the shell the service started.
    file.write("#!/bin/bash\n"
               "folder=$(dirname \"$0\")\n"
               "exec exiftool \"$@\" < <(while IFS= read -r line; do\n"
               "  printf '%s\\n' \"$line\" >> \"$folder/lines\"\n"
               "  case $line in *hold.jpg) while [ ! -e \"$folder/go\" ]; do sleep 0.01; done ;; esac\n"
               "  printf '%s\\n' \"$line\"\n"
               "done)\n");
    // Closing flushes the script, and Linux refuses to execute a file that is still open for
    // writing.
    file.close();
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString held = folder.filePath(QStringLiteral("hold.jpg"));
    ASSERT_TRUE(QFile::copy(jpeg, held));
    const QString lines = folder.filePath(QStringLiteral("lines"));
    TestExif::Options options;
    options.executable = script.toStdString();
    TestExif service(options);
    service.createTool();
    service.waitUntilStarted();
    EXPECT_TRUE(service.readTagsForKeys({ QStringLiteral("City") }, jpeg));
    // The sessions are up and a read has been answered, yet no warm-up file was named: starting
    // alone does not warm the writer.
    EXPECT_FALSE(fileBytes(lines).contains("warm.tif"));
    // Once this thread's read holds session 1, the warm-up is asked for and has to wait for it.
    std::thread releaser([&] {
        for (int waited = 0; waited < 20000 && !fileBytes(lines).contains("hold.jpg"); waited += 10) {
            QThread::msleep(10);
        }
        service.prepareWriter();
        // Leaves a warm-up that failed to wait enough time to get its line in while the read is
        // still held.
        QThread::msleep(300);
        QFile go(folder.filePath(QStringLiteral("go")));
        EXPECT_TRUE(go.open(QIODevice::WriteOnly));
    });
    EXPECT_TRUE(service.readTagsForKeys(TestExif::imageMetadataKeys(), held));
    releaser.join();
    service.waitUntilStarted();
    const QByteArray written = fileBytes(lines);
    EXPECT_TRUE(written.contains("warm.tif")) << written.toStdString();
    // With both names known to be present, their positions show that the warm-up reached session 1
    // only after the held read.
    EXPECT_LT(written.indexOf("hold.jpg"), written.indexOf("warm.tif")) << written.toStdString();
}

TEST_F(TagService, readsFromOtherThreadsUseTheirOwnSession)
{
    TestExif service;
    ASSERT_TRUE(service.writeTags({ ETag::tagUsingName(QStringLiteral("City"), QStringLiteral("Bonn")) }, jpeg));
    std::vector<std::thread> threads;
    std::atomic<int> matched = 0;
    for (int i = 0; i < 4; ++i) {
        // The threads use the service and the counter by reference, so they must be joined before
        // either goes out of scope.
        threads.emplace_back([&] {
            for (int k = 0; k < 5; ++k) {
                const auto read = service.readTagsForKeys({ QStringLiteral("City") }, jpeg);
                if (read && read->size() == 1
                    && read->at(QStringLiteral("City")).stringValue() == QStringLiteral("Bonn")) {
                    ++matched;
                }
            }
        });
    }
    for (int k = 0; k < 5; ++k) {
        // Overlaps with the reads of the other threads and is not included in matched. A failed
        // ASSERT here would leave the test with unjoined threads, which terminates the program.
        EXPECT_TRUE(service.readTagsForKeys({ QStringLiteral("City") }, jpeg));
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Four threads with five reads each give 20, so every one of them returned exactly the City
    // tag with its right value, and no answer was lost or mixed up.
    EXPECT_EQ(matched.load(), 20);
    expectTwoSessions();
}

}
