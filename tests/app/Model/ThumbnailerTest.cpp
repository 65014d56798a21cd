/*
 * Checks that picture files come out as upright, centred squares of the asked size, and when a
 * shared cache entry may stand in for the file. Colour tells the source: the sought area, the rest
 * of the picture and a planted cache entry are painted differently, so a wrong cut, a missed
 * rotation or a wrongly used entry shows in a few pixels. Requests go through squareThumbnail(),
 * which reads a matching entry or decodes the file and writes one. An entry is tied to its file by
 * path and modification time in whole seconds, so the tests set that time or use a new file name
 * for each case.
 */
#include "Model/Thumbnailer.h"
#include "Model/ThumbnailCache.h"

#include "TestImages.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

#include <sys/stat.h>
#include <utime.h>

namespace {

// Gives each test its own picture folder and its own empty cache folder, both removed afterwards,
// so no entry carries over from one test to another. thumbnailer() builds a new object on each
// call, so a later request shares only the cache folder with an earlier one, not a Thumbnailer.
class ThumbnailerTest : public testing::Test {
protected:
    QString file(const QString& name) const { return folder_.filePath(name); }
    QString cacheRoot() const { return cacheFolder_.path(); }
    Thumbnailer thumbnailer() const { return Thumbnailer(ThumbnailCache(cacheRoot())); }

    QString writeImage(const QString& name, const QImage& image, const char* format, int quality = 95) const
    {
        QImageWriter writer(file(name), format);
        writer.setQuality(quality);
        EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
        return file(name);
    }

    // Sets the time in whole seconds, the unit of the Thumb::MTime text. ASSERT_EQ works here
    // because the function returns void, but a failure leaves only this helper: the calling test
    // goes on.
    static void setModificationTime(const QString& path, qint64 seconds)
    {
        utimbuf times {};
        times.actime = seconds;
        times.modtime = seconds;
        ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
    }

    QTemporaryDir folder_;
    QTemporaryDir cacheFolder_;
};

// With a width of 3000 the outer bands are 3000 / 6 = 500 wide: red up to column 499, green from
// 500 to 2499, blue from 2500. The green part is then exactly the centred square of a 2000-high
// picture.
QColor bandColour(int x, int y, int width)
{
    Q_UNUSED(y);
    if (x < width / 6) {
        return Qt::red;
    }
    return x < width - width / 6 ? Qt::green : Qt::blue;
}

// The thumbnail of the banded landscape shows only the centre band, also at its edges.
void expectCentreBandOnly(const QImage& thumbnail, int dimension)
{
    // The points lie 3 pixels in from the edges, so that colourNear's 3 x 3 square fits inside the
    // thumbnail. At a dimension of 200 a pixel covers 10 source columns; a cut 50 columns too far
    // left would put columns 470 to 499, all red, under the left points.
    ASSERT_EQ(thumbnail.size(), QSize(dimension, dimension));
    for (const int x : { 3, dimension / 2, dimension - 4 }) {
        for (const int y : { 3, dimension / 2, dimension - 4 }) {
            EXPECT_TRUE(isMostly(colourNear(thumbnail, x, y), Qt::green))
                << "at " << x << "," << y << ": " << colourNear(thumbnail, x, y).name().toStdString();
        }
    }
}

}

