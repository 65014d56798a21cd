/*
 * Takes a front and a back photo through selecting, tagging and saving against the program's data
 * store, and checks both the printed commands and the file that comes out. Each step runs through
 * a helper that sends the commands, waits for the main queue and hands back the log, from which
 * the list of received commands is read. The saved file is then opened again with libtiff and
 * exiftool, so pages and tags are checked by other means than the code that wrote them. The store
 * is not owned by the fixture, so the set-up clears the pair before each test.
 */
#include "AppLogic/Intents/User.h"
#include "AppLogic/Reducers/DataStore.h"
#include "base/Paths.h"
#include "shell/Stores.h"

#include "CapturedOutput.h"
#include "MainQueueWait.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <functional>
#include <iostream>

namespace {

// One step of the user's work: `send` hands its commands to the data store; the step's log holds
// every line printed until the main queue is idle again, follow-ups included. The log is printed.
QString runStep(const QString& title, const std::function<void()>& send)
{
    const std::string output = capturedOutput([&] {
        send();
        // The wait belongs inside the capture: a save's follow-up command runs from the main
        // queue, and its lines would otherwise be lost from the log.
        drainMainQueue();
    });
    std::cout << "----- " << title.toStdString() << "\n" << output << std::flush;
    return QString::fromStdString(output);
}

// The printed forms of the commands the data reducer received, in order. Each must come right
// after the separator line, and its "got state: " line before the next command.
QStringList receivedActions(const QString& log)
{
    QStringList received;
    const QStringList lines = log.split('\n');
    // True between a command's line and its state line. A second command while it is true, or a
    // state while it is false, is reported as wrong order.
    bool stateOpen = false;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QString& line = lines[index];
        if (line.startsWith("received data action: ")) {
            EXPECT_FALSE(stateOpen) << "a command began before the last one printed its state";
            EXPECT_GT(index, 0);
            // EXPECT_GT lets the function go on after a failure, so this test keeps the look at
            // the line before from using index -1.
            if (index > 0) {
                EXPECT_EQ(lines[index - 1], "==========================");
            }
            received << line.mid(QStringLiteral("received data action: ").size());
            stateOpen = true;
        } else if (line.startsWith("got state: ")) {
            EXPECT_TRUE(stateOpen);
            stateOpen = false;
        }
    }
    EXPECT_FALSE(stateOpen) << "a command printed no state";
    return received;
}

// Returns void because the ASSERT macros need it. A failed save ends only this helper, not the
// test that called it.
void writeImage(const QString& path, int width, int height, Qt::GlobalColor colour, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, format));
}

// A file that cannot be opened gives the same empty array as a file without content.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct PageSize {
    uint32_t width = 0;
    uint32_t height = 0;
    // The defaulted comparison lets whole lists of pages be checked with one EXPECT_EQ.
    bool operator==(const PageSize&) const = default;
};

// Gives one size per page in file order. A file that cannot be opened gives an empty list, so the
// caller's comparison fails instead of the read.
std::vector<PageSize> tiffPageSizes(const QString& path)
{
    std::vector<PageSize> pages;
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tiff) {
        return pages;
    }
    // TIFFOpen has already read the first directory, so the body runs before the first advance.
    // With two pages it runs twice, and the third directory is not found.
    do {
        PageSize page;
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &page.width);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &page.height);
        pages.push_back(page);
    } while (TIFFReadDirectory(tiff));
    TIFFClose(tiff);
    return pages;
}

// The file's tags as exiftool reports them (numbers unconverted, lists as arrays).
QJsonObject exiftoolTags(const QString& path)
{
    QProcess exiftool;
    exiftool.start("exiftool",
        { "-j", "-n", "-DateTimeOriginal", "-CreateDate", "-Keywords", "-Subject", "-City", "-State", "-Country",
            "-GPSLatitude", "-GPSLongitude", "-GPSLatitudeRef", path });
    // False when the program could not be started as well as after 60 seconds. The empty object
    // then makes the tag checks fail.
    if (!exiftool.waitForFinished(60000)) {
        return {};
    }
    // With -j exiftool prints an array with one object per file; one path was given, so the first
    // object is the whole answer.
    const QJsonArray files = QJsonDocument::fromJson(exiftool.readAllStandardOutput()).array();
    return files.isEmpty() ? QJsonObject() : files.first().toObject();
}