TEST_F(ThumbnailerTest, CentreSquareCutsTheCentredSquareAndScalesItToTheDimension)
{
    struct Case {
        const char* name;
        QImage image;
        int dimension;
    };
    // Turned by 90 degrees, the bands run across the rows of a 2000 x 3000 picture, so the cut has
    // to skip (3000 - 2000) / 2 = 500 rows instead of columns.
    const QImage portraitOfLandscape = bandedLandscape().transformed(QTransform().rotate(90));
    const std::vector<Case> cases {
        { "3000 x 2000 down to 400: origin (500, 0)", bandedLandscape(), 400 },
        { "100 x 300 up to 400: origin (0, 100)", bandedPortrait(), 400 },
        { "2000 x 3000 down to 200: origin (0, 500)", portraitOfLandscape, 200 },
        { "same size", bandedLandscape().copy(500, 0, 2000, 2000), 2000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage square = Thumbnailer::centreSquare(c.image, c.dimension);
        // The size is asserted before the loops because they, and the corner check after them,
        // index pixels by it.
        ASSERT_EQ(square.size(), QSize(c.dimension, c.dimension));
        // Every pixel comes from the green square: no red or blue bleeds in at the edges.
        for (int y = 0; y < square.height(); y += 7) {
            for (int x = 0; x < square.width(); x += 7) {
                // Compares exactly, unlike the tests that go through lossy files: filtering a flat
                // green area has to give the same green, so a single source pixel from outside the
                // square would show.
                ASSERT_EQ(QColor(square.pixel(x, y)), QColor(Qt::green)) << x << "," << y;
            }
        }
        // Steps of 7 from 0 reach 399 at a dimension of 400, but stop at 196 for 200 and at 1995
        // for 2000, so the last corner gets a check of its own.
        ASSERT_EQ(QColor(square.pixel(c.dimension - 1, c.dimension - 1)), QColor(Qt::green));
    }
}

TEST_F(ThumbnailerTest, EveryFormatGivesTheCentredSquare)
{
    struct Case {
        const char* name;
        // A function rather than a path, so that each file is written only when its case runs and
        // a failed write is reported under that case's name.
        std::function<QString()> make;
        int dimension;
    };
    const auto bands = [](int x, int y) { return bandColour(x, y, 3000); };
    const std::vector<Case> cases {
        { "PNG, D = 400", [&] { return writeImage("landscape.png", bandedLandscape(), "png"); }, 400 },
        { "JPEG, D = 400", [&] { return writeImage("landscape.jpg", bandedLandscape(), "jpeg"); }, 400 },
        { "JPEG, D = 200", [&] { return writeImage("landscape.jpeg", bandedLandscape(), "jpeg"); }, 200 },
        { "16-bit TIFF in strips",
            [&] {
                EXPECT_TRUE(writeTiff16(file("strips.tif"), { { 3000, 2000, bands } }));
                return file("strips.tif");
            },
            400 },
        { "16-bit TIFF in tiles",
            [&] {
                EXPECT_TRUE(writeTiff16(file("tiles.tiff"), { { 3000, 2000, bands, false, true } }));
                return file("tiles.tiff");
            },
            200 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two JPEG cases hold the same picture under different names. With one name, the
        // second could be answered from the entry that the first left in this test's cache.
        const std::optional<QImage> thumbnail = thumbnailer().squareThumbnail(c.make(), c.dimension);
        ASSERT_TRUE(thumbnail.has_value());
        expectCentreBandOnly(*thumbnail, c.dimension);
    }
}

TEST_F(ThumbnailerTest, FilesStoredTurnedAreShownUpright)
{
    struct Case {
        const char* name;
        const char* fileName;
        int orientation;
    };
    const std::vector<Case> cases {
        { "JPEG, EXIF orientation 6", "turned6.jpg", 6 },
        { "JPEG, EXIF orientation 8", "turned8.jpg", 8 },
        { "JPEG, EXIF orientation 3", "turned3.jpg", 3 },
        { "TIFF, orientation 6", "turned6.tif", 6 },
        { "TIFF, orientation 3", "turned3.tif", 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mark is 300 of the centre square's 2000 pixels wide, so it covers 30 x 30 pixels of
        // a 200-pixel thumbnail: (10, 10) lies in it and the other three corners don't. Each of
        // those catches one ignored orientation: the mark would land at the bottom left for 6, at
        // the top right for 8 and at the bottom right for 3.
        const QImage stored = storedForOrientation(markedLandscape(), c.orientation);
        const QString path = file(QLatin1String(c.fileName));
        if (path.endsWith(QLatin1String(".jpg"))) {
            // Scoped to this branch, so the file is flushed and closed before the thumbnail is
            // asked for.
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(jpegWithOrientation(stored, c.orientation));
        } else {
            const auto colour = [&](int x, int y) { return QColor(stored.pixel(x, y)); };
            ASSERT_TRUE(
                writeTiff16(path, { { stored.width(), stored.height(), colour, false, false, c.orientation } }));
        }
        const std::optional<QImage> thumbnail = thumbnailer().squareThumbnail(path, 200);
        ASSERT_TRUE(thumbnail.has_value());
        ASSERT_EQ(thumbnail->size(), QSize(200, 200));
        // The mark is at the top left of the upright picture's centre square only.
        EXPECT_TRUE(isMostly(colourNear(*thumbnail, 10, 10), Qt::black));
        EXPECT_TRUE(isMostly(colourNear(*thumbnail, 190, 10), Qt::green));
        EXPECT_TRUE(isMostly(colourNear(*thumbnail, 10, 190), Qt::green));
        EXPECT_TRUE(isMostly(colourNear(*thumbnail, 190, 190), Qt::green));
    }
}

TEST_F(ThumbnailerTest, DngIsDrawnFromItsEmbeddedPreview)
{
    // The raw data is flat grey; only the preview holds the marked picture.
    const QImage preview = markedLandscape().scaled(600, 400);
    struct Case {
        const char* name;
        int orientation;
    };
    for (const Case& c : std::vector<Case> { { "upright", 1 }, { "turned (orientation 6)", 6 } }) {
        SCOPED_TRACE(c.name);
        const QString path = file(QStringLiteral("raw%1.dng").arg(c.orientation));
        // The preview is stored turned along with the orientation value, so it has to be both
        // found and rotated. A thumbnail made from the grey raw data would be neither black nor
        // green and fail both colour checks.
        ASSERT_TRUE(writeDng(path, storedForOrientation(preview, c.orientation), c.orientation));
        const std::optional<QImage> thumbnail = thumbnailer().squareThumbnail(path, 200);
        ASSERT_TRUE(thumbnail.has_value());
        ASSERT_EQ(thumbnail->size(), QSize(200, 200));
        EXPECT_TRUE(isMostly(colourNear(*thumbnail, 10, 10), Qt::black));
        EXPECT_TRUE(isMostly(colourNear(*thumbnail, 190, 190), Qt::green));
    }
}

TEST_F(ThumbnailerTest, DngWithoutUsablePreviewIsDevelopedFromItsRawData)
{
    const QString path = file("plain.dng");
    // A null image leaves the preview page out. The checks below ask only for a square of the
    // right size; what shade the grey develops to is left open.
    ASSERT_TRUE(writeDng(path, QImage()));
    const std::optional<QImage> thumbnail = thumbnailer().squareThumbnail(path, 200);
    ASSERT_TRUE(thumbnail.has_value());
    EXPECT_EQ(thumbnail->size(), QSize(200, 200));
}

TEST_F(ThumbnailerTest, SmallImageIsScaledUpFromItsCentreSquare)
{
    const std::optional<QImage> thumbnail
        = thumbnailer().squareThumbnail(writeImage("small.png", bandedPortrait(), "png"), 400);
    ASSERT_TRUE(thumbnail.has_value());
    ASSERT_EQ(thumbnail->size(), QSize(400, 400));
    // The 100 x 100 centre square is enlarged four times. Its corners border on the red and blue
    // rows, so exact green there shows that the enlargement doesn't blend in rows from outside the
    // square.
    EXPECT_EQ(QColor(thumbnail->pixel(0, 0)), QColor(Qt::green));
    EXPECT_EQ(QColor(thumbnail->pixel(399, 399)), QColor(Qt::green));
}

TEST_F(ThumbnailerTest, TiffReducedResolutionPageIsReadWhenLargeEnough)
{
    // The reduced page is painted blue on purpose, so the thumbnail shows which page was read.
    const auto green = [](int, int) { return QColor(Qt::green); };
    const auto blue = [](int, int) { return QColor(Qt::blue); };
    struct Case {
        const char* name;
        TiffPage reduced;
        Qt::GlobalColor expected;
    };
    // For a 200-pixel square, 400 rows are enough and 100 are not. The 400 x 400 page has enough
    // rows but not the 3:2 shape of the main page, so its centre square would show something else.
    // The last page equals the first in size and lacks only the reduced-image flag: size alone
    // doesn't qualify a page.
    const std::vector<Case> cases {
        { "reduced page large enough", { 600, 400, blue, true }, Qt::blue },
        { "reduced page too small", { 150, 100, blue, true }, Qt::green },
        { "reduced page of another aspect", { 400, 400, blue, true }, Qt::green },
        { "second full page, not reduced", { 600, 400, blue, false }, Qt::green },
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new name for each case: a file rewritten within the same second keeps its modification
        // time, and the previous case's entry would still look fresh.
        const QString path = file(QStringLiteral("paged%1.tif").arg(index++));
        ASSERT_TRUE(writeTiff16(path, { { 2400, 1600, green }, c.reduced }));
        const std::optional<QImage> thumbnail = thumbnailer().squareThumbnail(path, 200);
        ASSERT_TRUE(thumbnail.has_value());
        EXPECT_TRUE(isMostly(colourNear(*thumbnail, 100, 100), c.expected));
    }
}

TEST_F(ThumbnailerTest, UnreadableFilesGiveNothing)
{
    const QByteArray validTiffStart = [&] {
        EXPECT_TRUE(writeTiff16(file("whole.tif"), { { 300, 200, [](int, int) { return QColor(Qt::green); } } }));
        QFile whole(file("whole.tif"));
        EXPECT_TRUE(whole.open(QIODevice::ReadOnly));
        return whole.readAll();
    }();
    // The same file with every strip moved to where the file has ended.
    const QByteArray stripsPastTheEnd = [&] {
        QByteArray bytes = validTiffStart;
        // Both readers take the low byte first, so the walk below works on a little-endian TIFF.
        // The header holds the directory's offset at byte 4; the directory starts with a 2-byte
        // entry count, followed by 12-byte entries of tag, type, value count and value.
        const auto read16 = [&](int at) { return int(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); };
        const auto read32 = [&](int at) { return read16(at) | read16(at + 2) << 16; };
        const int directory = read32(4);
        for (int entry = 0; entry < read16(directory); ++entry) {
            const int at = directory + 2 + entry * 12;
            // Only the strip offsets stored as 32-bit values are rewritten, since four bytes are
            // copied over each of them.
            if (read16(at) == 273 && read16(at + 2) == 4) {
                const int count = read32(at + 4);
                const uint32_t end = uint32_t(bytes.size());
                for (int strip = 0; strip < count; ++strip) {
                    // A single offset fits into the entry's own value field at byte 8. With more
                    // strips that field holds the position of an array instead, with 4 bytes for
                    // each strip.
                    char* value = bytes.data() + (count == 1 ? at + 8 : read32(at + 8) + strip * 4);
                    std::memcpy(value, &end, 4);
                }
            }
        }
        // Guards the case itself: had the walk found no strip offsets, the bytes would still be a
        // valid TIFF and the case would prove nothing.
        EXPECT_NE(bytes, validTiffStart);
        return bytes;
    }();
    struct Case {
        const char* name;
        QByteArray contents;
    };
    // The explicit lengths keep the zero bytes in the TIFF headers, which a plain string literal
    // would end at. Those headers put the directory at offset 8, right where the filler begins, so
    // the filler is read as an entry count far larger than 300 bytes can hold.
    const std::vector<Case> cases {
        { "text.jpg", "this is no image\n" },
        { "empty.png", "" },
        { "garbage.jpg", QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(5000, '\x7F') },
        { "garbage.tif", QByteArray("II*\0\x08\0\0\0", 8) + QByteArray(300, '\xFF') },
        { "truncated.tif", validTiffStart.left(validTiffStart.size() / 3) },
        { "strips past the end.tif", stripsPastTheEnd },
        { "garbage.dng", QByteArray("II*\0\x08\0\0\0", 8) + QByteArray(300, '\x01') },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile out(file(QLatin1String(c.name)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.contents);
        out.close();
        EXPECT_FALSE(thumbnailer().squareThumbnail(out.fileName(), 200).has_value());
    }
    EXPECT_FALSE(thumbnailer().squareThumbnail(file("missing.jpg"), 200).has_value());
    // Failed requests must leave no entry behind. Both a folder that was never made and an empty
    // one pass.
    EXPECT_FALSE(QDir(cacheRoot()).exists(QStringLiteral("x-large")) && !QDir(cacheRoot() + "/x-large").isEmpty());
}

TEST(ThumbnailCacheSizes, TheSmallestSizeWhoseThumbnailIsLargeEnough)
{
    struct Case {
        QSize fullSize;
        int minimumShortSide;
        int edge;
    };
    // An edge limits the longer side, while the minimum applies to the shorter one. 3000 x 2000
    // becomes 512 x 341 at 512, too low for 400, so 1024 is chosen. Pictures aren't enlarged: 100
    // x 300 can't reach 400 at any edge, so it gets the smallest edge that holds it whole, 512.
    // 10000 x 500 is only 51 high at 1024, yet gets that edge as the largest there is.
    const std::vector<Case> cases {
        { { 3000, 3000 }, 200, 256 }, { { 4000, 3000 }, 200, 512 }, // 256 x 192 would be too small
        { { 3000, 2000 }, 400, 1024 }, { { 100, 300 }, 400, 512 },  // kept at its own size
        { { 200, 100 }, 400, 256 }, { { 10000, 500 }, 200, 1024 },  // none is large enough
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ThumbnailCache::edgeFor(c.fullSize, c.minimumShortSide), c.edge)
            << c.fullSize.width() << "x" << c.fullSize.height() << " for " << c.minimumShortSide;
    }
}

TEST_F(ThumbnailerTest, WritesTheSharedCacheEntryAndReusesItUntilTheFileChanges)
{
    const QString path = writeImage("photo 1.jpg", bandedLandscape(), "jpeg");
    setModificationTime(path, 1600000000);
    ASSERT_TRUE(thumbnailer().squareThumbnail(path, 200).has_value());

    // The entry: x-large (a 3:2 image's large thumbnail would be under 200 high), named by the MD5
    // of the URI, with the URI and the modification time.
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    // The space in the file name has to be percent-encoded, because the entry's name is a hash of
    // the encoded URI: one differing byte gives another name, and programs sharing the cache would
    // miss each other's entries.
    EXPECT_TRUE(uri.contains("photo%201.jpg"));
    const QString entry
        = cacheRoot() + "/x-large/" + QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png";
    ASSERT_EQ(ThumbnailCache(cacheRoot()).entryPath(path, 512), entry);
    QImageReader reader(entry, "png");
    QImage stored = reader.read();
    // 2000 x 512 / 3000 is 341.3, rounded to 341.
    EXPECT_EQ(stored.size(), QSize(512, 341));
    EXPECT_EQ(stored.text("Thumb::URI"), QString::fromLatin1(uri));
    EXPECT_EQ(stored.text("Thumb::MTime"), "1600000000");
    EXPECT_EQ(QFileInfo(entry).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
        QFile::Permissions());

    // A later request reads the entry: paint it magenta (keeping its texts) and see that colour.
    QImage painted = stored;
    painted.fill(Qt::magenta);
    painted.setText("Thumb::URI", QString::fromLatin1(uri));
    painted.setText("Thumb::MTime", "1600000000");
    ASSERT_TRUE(painted.save(entry, "png"));
    std::optional<QImage> thumbnail = thumbnailer().squareThumbnail(path, 200);
    ASSERT_TRUE(thumbnail.has_value());
    EXPECT_TRUE(isMostly(colourNear(*thumbnail, 100, 100), Qt::magenta));

    // Once the file is changed, the entry is stale: the file is decoded again and the entry renewed.
    setModificationTime(path, 1600000100);
    // The entry's name depends on the path alone, so the renewed entry replaces the magenta one at
    // the same place instead of joining it.
    thumbnail = thumbnailer().squareThumbnail(path, 200);
    ASSERT_TRUE(thumbnail.has_value());
    expectCentreBandOnly(*thumbnail, 200);
    EXPECT_EQ(QImage(entry, "png").text("Thumb::MTime"), "1600000100");
}

TEST_F(ThumbnailerTest, AnotherProgramsEntryIsUsedOnlyWhenLargeEnough)
{
    QImage square(600, 600, QImage::Format_RGB32);
    square.fill(Qt::black);
    const QString path = writeImage("square.png", square, "png");
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    // The file is 600 x 600, so its entry at an edge of 256 is 256 x 256: enough for 200 pixels,
    // too small for 300. File and entry differ in colour, which tells which one was read.
    const QString entry = ThumbnailCache(cacheRoot()).entryPath(path, 256);
    // The cache folder starts out empty, so the folder for this size has to be made before
    // anything can be saved in it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(entry).absolutePath()));
    QImage theirs(256, 256, QImage::Format_RGB32);
    theirs.fill(Qt::magenta);
    theirs.setText("Thumb::URI", QString::fromLatin1(uri));
    theirs.setText("Thumb::MTime", QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch()));
    ASSERT_TRUE(theirs.save(entry, "png"));

    std::optional<QImage> thumbnail = thumbnailer().squareThumbnail(path, 200);
    ASSERT_TRUE(thumbnail.has_value());
    EXPECT_TRUE(isMostly(colourNear(*thumbnail, 100, 100), Qt::magenta));

    // Too small for 300 pixels: the file itself is read (black), and its own entry written.
    thumbnail = thumbnailer().squareThumbnail(path, 300);
    ASSERT_TRUE(thumbnail.has_value());
    EXPECT_TRUE(isMostly(colourNear(*thumbnail, 150, 150), Qt::black));
}

namespace {

// Soft gradients with fine detail, different in every channel: a square filtered from it shows
// any pixel that went astray.
QColor detailAt(int x, int y)
{
    // Red and green weigh x and y differently, so swapped axes or channels change the picture. At
    // (10, 20) red is 70 + 60 = 130, green 2 + 220 = 222 and blue 30 * 5 = 150.
    return QColor((x * 7 + y * 3) % 256, (x * x / 50 + y * 11) % 256, ((x ^ y) * 5) % 256);
}

QImage detailedPicture(int width, int height, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, detailAt(x, y).rgb());
        }
    }
    return image.convertToFormat(format);
}

// The entry the cache holds for the file, whichever its size.
QString storedEntry(const ThumbnailCache& cache, const QString& path)
{
    // Tries the smallest edge first and gives an empty string when no size has an entry.
    for (const int edge : { 256, 512, 1024 }) {
        if (QFile::exists(cache.entryPath(path, edge))) {
            return cache.entryPath(path, edge);
        }
    }
    return {};
}

}

TEST_F(ThumbnailerTest, ASquareDrawnFromTheCacheEqualsTheOneDrawnWhenTheEntryWasWritten)
{
    struct Case {
        const char* name;
        std::function<QString()> make;
        int dimension;
    };
    // The last picture is 300 x 200 and isn't enlarged, so its entry is 200 high and the square is
    // cut from it without scaling. The others need both a cut and a reduction.
    const std::vector<Case> cases {
        { "8-bit JPEG, landscape", [&] { return writeImage("landscape.jpg", detailedPicture(3000, 2000), "jpeg"); },
            200 },
        { "8-bit PNG, portrait", [&] { return writeImage("portrait.png", detailedPicture(1200, 2000), "png"); }, 300 },
        { "8-bit grey PNG",
            [&] { return writeImage("grey.png", detailedPicture(900, 700, QImage::Format_Grayscale8), "png"); }, 200 },
        { "16-bit TIFF",
            [&] {
                EXPECT_TRUE(writeTiff16(file("scan.tif"), { { 2400, 1600, detailAt } }));
                return file("scan.tif");
            },
            200 },
        { "entry the size of the square", [&] { return writeImage("small.png", detailedPicture(300, 200), "png"); },
            200 },
    };
    const ThumbnailCache cache(cacheRoot());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.make();
        setModificationTime(path, 1600000000);
        const std::optional<QImage> drawn = thumbnailer().squareThumbnail(path, c.dimension);
        ASSERT_TRUE(drawn.has_value());
        ASSERT_FALSE(storedEntry(cache, path).isEmpty());

        // The file no longer decodes, but it looks unchanged: only the entry can give the square.
        QFile source(path);
        ASSERT_TRUE(source.open(QIODevice::WriteOnly | QIODevice::Truncate));
        source.write("no image any more");
        source.close();
        // Overwriting the file changed its modification time. Setting it back makes the entry
        // match again; otherwise the request would try to decode the text and give nothing.
        setModificationTime(path, 1600000000);
        const std::optional<QImage> fromCache = thumbnailer().squareThumbnail(path, c.dimension);
        ASSERT_TRUE(fromCache.has_value());
        EXPECT_EQ(fromCache->size(), QSize(c.dimension, c.dimension));
        // Exact equality means the first request can't return a square filtered straight from the
        // full picture if that differs by even one value from the square the stored entry gives. A
        // thumbnail thus looks the same before and after a restart.
        EXPECT_EQ(*fromCache, *drawn);
    }
}