// Looks the pair up afresh on each call, so a call after a step sees what that step left in the
// store.
const ImageEditingDataRef& pair()
{
    return dataStore().state().active()->imageEditing();
}

// Each with-call works on the result of the one before, so the last value carries date, place and
// people together. The five source marks all say that the place came from the user.
ReadableMetadataRef taggedForRome(const ReadableMetadataRef& read)
{
    const auto userPlace = std::make_shared<const PlaceSource>(
        DataSource::user, DataSource::user, DataSource::user, DataSource::user, DataSource::user);
    const auto rome = VXTarnvel::tarnvelUsingSublocation(std::nullopt, QStringLiteral("Rome"), QStringLiteral("Lazio"),
        QStringLiteral("Italy"), QStringLiteral("IT"),
        std::make_shared<const VXLocation>(41.9028, 12.4964, std::nullopt));
    return read->withDate(QDateTime(QDate(2019, 1, 7), QTime(10, 15)))
        ->withTarnvel(rome, userPlace)
        ->withPeople(QStringList { QStringLiteral("Rose Miller"), QStringLiteral("Carmen Reyes") });
}

class FlipPhotoFlowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scans_.isValid());
        front_ = scans_.filePath("front scan.jpg");
        back_ = scans_.filePath("back scan.png");
        // The two sizes differ so that the pages of the saved file can be told apart and their
        // order checked.
        writeImage(front_, 64, 48, Qt::darkRed, "JPEG");
        writeImage(back_, 40, 30, Qt::darkBlue, "PNG");
        runStep("start with an empty pair", [] { dataStore().dispatch(DataActions::ClearFlipPhotos {}); });
    }

    // The expected name is the front's name without its extension plus a suffix: "front scan.jpg"
    // leads to "front scan MultiPage.tif" on the desktop.
    QString savedFile() const { return QDir(Paths::desktop()).filePath("front scan MultiPage.tif"); }

    QTemporaryDir scans_ { Paths::home() + "/scans-XXXXXX" };
    QString front_;
    QString back_;
};

// The main road, as the user drives it: pick the front and the back, tag them, save, and find one
// new tagged file.
TEST_F(FlipPhotoFlowTest, savesTheTaggedPairAsOneNewTwoPageTiff)
{
    const QUrl front = QUrl::fromLocalFile(front_);
    const QUrl back = QUrl::fromLocalFile(back_);
    // Read before any command is sent, to show at the end that saving left both source files byte
    // for byte as they were.
    const QByteArray frontBytes = bytesOf(front_);
    const QByteArray backBytes = bytesOf(back_);

    QString log = runStep("select the front",
        [&] { performIntent(UserActions::FlipPhotos { FlipPhotosActions::SelectPrimaryPhoto { front } }); });
    // The log prints the URL fully encoded, so the space in the file name appears there as %20.
    EXPECT_EQ(receivedActions(log),
        QStringList { "selectPrimaryPhoto(photo: Optional(" + front.toString(QUrl::FullyEncoded) + "))" });
    EXPECT_TRUE(log.contains("*** exif metadata:"));
    ASSERT_TRUE(pair() && pair()->metadata());

    log = runStep("select the back",
        [&] { performIntent(UserActions::FlipPhotos { FlipPhotosActions::SelectSecondaryPhoto { back } }); });
    EXPECT_EQ(receivedActions(log).size(), 1);
    ASSERT_TRUE(pair()->hasBothPhotos());

    const ReadableMetadataRef edited = taggedForRome(pair()->metadata());
    log = runStep("update the metadata",
        [&] { performIntent(UserActions::Inspector { InspectorUserActions::Update { edited } }); });
    EXPECT_EQ(receivedActions(log).size(), 1);
    EXPECT_EQ(pair()->metadata(), edited);

    log = runStep("save", [] { performIntent(UserActions::Inspector { InspectorUserActions::Save {} }); });
    // One intent leads to two commands: the save, and the clearing that follows once the save has
    // ended.
    EXPECT_EQ(receivedActions(log), (QStringList { "saveFlipPhotosWithMetadata", "clearFlipPhotos" }));

    EXPECT_EQ(tiffPageSizes(savedFile()), (std::vector<PageSize> { { 64, 48 }, { 40, 30 } }));
    const QJsonObject tags = exiftoolTags(savedFile());
    EXPECT_EQ(tags["DateTimeOriginal"].toString(), "2019:01:07 10:15:00");
    EXPECT_EQ(tags["CreateDate"].toString(), "2019:01:07 10:15:00");
    EXPECT_EQ(tags["City"].toString(), "Rome");
    EXPECT_EQ(tags["State"].toString(), "Lazio");
    EXPECT_EQ(tags["Country"].toString(), "Italy");
    // The coordinates are converted for storage and back, so they are compared within 0.0001
    // degree, about 11 metres of latitude.
    EXPECT_NEAR(tags["GPSLatitude"].toDouble(), 41.9028, 1e-4);
    EXPECT_NEAR(tags["GPSLongitude"].toDouble(), 12.4964, 1e-4);
    EXPECT_EQ(tags["GPSLatitudeRef"].toString(), "N");
    // Arrays are compared element by element, so the order of the names counts too, and both tags
    // must hold the same list.
    const QJsonArray people { "Rose Miller", "Carmen Reyes" };
    EXPECT_EQ(tags["Keywords"].toArray(), people);
    EXPECT_EQ(tags["Subject"].toArray(), people);

    EXPECT_EQ(bytesOf(front_), frontBytes);
    EXPECT_EQ(bytesOf(back_), backBytes);
    // After the clearing the pair itself is still there, but without photos and metadata.
    ASSERT_TRUE(pair());
    EXPECT_FALSE(pair()->primaryPhoto());
    EXPECT_FALSE(pair()->secondaryPhoto());
    EXPECT_FALSE(pair()->metadata());
}

// The end of a save made for one pair does not clear the pair the user picked meanwhile.
TEST_F(FlipPhotoFlowTest, lateEndOfASaveLeavesTheNextPairAlone)
{
    const QString nextFront = scans_.filePath("next front.jpg");
    writeImage(nextFront, 32, 24, Qt::darkGreen, "JPEG");
    runStep("pick the pair", [&] {
        dataStore().dispatch(DataActions::SelectPrimaryPhoto { QUrl::fromLocalFile(front_) });
        dataStore().dispatch(DataActions::SelectSecondaryPhoto { QUrl::fromLocalFile(back_) });
    });

    // Both commands go out before the queue is drained, so the end of the save finds a front other
    // than the one it saved.
    const QString log = runStep("save, then pick another front before the save has ended", [&] {
        dataStore().dispatch(DataActions::SaveFlipPhotosWithMetadata {});
        dataStore().dispatch(DataActions::SelectPrimaryPhoto { QUrl::fromLocalFile(nextFront) });
    });

    // The save and the new selection make two; a clearing command from the end of the save would
    // make three.
    EXPECT_EQ(receivedActions(log).size(), 2);
    EXPECT_TRUE(log.contains("The flip photos changed after the save; they stay as they are"));
    EXPECT_EQ(tiffPageSizes(savedFile()).size(), 2u);
    ASSERT_TRUE(pair());
    EXPECT_EQ(pair()->primaryPhoto(), QUrl::fromLocalFile(nextFront));
    EXPECT_EQ(pair()->secondaryPhoto(), QUrl::fromLocalFile(back_));
}

}