TEST_F(ThumbnailerTest, AnotherProgramsEntryGivesTheCentredSquareOfItsPixels)
{
    struct Case {
        const char* name;
        QImage entry;
        int dimension;
    };
    QImage translucent = detailedPicture(512, 384, QImage::Format_ARGB32);
    for (int y = 0; y < translucent.height(); ++y) {
        for (int x = 0; x < translucent.width(); ++x) {
            const QRgb pixel = translucent.pixel(x, y);
            // Alpha takes each value from 0 to 255, fully transparent included, over unchanged
            // colours, so a difference in how the two ways of drawing treat alpha would show.
            translucent.setPixel(x, y, qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), (x + y) % 256));
        }
    }
    const std::vector<Case> cases {
        { "RGB, landscape", detailedPicture(512, 384), 200 },
        { "RGB, portrait", detailedPicture(384, 512), 300 },
        { "grey", detailedPicture(512, 384, QImage::Format_Grayscale8), 200 },
        { "with alpha", translucent, 200 },
        { "as large as the square", detailedPicture(256, 256), 256 },
    };
    const ThumbnailCache cache(cacheRoot());
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file gets the entry's proportions, 3000 x 2250 for a 512 x 384 entry, so the entry
        // has the size a real thumbnail of it would have. It is black, so a square decoded from
        // the file can't pass for one drawn from the entry.
        QImage picture(3000, 3000 * c.entry.height() / c.entry.width(), QImage::Format_RGB32);
        picture.fill(Qt::black);
        const QString path = writeImage(QStringLiteral("photo%1.png").arg(index++), picture, "png");
        const int edge = c.entry.width() > 256 || c.entry.height() > 256 ? 512 : 256;
        const QString entry = cache.entryPath(path, edge);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(entry).absolutePath()));
        QImage theirs = c.entry;
        theirs.setText("Thumb::URI", QString::fromLatin1(ThumbnailCache::uriOfFile(path)));
        theirs.setText("Thumb::MTime", QString::number(*ThumbnailCache::modificationTime(path)));
        ASSERT_TRUE(theirs.save(entry, "png"));

        const std::optional<QImage> thumbnail = thumbnailer().squareThumbnail(path, c.dimension);
        ASSERT_TRUE(thumbnail.has_value());
        // The expected square comes from Qt's PNG reader and centreSquare(), so the cache's way of
        // drawing has to match that route pixel for pixel.
        EXPECT_EQ(*thumbnail, Thumbnailer::centreSquare(QImage(entry, "png"), c.dimension));
    }
}

TEST_F(ThumbnailerTest, OnlyAFreshEntryOfTheFileIsUsed)
{
    QImage black(600, 600, QImage::Format_RGB32);
    black.fill(Qt::black);
    const QString path = writeImage("square.png", black, "png");
    const QString other = writeImage("other.png", black, "png");
    setModificationTime(path, 1600000000);
    const QString entry = ThumbnailCache(cacheRoot()).entryPath(path, 256);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(entry).absolutePath()));
    const QString uri = QString::fromLatin1(ThumbnailCache::uriOfFile(path));

    struct Case {
        const char* name;
        QString uri;
        QString modified;
        bool damaged;
        bool used;
    };
    // The file's time is 1600000000. An entry one second older or one second newer is refused
    // alike: the times must be equal, not merely recent enough.
    const std::vector<Case> cases {
        { "fresh", uri, "1600000000", false, true },
        { "file changed since", uri, "1599999999", false, false },
        { "entry from the future", uri, "1600000001", false, false },
        { "no modification time", uri, QString(), false, false },
        { "another file's entry", QString::fromLatin1(ThumbnailCache::uriOfFile(other)), "1600000000", false, false },
        { "damaged pixels", uri, "1600000000", true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage magenta(256, 256, QImage::Format_RGB32);
        magenta.fill(Qt::magenta);
        magenta.setText("Thumb::URI", c.uri);
        if (!c.modified.isEmpty()) {
            magenta.setText("Thumb::MTime", c.modified);
        }
        QByteArray png;
        // Saved to memory first, so that the bytes can be damaged before they reach the cache.
        QBuffer buffer(&png);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(magenta.save(&buffer, "png"));
        if (c.damaged) {
            // The pixel data's checksum, the last four bytes of the IDAT chunk's data, no longer fits.
            const int type = png.indexOf("IDAT");
            ASSERT_GT(type, 0);
            const auto byte = [&](int at) { return uint32_t(uint8_t(png[at])); };
            // A PNG chunk has its length in the four bytes before its type, high byte first, and
            // its data right after the type. With the type at 100 and a length of 50, the data
            // fills bytes 104 to 153, and the line below changes byte 153.
            const int length = int(byte(type - 4) << 24 | byte(type - 3) << 16 | byte(type - 2) << 8 | byte(type - 1));
            png[type + 4 + length - 1] = char(png[type + 4 + length - 1] ^ 0x5A);
        }
        // All cases share this path, and a refused entry is replaced by one drawn from the black
        // file, so each case writes its own entry anew.
        QFile out(entry);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(png);
        out.close();

        const std::optional<QImage> thumbnail = thumbnailer().squareThumbnail(path, 200);
        ASSERT_TRUE(thumbnail.has_value());
        EXPECT_TRUE(isMostly(colourNear(*thumbnail, 100, 100), c.used ? Qt::magenta : Qt::black));
    }
}
