/*
 * Tests saveMultiPageTiff from the outside: each test puts source images into a temporary folder,
 * joins them into one TIFF and reads the result back with libtiff, Qt, exiftool or exiv2. Expected
 * pixels come from decoding the sources again rather than from stored reference files. Where tags
 * are written, a callback passed to the save receives a path to tag and reports success. Folder
 * listings and file bytes taken before a save show that sources are left alone and failed saves
 * leave no extra file.
 */
#include "metadata/TiffPages.h"
#include "metadata/MultiPageTiffWriter.h"

#include "TestImages.h"

#include <QColorSpace>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>

#include <sys/stat.h>

namespace {

// GoogleTest constructs a new fixture for each test, so every test starts with an empty folder of
// its own, and file names can be reused between tests. The folder is deleted with the fixture.
class TiffPagesTest : public ::testing::Test {
protected:
    QString pathOf(const QString& name) const { return folder.filePath(name); }

    QStringList entries() const
    {
        // Hidden files are listed because the temporary files of a save have names starting with a
        // dot. Sorting by name makes two listings comparable with a plain equality.
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir folder;
};

// One source file and the compression its page must have in the result. The name labels failures
// and also becomes part of the file names, so it has to be unique within the list.
struct SourceCase {
    const char* name;
    TestTiff spec;
    // Lossless coding is kept; uncompressed pages, and coded ones in the other byte order, are deflated.
    uint16_t pageCompression;
};

TEST_F(TiffPagesTest, TiffSourcesKeepTheirPixelsAndDescriptionUnchanged)
{
    const QByteArray adobe = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
    // Each spec is filled in the order in which TestTiff declares its members: width, height,
    // bits, samples, photometric, compression, planar, rows per strip, tile size, dpi, profile and
    // byte order. Reordering that struct would change the meaning of these rows. In the
    // many-strips case a row is 700*3*2 = 4200 bytes, and 530 rows in strips of 7 make 76 strips,
    // the last with 5 rows.
    const std::vector<SourceCase> cases {
        { "rgb8", { 64, 48, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE, PLANARCONFIG_CONTIG, 16, 0, 300.0f, adobe },
            COMPRESSION_ADOBE_DEFLATE },
        { "rgb16-lzw", { 70, 33, 16, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW, PLANARCONFIG_CONTIG, 5, 0, 1200.0f, adobe },
            COMPRESSION_LZW },
        { "gray16-deflate",
            { 40, 40, 16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE, PLANARCONFIG_CONTIG, 40, 0, 600.0f,
                {} },
            COMPRESSION_ADOBE_DEFLATE },
        { "rgba8-packbits", { 31, 17, 8, 4, PHOTOMETRIC_RGB, COMPRESSION_PACKBITS, PLANARCONFIG_CONTIG, 7, 0, {}, {} },
            COMPRESSION_PACKBITS },
        { "rgb16-planes", { 20, 30, 16, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE, PLANARCONFIG_SEPARATE, 8, 0, 150.0f, {} },
            COMPRESSION_ADOBE_DEFLATE },
        { "rgb8-tiled", { 50, 40, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW, PLANARCONFIG_CONTIG, 0, 16, 72.0f, adobe },
            COMPRESSION_LZW },
        { "rgb16-lzw-big-endian",
            { 33, 21, 16, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW, PLANARCONFIG_CONTIG, 4, 0, 300.0f, {}, true },
            COMPRESSION_ADOBE_DEFLATE },
        // Uncompressed rows are read straight from the file: strips of the source that do not
        // line up with the page's, one strip for all rows, and the other byte order.
        { "rgb16-uncompressed-many-strips",
            { 700, 530, 16, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE, PLANARCONFIG_CONTIG, 7, 0, 600.0f, adobe },
            COMPRESSION_ADOBE_DEFLATE },
        { "gray8-uncompressed-one-strip",
            { 900, 700, 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, PLANARCONFIG_CONTIG, 700, 0, 300.0f, {} },
            COMPRESSION_ADOBE_DEFLATE },
        // More strips than are compressed at once, so that every job takes several in turn.
        { "gray8-uncompressed-large",
            { 4500, 4000, 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, PLANARCONFIG_CONTIG, 64, 0, 300.0f, {} },
            COMPRESSION_ADOBE_DEFLATE },
        { "rgb16-uncompressed-big-endian",
            { 300, 250, 16, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE, PLANARCONFIG_CONTIG, 9, 0, 300.0f, {}, true },
            COMPRESSION_ADOBE_DEFLATE },
    };
    TestTiff back;
    // Differs from the resolution of every front page above, so a page that took over its
    // neighbour's value would be noticed.
    back.dpi = 400.0f;
    writeTestTiff(pathOf("back.tif"), back);
    const QByteArray backBytes = fileBytes(pathOf("back.tif"));
    for (const SourceCase& source : cases) {
        SCOPED_TRACE(source.name);
        const QString front = pathOf(QString::fromLatin1(source.name) + ".tif");
        writeTestTiff(front, source.spec);
        // Kept to show after the save that the source was only read.
        const QByteArray frontBytes = fileBytes(front);
        const QString destination = pathOf(QString::fromLatin1(source.name) + " MultiPage.tif");

        QString error;
        // The empty third argument means that no tags are written, so the pages are checked just
        // as the save itself produced them.
        const std::optional<QString> saved = saveMultiPageTiff({ front, pathOf("back.tif") }, destination, {}, &error);
        ASSERT_TRUE(saved) << error.toStdString();
        EXPECT_EQ(*saved, destination);

        const std::vector<TiffPage> pages = readTiffPages(destination);
        ASSERT_EQ(pages.size(), 2u);
        // Both sides go through the same reader, which undoes compression and byte order. That
        // makes a big-endian LZW source comparable with its deflated page, and strips of different
        // heights join to the same rows.
        const std::vector<TiffPage> sourcePages = readTiffPages(front);
        const std::vector<TiffPage> backPages = readTiffPages(pathOf("back.tif"));
        for (size_t index = 0; index < 2; ++index) {
            const TiffPage& page = pages[index];
            const TiffPage& expected = index == 0 ? sourcePages[0] : backPages[0];
            EXPECT_EQ(page.width, expected.width);
            EXPECT_EQ(page.height, expected.height);
            EXPECT_EQ(page.bitsPerSample, expected.bitsPerSample);
            EXPECT_EQ(page.samples, expected.samples);
            EXPECT_EQ(page.photometric, expected.photometric);
            EXPECT_EQ(page.planar, expected.planar);
            // The second page comes from an uncompressed file in every case, so it is expected to
            // be deflated whatever the first page uses.
            EXPECT_EQ(page.compression, index == 0 ? source.pageCompression : uint16_t(COMPRESSION_ADOBE_DEFLATE));
            EXPECT_EQ(page.resolutionUnit, expected.resolutionUnit);
            EXPECT_EQ(page.xResolution, expected.xResolution);
            EXPECT_EQ(page.yResolution, expected.yResolution);
            EXPECT_EQ(page.iccProfile, expected.iccProfile);
            // The reader clears the pixels when decoding fails. Without this check two failed
            // reads would compare as equal.
            ASSERT_FALSE(expected.pixels.empty());
            // For the tiled source this also requires the page to keep the tile layout, and for
            // the separate planes their order, because the reader joins the pieces as they are
            // stored.
            EXPECT_TRUE(page.pixels == expected.pixels);
        }
        EXPECT_EQ(fileBytes(front), frontBytes);
        EXPECT_EQ(fileBytes(pathOf("back.tif")), backBytes);
    }
}

TEST_F(TiffPagesTest, JpegCodedTiffBecomesALosslessRgbPage)
{
    TestTiff coded;
    coded.width = 64;
    coded.height = 48;
    coded.photometric = PHOTOMETRIC_YCBCR;
    coded.compression = COMPRESSION_JPEG;
    // JPEG in TIFF needs strip heights that are a multiple of the coding block; with colour halved
    // in both directions that is 16 rows.
    coded.rowsPerStrip = 16;
    writeTestTiff(pathOf("coded.tif"), coded);
    // The reader has libtiff convert to RGB while decoding, so these bytes are already RGB
    // although the page's photometric field still says YCbCr.
    const std::vector<TiffPage> source = readTiffPages(pathOf("coded.tif"));
    ASSERT_EQ(source.size(), 1u);
    ASSERT_FALSE(source[0].pixels.empty());
    QString error;
    ASSERT_TRUE(saveMultiPageTiff({ pathOf("coded.tif"), pathOf("coded.tif") }, pathOf("out.tif"), {}, &error))
        << error.toStdString();
    const std::vector<TiffPage> pages = readTiffPages(pathOf("out.tif"));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].photometric, PHOTOMETRIC_RGB);
    EXPECT_EQ(pages[0].compression, COMPRESSION_ADOBE_DEFLATE);
    // The JPEG loss happened when the source was made. From its decoded pixels on, nothing more
    // may be lost.
    EXPECT_TRUE(pages[0].pixels == source[0].pixels);
}

TEST_F(TiffPagesTest, JpegAndSixteenBitPngPagesAreLossless)
{
    QImage photo(120, 80, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        for (int x = 0; x < photo.width(); ++x) {
            photo.setPixel(x, y, qRgb(x * 2, y * 3, (x * y) & 0xff));
        }
    }
    // 11811 dots per metre times 0.0254 is 299.9994 per inch. JFIF stores densities as whole
    // numbers, which is why exactly 300 is expected further down.
    photo.setDotsPerMeterX(11811);
    photo.setDotsPerMeterY(11811);
    ASSERT_TRUE(photo.save(pathOf("front.jpg"), "JPG", 90));
    ASSERT_TRUE(
        runExiftool({ "-q", "-overwrite_original", "-DateTimeOriginal=2001:02:03 04:05:06", pathOf("front.jpg") }));

    // Four 16-bit channels per pixel, the fourth being filler. It is set to 0xffff below and is
    // not expected in the page.
    QImage deep(90, 60, QImage::Format_RGBX64);
    for (int y = 0; y < deep.height(); ++y) {
        auto* line = reinterpret_cast<quint16*>(deep.scanLine(y));
        for (int x = 0; x < deep.width(); ++x) {
            // The values spread over both bytes, the red channel reaching 89*701+59 = 62448, so a
            // step through 8 bits per channel would show in the comparison.
            line[x * 4 + 0] = static_cast<quint16>(x * 701 + y);
            line[x * 4 + 1] = static_cast<quint16>(y * 1013 + 3);
            line[x * 4 + 2] = static_cast<quint16>((x * y * 37) ^ 0x5a5a);
            line[x * 4 + 3] = 0xffff;
        }
    }
    ASSERT_TRUE(deep.save(pathOf("back.png"), "PNG"));
    const QByteArray jpegBytes = fileBytes(pathOf("front.jpg"));
    const QByteArray pngBytes = fileBytes(pathOf("back.png"));

    const QString destination = pathOf("pair.tif");
    QString error;
    ASSERT_TRUE(saveMultiPageTiff({ pathOf("front.jpg"), pathOf("back.png") }, destination, {}, &error))
        << error.toStdString();
    const std::vector<TiffPage> pages = readTiffPages(destination);
    ASSERT_EQ(pages.size(), 2u);

    // Qt's decoding of the same file is the reference, so the page has to equal the decoded JPEG
    // byte for byte, not the image drawn above.
    const QImage decodedFront = QImageReader(pathOf("front.jpg")).read().convertToFormat(QImage::Format_RGB888);
    const TiffPage& first = pages[0];
    EXPECT_EQ(first.bitsPerSample, 8);
    EXPECT_EQ(first.samples, 3);
    EXPECT_EQ(first.compression, COMPRESSION_ADOBE_DEFLATE);
    EXPECT_EQ(first.resolutionUnit, RESUNIT_INCH);
    EXPECT_FLOAT_EQ(first.xResolution, 300.0f);
    ASSERT_EQ(first.pixels.size(), size_t(120 * 80 * 3));
    for (int y = 0; y < 80; ++y) {
        // A row is 120*3 = 360 bytes. Qt's rows are addressed through their own start because an
        // image line may be padded.
        ASSERT_EQ(std::memcmp(first.pixels.data() + y * 360, decodedFront.constScanLine(y), 360), 0) << "row " << y;
    }

    const QImage decodedBack = QImageReader(pathOf("back.png")).read();
    // The rows are read as 16-bit words below, which holds only if the reader kept 64 bits per
    // pixel.
    ASSERT_EQ(decodedBack.depth(), 64);
    const TiffPage& second = pages[1];
    EXPECT_EQ(second.bitsPerSample, 16);
    EXPECT_EQ(second.samples, 3);
    EXPECT_EQ(second.compression, COMPRESSION_ADOBE_DEFLATE);
    ASSERT_EQ(second.pixels.size(), size_t(90 * 60 * 3 * 2));
    // libtiff hands out 16-bit samples in the host's byte order, so they can be compared directly
    // with Qt's words.
    const auto* samples = reinterpret_cast<const quint16*>(second.pixels.data());
    for (int y = 0; y < 60; ++y) {
        const auto* line = reinterpret_cast<const quint16*>(decodedBack.constScanLine(y));
        for (int x = 0; x < 90; ++x) {
            for (int s = 0; s < 3; ++s) {
                // The page has three samples per pixel, Qt's line four. For x=2, y=1, s=1 the two
                // positions are (90+2)*3+1 = 277 and 2*4+1 = 9.
                ASSERT_EQ(samples[(y * 90 + x) * 3 + s], line[x * 4 + s]) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(fileBytes(pathOf("front.jpg")), jpegBytes);
    EXPECT_EQ(fileBytes(pathOf("back.png")), pngBytes);
}

// The page's pixels as 8-bit RGB rows, or as grey rows for a one-sample page.
QImage pageImage(const TiffPage& page)
{
    const QImage::Format format = page.samples == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
    const int rowBytes = static_cast<int>(page.width) * page.samples;
    QImage image(static_cast<int>(page.width), static_cast<int>(page.height), format);
    image.fill(0);
    // A page that is not 8-bit, or whose byte count does not fit its size, becomes a null image.
    // Padded edge tiles would fail this too, so it suits pages stored in strips.
    if (page.pixels.size() != size_t(rowBytes) * page.height || page.bitsPerSample != 8) {
        return {};
    }
    for (int y = 0; y < image.height(); ++y) {
        // Copied row by row because QImage pads lines to a multiple of four bytes: 37 RGB pixels
        // take 111 bytes in a line of 112.
        std::memcpy(image.scanLine(y), page.pixels.data() + size_t(y) * rowBytes, size_t(rowBytes));
    }
    return image;
}

TEST_F(TiffPagesTest, PaletteAndOneBitPngsKeepTheirColours)
{
    QImage palette(37, 21, QImage::Format_Indexed8);
    palette.setColorTable({ qRgb(200, 30, 40), qRgb(10, 180, 60), qRgb(20, 40, 220), qRgb(250, 250, 10) });
    // 45 one-bit pixels fill five bytes and five bits of a sixth, so the unused bits at the end of
    // a row are covered as well.
    QImage bits(45, 19, QImage::Format_Mono);
    bits.setColorTable({ qRgb(0, 0, 0), qRgb(255, 255, 255) });
    // A palette holding nothing but greys, for which a page of one sample can carry the same
    // colours as one of three.
    QImage grey(23, 17, QImage::Format_Indexed8);
    grey.setColorTable({ qRgb(0, 0, 0), qRgb(90, 90, 90), qRgb(170, 170, 170), qRgb(255, 255, 255) });
    for (QImage* image : { &palette, &bits, &grey }) {
        for (int y = 0; y < image->height(); ++y) {
            for (int x = 0; x < image->width(); ++x) {
                // In indexed images setPixel takes a table index, not a colour, and the remainder
                // keeps it inside the table: x=3, y=2 with four colours gives 11 % 4 = 3.
                image->setPixel(x, y, static_cast<uint>((x * 3 + y) % image->colorCount()));
            }
        }
    }
    ASSERT_TRUE(palette.save(pathOf("palette.png"), "PNG"));
    ASSERT_TRUE(bits.save(pathOf("bits.png"), "PNG"));
    ASSERT_TRUE(grey.save(pathOf("grey.png"), "PNG"));
    for (const char* name : { "palette.png", "bits.png", "grey.png" }) {
        SCOPED_TRACE(name);
        const QImage read = QImageReader(pathOf(name)).read();
        ASSERT_FALSE(read.isNull());
        // Makes sure the case still tests what it is meant to: had the PNG come back as plain RGB,
        // no palette would be involved.
        ASSERT_TRUE(read.format() == QImage::Format_Indexed8 || read.format() == QImage::Format_Mono) << read.format();
        QString error;
        ASSERT_TRUE(saveMultiPageTiff({ pathOf(name), pathOf(name) }, pathOf("out.tif"), {}, &error))
            << error.toStdString();
        const std::vector<TiffPage> pages = readTiffPages(pathOf("out.tif"));
        ASSERT_EQ(pages.size(), 2u);
        const QImage page = pageImage(pages[0]);
        ASSERT_FALSE(page.isNull());
        // The source is converted to the format the page turned out to have, so either grey or RGB
        // storage passes as long as the colours agree.
        EXPECT_TRUE(page == read.convertToFormat(page.format()));
        // A save does not overwrite. With the old file in place the next result would get another
        // name, and the check would read the earlier pages again.
        QFile::remove(pathOf("out.tif"));
    }
}

TEST_F(TiffPagesTest, AJpegCutShortFailsTheSave)
{
    QImage photo(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        for (int x = 0; x < photo.width(); ++x) {
            photo.setPixel(x, y, qRgb((x * 7) & 0xff, (y * 5) & 0xff, (x ^ y) & 0xff));
        }
    }
    // Progressive coding stores the picture in several scans, so a cut can leave rows that are
    // complete but coarse, unlike the top-down loss in a baseline file.
    QImageWriter progressive(pathOf("progressive.jpg"), "JPG");
    progressive.setProgressiveScanWrite(true);
    ASSERT_TRUE(progressive.write(photo));
    // This file then receives the progressive one as its preview. A complete JPEG with an end
    // marker of its own thus sits before the main pixels, and finding some end marker does not
    // prove the picture is whole.
    ASSERT_TRUE(photo.save(pathOf("whole.jpg"), "JPG", 95));
    // A camera's date and preview in front of the pixels.
    ASSERT_TRUE(runExiftool({ "-q", "-overwrite_original", "-DateTimeOriginal=2001:02:03 04:05:06",
        "-ThumbnailImage<=" + pathOf("progressive.jpg"), pathOf("whole.jpg") }));
    writeTestTiff(pathOf("back.tif"), {});
    for (const char* name : { "whole.jpg", "progressive.jpg" }) {
        SCOPED_TRACE(name);
        QString error;
        // The uncut file has to save first, so that the failures below can be put down to the cut.
        EXPECT_TRUE(saveMultiPageTiff({ pathOf(name), pathOf("back.tif") }, pathOf("out.tif"), {}, &error))
            << error.toStdString();
        QFile::remove(pathOf("out.tif"));

        const QByteArray whole = fileBytes(pathOf(name));
        // The first length loses a third of the file. The second drops just the two-byte end
        // marker, where a decoder may still deliver every pixel, so the missing marker itself has
        // to be noticed.
        for (const int kept : { whole.size() * 2 / 3, whole.size() - 2 }) {
            QFile cut(pathOf("cut.jpg"));
            ASSERT_TRUE(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
            cut.write(whole.left(kept));
            cut.close();
            // Taken after the cut file is written, so that it counts as present, and repeated for
            // each length.
            const QStringList before = entries();
            EXPECT_FALSE(saveMultiPageTiff({ pathOf("cut.jpg"), pathOf("back.tif") }, pathOf("out.tif"), {}, &error));
            EXPECT_TRUE(error.contains(QLatin1String("cut short"))) << error.toStdString();
            // Neither an output nor a temporary file may remain after the failed save.
            EXPECT_EQ(entries(), before);
        }
    }
}

TEST_F(TiffPagesTest, JpegPagesDisplayAsTheirSourcesDo)
{
    QImage photo(40, 24, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        for (int x = 0; x < photo.width(); ++x) {
            // Red grows with x, green with y, and blue marks one corner of 10 by 6 pixels. No turn
            // or mirroring maps this picture onto itself, so each of the eight orientations looks
            // different.
            photo.setPixel(x, y, qRgb(x * 6, y * 10, (x < 10 && y < 6) ? 255 : 0));
        }
    }
    // 300 dots per inch across and 600 down; the difference makes a missing swap of the two
    // visible.
    photo.setDotsPerMeterX(11811);
    photo.setDotsPerMeterY(23622);
    writeTestTiff(pathOf("back.tif"), {});
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QString source = pathOf(QStringLiteral("turned-%1.jpg").arg(orientation));
        ASSERT_TRUE(photo.save(source, "JPG", 90));
        // The # makes exiftool take the number as it is instead of a description of the
        // orientation.
        ASSERT_TRUE(
            runExiftool({ "-q", "-overwrite_original", QStringLiteral("-Orientation#=%1").arg(orientation), source }));
        QImageReader shown(source);
        // Qt leaves the orientation tag unapplied unless told otherwise, so this is what makes the
        // reference the picture as a viewer shows it.
        shown.setAutoTransform(true);
        const QImage expected = shown.read().convertToFormat(QImage::Format_RGB888);
        // Orientations 5 to 8 exchange rows and columns, turning 40 by 24 into 24 by 40. This
        // confirms that the tag reached the source before the page is judged by it.
        ASSERT_EQ(expected.width(), orientation >= 5 ? 24 : 40);

        QString error;
        const QString saved = pathOf(QStringLiteral("turned-%1.tif").arg(orientation));
        ASSERT_TRUE(saveMultiPageTiff({ source, pathOf("back.tif") }, saved, {}, &error)) << error.toStdString();
        const std::vector<TiffPage> pages = readTiffPages(saved);
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_TRUE(pageImage(pages[0]) == expected);
        // When width and height trade places the two resolutions have to follow, or the page would
        // print at the wrong proportions.
        EXPECT_FLOAT_EQ(pages[0].xResolution, orientation >= 5 ? 600.0f : 300.0f);
        EXPECT_FLOAT_EQ(pages[0].yResolution, orientation >= 5 ? 300.0f : 600.0f);
        // Shown as it is: no orientation of its own.
        EXPECT_EQ(runExiftool({ "-s3", "-n", "-IFD0:Orientation", saved }).value_or("?").trimmed(), QString());
    }
}

// What one page of a TIFF says about its source: first-directory texts, EXIF values, XMP and IPTC.
struct CarriedTags {
    QString make;
    QString model;
    QString dateTimeOriginal;
    double exposureTime = 0;
    QByteArray xmp;
    QByteArray iptc;
    // Stays 0 when the page has no such tag.
    uint16_t orientation = 0;
};

// Pages count from 0. A file that cannot be opened and a page that does not exist both give empty
// tags, so callers check the page count separately.
CarriedTags carriedTags(const QString& path, int page)
{
    CarriedTags carried;
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (tiff == nullptr || !TIFFSetDirectory(tiff, static_cast<tdir_t>(page))) {
        if (tiff != nullptr) {
            TIFFClose(tiff);
        }
        return carried;
    }
    const char* text = nullptr;
    // The text belongs to libtiff and is copied into a QString before the handle moves on or
    // closes.
    if (TIFFGetField(tiff, TIFFTAG_MAKE, &text)) {
        carried.make = QString::fromUtf8(text);
    }
    if (TIFFGetField(tiff, TIFFTAG_MODEL, &text)) {
        carried.model = QString::fromUtf8(text);
    }
    TIFFGetField(tiff, TIFFTAG_ORIENTATION, &carried.orientation);
    uint32_t size = 0;
    void* data = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_XMLPACKET, &size, &data)) {
        carried.xmp = QByteArray(static_cast<const char*>(data), static_cast<int>(size));
    }
    if (TIFFGetField(tiff, TIFFTAG_RICHTIFFIPTC, &size, &data)) {
        const TIFFField* field = TIFFFieldWithTag(tiff, TIFFTAG_RICHTIFFIPTC);
        // The count is in units of the field's type, which differs between libtiff versions: a
        // size of 10 means 40 bytes when the type is LONG and 10 bytes otherwise.
        const int unit = TIFFFieldDataType(field) == TIFF_LONG ? 4 : 1;
        carried.iptc = QByteArray(static_cast<const char*>(data), static_cast<int>(size) * unit);
    }
    toff_t exif = 0;
    // Reading the EXIF directory makes it the current one, so the page's own fields have to be
    // fetched before this point.
    if (TIFFGetField(tiff, TIFFTAG_EXIFIFD, &exif) && TIFFReadEXIFDirectory(tiff, exif)) {
        if (TIFFGetField(tiff, EXIFTAG_DATETIMEORIGINAL, &text)) {
            carried.dateTimeOriginal = QString::fromUtf8(text);
        }
        // libtiff writes either a float or a double through this pointer, depending on how it
        // defines the field. Eight aligned bytes take both, and the field's get size then tells
        // which of them arrived.
        alignas(8) unsigned char exposure[8] = {};
        if (TIFFGetField(tiff, EXIFTAG_EXPOSURETIME, exposure)) {
            if (TIFFFieldSetGetSize(TIFFFieldWithTag(tiff, EXIFTAG_EXPOSURETIME)) == 8) {
                std::memcpy(&carried.exposureTime, exposure, sizeof(double));
            } else {
                float single = 0;
                std::memcpy(&single, exposure, sizeof(float));
                carried.exposureTime = single;
            }
        }
    }
    TIFFClose(tiff);
    return carried;
}

TEST_F(TiffPagesTest, EachPageCarriesItsSourcesOwnTags)
{
    QImage photo(40, 24, QImage::Format_RGB32);
    photo.fill(Qt::darkYellow);
    ASSERT_TRUE(photo.save(pathOf("camera.jpg"), "JPG"));
    ASSERT_TRUE(photo.save(pathOf("phone.png"), "PNG"));
    // The three sources are a JPEG, a PNG and a TIFF, formats that each hold their tags in a
    // different place.
    writeTestTiff(pathOf("scanner.tif"), {});
    ASSERT_TRUE(runExiftool({ "-q", "-m", "-overwrite_original", "-Make=CameraCo", "-Model=C 1", "-Orientation#=6",
        "-DateTimeOriginal=1987:06:05 04:03:02", "-ExposureTime=0.01", "-XMP-dc:Creator=Ann", "-IPTC:By-line=Bob",
        pathOf("camera.jpg") }));
    ASSERT_TRUE(runExiftool(
        { "-q", "-m", "-overwrite_original", "-Make=PhoneCo", "-Model=P 2", "-DateTimeOriginal=1990:01:02 03:04:05",
            "-ExposureTime=0.5", "-XMP-dc:Creator=Cleo", "-IPTC:By-line=Dan", pathOf("phone.png") }));
    ASSERT_TRUE(runExiftool({ "-q", "-m", "-overwrite_original", "-Make=ScannerCo", "-Model=S 3",
        "-DateTimeOriginal=1979:11:12 13:14:15", "-ExposureTime=0.25", pathOf("scanner.tif") }));

    QString error;
    ASSERT_TRUE(saveMultiPageTiff(
        { pathOf("camera.jpg"), pathOf("phone.png"), pathOf("scanner.tif") }, pathOf("out.tif"), {}, &error))
        << error.toStdString();
    // Later checks ask for pages 0 to 2, and a missing page would look like one without tags.
    ASSERT_EQ(readTiffPages(pathOf("out.tif")).size(), 3u);
    // A null creator demands that the page has no XMP at all. A null byline just leaves the IPTC
    // data unchecked, and an empty date means that none may be present.
    struct Expected {
        const char* make;
        const char* model;
        const char* date;
        double exposure;
        const char* creator;
        const char* byline;
    };
    // Later pages keep no date, comment or XMP: readers would take those for the file's own.
    const Expected expected[] = {
        { "CameraCo", "C 1", "1987:06:05 04:03:02", 0.01, "Ann", "Bob" },
        { "PhoneCo", "P 2", "", 0.5, nullptr, "Dan" },
        { "ScannerCo", "S 3", "", 0.25, nullptr, nullptr },
    };
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        const CarriedTags carried = carriedTags(pathOf("out.tif"), page);
        EXPECT_EQ(carried.make, expected[page].make);
        EXPECT_EQ(carried.model, expected[page].model);
        EXPECT_EQ(carried.dateTimeOriginal, expected[page].date);
        // The value may have passed through a 32-bit float, which cannot hold 0.01 exactly, so a
        // small difference is allowed.
        EXPECT_NEAR(carried.exposureTime, expected[page].exposure, 1e-6);
        if (expected[page].creator != nullptr) {
            EXPECT_TRUE(carried.xmp.contains(expected[page].creator)) << carried.xmp.toStdString();
        } else {
            EXPECT_TRUE(carried.xmp.isEmpty()) << carried.xmp.toStdString();
        }
        if (expected[page].byline != nullptr) {
            EXPECT_TRUE(carried.iptc.contains(expected[page].byline)) << carried.iptc.toHex().toStdString();
        }
        // Both 0, for no tag, and 1 mean upright. The camera picture was marked 6, so keeping that
        // value would turn its pixels a second time.
        EXPECT_LE(carried.orientation, 1) << "the page is turned already";
    }
    // The file's own tags, as both readers see them, are the first page's.
    const QJsonObject tags = readTagsWithExiftool(pathOf("out.tif"));
    EXPECT_EQ(tags.value("DateTimeOriginal").toString(), "1987:06:05 04:03:02");
    EXPECT_EQ(tags.value("Creator").toString(), "Ann");
    EXPECT_EQ(tags.value("By-line").toString(), "Bob");
    // A second, independent reader, since programs can differ in which directory they take a tag
    // from. It prints bare values, one to a line, for the two keys asked for.
    QProcess exiv2;
    exiv2.start(
        "exiv2", { "-q", "-Pv", "-K", "Exif.Image.Make", "-K", "Exif.Photo.DateTimeOriginal", pathOf("out.tif") });
    ASSERT_TRUE(exiv2.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(exiv2.readAllStandardOutput()), "CameraCo\n1987:06:05 04:03:02\n");
}

// What exiftool lists of a file, without what only says where the file and its strips lie.
QStringList listingWithoutPositions(const QString& path)
{
    // Listing duplicates and the group of each tag shows when a tag landed in a different
    // directory or was written twice.
    const std::optional<QString> listing = runExiftool({ "-a", "-G1", "-s", path });
    if (!listing) {
        return {};
    }
    QStringList lines;
    for (const QString& line : listing->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // exiftool pads the group column to 16 characters, so the tag name starts there and runs
        // to the next space.
        const QString name = line.mid(16).section(QLatin1Char(' '), 0, 0);
        // The System group holds the file's name, size and times, which differ between any two
        // files. Strip and tile offsets move with the layout, while their byte counts stay in the
        // comparison.
        if (!line.startsWith(QLatin1String("[System]")) && name != QLatin1String("StripOffsets")
            && name != QLatin1String("TileOffsets")) {
            lines << line;
        }
    }
    return lines;
}

TEST_F(TiffPagesTest, TagsWrittenThroughAStandInMatchTagsWrittenIntoTheFile)
{
    QImage photo(40, 24, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    ASSERT_TRUE(photo.save(pathOf("camera.jpg"), "JPG"));
    writeTestTiff(pathOf("scanner.tif"), {});
    writeTestTiff(pathOf("back.tif"), {});
    // The source starts with values of its own in EXIF, XMP, IPTC and GPS, so the comparison also
    // covers tags that are replaced and tags that are kept.
    ASSERT_TRUE(runExiftool({ "-q", "-m", "-overwrite_original", "-Make=CameraCo", "-Model=C 1",
        "-DateTimeOriginal=1987:06:05 04:03:02", "-UserComment=old comment", "-XMP-dc:Creator=Ann", "-IPTC:By-line=Bob",
        "-IPTC:Country-PrimaryLocationCode=SE", "-GPSLatitude=10", "-GPSLatitudeRef=N", pathOf("camera.jpg") }));
    ASSERT_TRUE(runExiftool({ "-q", "-m", "-overwrite_original", "-Make=ScannerCo", "-ImageDescription=scanned",
        "-XMP-dc:Title=Box 3", pathOf("scanner.tif") }));

    const QDateTime date(QDate(1968, 7, 14), QTime(9, 30));
    struct MetadataCase {
        const char* name;
        MetadataRef metadata;
    };
    // The sets vary what tag writing can get wrong: southern and western coordinates, commas
    // inside a list item, a line feed within a value and text outside ASCII.
    const MetadataCase cases[] = {
        { "no place",
            Metadata().with(
                { .date = date, .describe = QStringLiteral("At the lake"), .people = QStringList { "Alice" } }) },
        { "GPS south-west",
            Metadata().with({ .date = date,
                .describe = QStringLiteral("Harbour"),
                .people = QStringList { "Bob", "Carol" },
                .place = Metadata::makeTarnvel(QStringLiteral("Pier 2"), QStringLiteral("Valparaíso"), std::nullopt,
                    QStringLiteral("Chile"), QStringLiteral("CL"),
                    VXLocation::locationUsingLatitude(-33.0472, -71.6127)) }) },
        { "people with commas", Metadata().with({ .people = QStringList { "Smith, John", "Doe, Jane" } }) },
        { "description with a line feed",
            Metadata().with(
                { .date = date, .describe = QStringLiteral("First line\nSecond line"), .people = QStringList {} }) },
        { "non-ASCII",
            Metadata().with({ .date = date,
                .describe = QStringLiteral("Zoë und Jürgen in Köln — 東京"),
                .people = QStringList { "Zoë", "Jürgen" },
                .place = Metadata::makeTarnvel(std::nullopt, QStringLiteral("Köln"),
                    QStringLiteral("Nordrhein-Westfalen"), QStringLiteral("Deutschland"), QStringLiteral("DE"),
                    VXLocation::locationUsingLatitude(50.9375, 6.9603)) }) },
    };
    // Two kinds of first page with five sets of tags make ten rounds, each leading to two saves of
    // the same sources.
    for (const char* front : { "camera.jpg", "scanner.tif" }) {
        for (const MetadataCase& metadataCase : cases) {
            SCOPED_TRACE(std::string(front) + ", " + metadataCase.name);
            // One list serves both ways of writing, so a difference between the files can come
            // only from the way the tags got in.
            const std::vector<TagText> tags = overrulingCarriedTags(metadataCase.metadata->tagTextsForWriting());
            const std::vector<QString> sources { pathOf(front), pathOf("back.tif") };
            QString error;
            // The reference: the pages written, then exiftool writing the tags into the whole file.
            const std::optional<QString> reference = saveMultiPageTiff(sources, pathOf("reference.tif"), {}, &error);
            ASSERT_TRUE(reference) << error.toStdString();
            ASSERT_TRUE(writeTagsWithExiftool(tags, *reference));
            // The tag tool rewrites only a one-pixel stand-in of the first page.
            std::vector<TiffPage> rewritten;
            const std::optional<QString> saved = saveMultiPageTiff(
                sources, pathOf("saved.tif"),
                [&](const QString& path) {
                    // The file is inspected before exiftool changes it, because the save may
                    // remove it once this callback has returned.
                    rewritten = readTiffPages(path);
                    return writeTagsWithExiftool(tags, path);
                },
                &error);
            ASSERT_TRUE(saved) << error.toStdString();
            // Checked before the element is used; an empty list would mean that the callback was
            // not called or its file was unreadable.
            ASSERT_EQ(rewritten.size(), 1u);
            EXPECT_EQ(rewritten[0].width * rewritten[0].height, 1u);

            const QStringList expected = listingWithoutPositions(*reference);
            // A failed exiftool run gives an empty listing, and two of those would compare as
            // equal.
            ASSERT_FALSE(expected.isEmpty());
            // Compared line by line, so the order of the tags has to match as well as their
            // values.
            EXPECT_EQ(listingWithoutPositions(*saved), expected);
            const std::vector<TiffPage> referencePages = readTiffPages(*reference);
            const std::vector<TiffPage> savedPages = readTiffPages(*saved);
            ASSERT_EQ(savedPages.size(), 2u);
            ASSERT_EQ(referencePages.size(), 2u);
            for (size_t page = 0; page < 2; ++page) {
                EXPECT_TRUE(savedPages[page].pixels == referencePages[page].pixels) << "page " << page;
            }
            EXPECT_EQ(entries().filter(QStringLiteral(".MultiPage-")), QStringList());
            // The next round uses the same names, and a save gives way to a file that is already
            // there.
            QFile::remove(*reference);
            QFile::remove(*saved);
        }
    }
}

TEST_F(TiffPagesTest, TagsWrittenBesideTheLaterPagesLandOnTheFirstPageOnly)
{
    QImage photo(40, 24, QImage::Format_RGB32);
    photo.fill(Qt::darkMagenta);
    ASSERT_TRUE(photo.save(pathOf("camera.jpg"), "JPG"));
    ASSERT_TRUE(photo.save(pathOf("phone.jpg"), "JPG"));
    // 700*530*3*2 = 2226000 bytes in 76 strips, much more than the small photos hold, so that
    // writing this page takes longer while tags are being written.
    TestTiff scan;
    scan.width = 700;
    scan.height = 530;
    scan.bitsPerSample = 16;
    scan.rowsPerStrip = 7;
    writeTestTiff(pathOf("scanner.tif"), scan);
    ASSERT_TRUE(runExiftool({ "-q", "-m", "-overwrite_original", "-Make=CameraCo", pathOf("camera.jpg") }));
    ASSERT_TRUE(runExiftool({ "-q", "-m", "-overwrite_original", "-Make=PhoneCo", pathOf("phone.jpg") }));
    ASSERT_TRUE(runExiftool({ "-q", "-m", "-overwrite_original", "-Make=ScannerCo", pathOf("scanner.tif") }));
    const MetadataRef metadata = Metadata().with({ .date = QDateTime(QDate(1968, 7, 14), QTime(9, 30)),
        .describe = QStringLiteral("Harbour"),
        .people = QStringList { "Bob" },
        .place = Metadata::makeTarnvel(QStringLiteral("Pier 2"), QStringLiteral("Valparaíso"), std::nullopt,
            QStringLiteral("Chile"), QStringLiteral("CL"), VXLocation::locationUsingLatitude(-33.0472, -71.6127)) });
    const std::vector<TagText> tags = overrulingCarriedTags(metadata->tagTextsForWriting());

    // The make at each position belongs to the source at the same position, which ties every page
    // to the file it came from.
    struct Order {
        const char* name;
        std::vector<QString> sources;
        std::vector<const char*> makes;
    };
    // The tagged first page is a photo in one order and the scan in the other, so both kinds also
    // appear among the later pages.
    const Order orders[] = {
        { "photo first", { pathOf("camera.jpg"), pathOf("phone.jpg"), pathOf("scanner.tif") },
            { "CameraCo", "PhoneCo", "ScannerCo" } },
        { "scan first", { pathOf("scanner.tif"), pathOf("camera.jpg"), pathOf("phone.jpg") },
            { "ScannerCo", "CameraCo", "PhoneCo" } },
    };
    for (const Order& order : orders) {
        SCOPED_TRACE(order.name);
        QString error;
        // The same sources saved without tags serve as the reference for the pixels of all three
        // pages.
        const std::optional<QString> untagged = saveMultiPageTiff(order.sources, pathOf("untagged.tif"), {}, &error);
        ASSERT_TRUE(untagged) << error.toStdString();
        const std::optional<QString> saved = saveMultiPageTiff(
            order.sources, pathOf("saved.tif"), [&](const QString& path) { return writeTagsWithExiftool(tags, path); },
            &error);
        ASSERT_TRUE(saved) << error.toStdString();

        const std::vector<TiffPage> pages = readTiffPages(*saved);
        const std::vector<TiffPage> untaggedPages = readTiffPages(*untagged);
        ASSERT_EQ(pages.size(), 3u);
        ASSERT_EQ(untaggedPages.size(), 3u);
        for (int page = 0; page < 3; ++page) {
            SCOPED_TRACE(page);
            EXPECT_TRUE(pages[size_t(page)].pixels == untaggedPages[size_t(page)].pixels);
            const CarriedTags carried = carriedTags(*saved, page);
            // The written tags contain no make of these sources, so each page must still show its
            // own, the first one included.
            EXPECT_EQ(carried.make, order.makes[size_t(page)]);
            if (page == 0) {
                EXPECT_EQ(carried.dateTimeOriginal, "1968:07:14 09:30:00");
                EXPECT_TRUE(carried.xmp.contains("Harbour")) << carried.xmp.toStdString();
                EXPECT_TRUE(carried.xmp.contains("Bob")) << carried.xmp.toStdString();
                // The city is looked for as UTF-8 bytes, C3 AD being the accented letter. Below,
                // the unaccented beginning is enough to show that the city is absent.
                EXPECT_TRUE(carried.iptc.contains("Valpara\xc3\xadso")) << carried.iptc.toHex().toStdString();
            } else {
                EXPECT_EQ(carried.dateTimeOriginal, "");
                EXPECT_FALSE(carried.xmp.contains("Harbour")) << carried.xmp.toStdString();
                EXPECT_FALSE(carried.iptc.contains("Valpara")) << carried.iptc.toHex().toStdString();
            }
        }
        const QJsonObject read = readTagsWithExiftool(*saved);
        // EXIF stores coordinates without a sign and the hemisphere apart from them, so -33.0472
        // reads as 33.0472 with S, and the negative longitude as W.
        EXPECT_NEAR(read.value("GPSLatitude").toDouble(), 33.0472, 1e-4);
        EXPECT_EQ(read.value("GPSLatitudeRef").toString(), "S");
        EXPECT_EQ(read.value("GPSLongitudeRef").toString(), "W");
        EXPECT_EQ(entries().filter(QStringLiteral(".MultiPage-")), QStringList());
        QFile::remove(*untagged);
        QFile::remove(*saved);
    }
}

TEST_F(TiffPagesTest, OnlyRegularFilesAreOpened)
{
    writeTestTiff(pathOf("back.tif"), {});
    // Opening a pipe for reading blocks until something opens it for writing, and nothing here
    // does. The kind of file therefore has to be checked before it is opened.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pathOf("pipe.jpg")).constData(), 0600), 0);
    // The suffix promises a TIFF, so the name alone would let this directory through.
    QDir(folder.path()).mkdir("folder.tif");
    for (const char* name : { "pipe.jpg", "folder.tif" }) {
        SCOPED_TRACE(name);
        QString error;
        EXPECT_FALSE(saveMultiPageTiff({ pathOf(name), pathOf("back.tif") }, pathOf("out.tif"), {}, &error));
        EXPECT_TRUE(error.contains(QLatin1String("not a regular file"))) << error.toStdString();
        // The same file is tried as a later page too, since the check has to cover every source
        // and not just the first.
        EXPECT_FALSE(saveMultiPageTiff({ pathOf("back.tif"), pathOf(name) }, pathOf("out.tif"), {}, &error));
    }
    EXPECT_FALSE(QFile::exists(pathOf("out.tif")));
}

TEST_F(TiffPagesTest, DngIsDevelopedIntoASixteenBitPage)
{
    // The outcome depends on the libtiff at hand, so a failed write skips the test instead of
    // failing it.
    if (!writeTestDng(pathOf("front.dng"), 64, 48)) {
        GTEST_SKIP() << "no DNG can be made here";
    }
    writeTestTiff(pathOf("back.tif"), {});
    QString error;
    ASSERT_TRUE(saveMultiPageTiff({ pathOf("front.dng"), pathOf("back.tif") }, pathOf("out.tif"), {}, &error))
        << error.toStdString();
    const std::vector<TiffPage> pages = readTiffPages(pathOf("out.tif"));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].bitsPerSample, 16);
    EXPECT_EQ(pages[0].samples, 3);
    // Size and colours are left to the raw conversion; what counts here is three 16-bit samples
    // and pixels that decode.
    EXPECT_GT(pages[0].width, 0u);
    EXPECT_FALSE(pages[0].pixels.empty());
}

TEST_F(TiffPagesTest, AnExistingFileIsNeverReplaced)
{
    writeTestTiff(pathOf("front.tif"), {});
    writeTestTiff(pathOf("back.tif"), {});
    const QString destination = pathOf("front MultiPage.tif");
    {
        // The inner block closes the file at its end, so its content is on disk before the first
        // save looks at the name.
        QFile taken(destination);
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
        taken.write("earlier save");
    }
    const std::optional<QString> first
        = saveMultiPageTiff({ pathOf("front.tif"), pathOf("back.tif") }, destination, {});
    const std::optional<QString> second
        = saveMultiPageTiff({ pathOf("front.tif"), pathOf("back.tif") }, destination, {});
    // Both results are used below and must exist; the saves above pass no error text to report.
    ASSERT_TRUE(first && second);
    // The number goes before the suffix and starts at 2, the taken name counting as the first. The
    // second save finds that one taken as well and moves on to 3.
    EXPECT_EQ(*first, pathOf("front MultiPage-2.tif"));
    EXPECT_EQ(*second, pathOf("front MultiPage-3.tif"));
    EXPECT_EQ(fileBytes(destination), QByteArray("earlier save"));
    EXPECT_EQ(readTiffPages(*second).size(), 2u);
}

TEST_F(TiffPagesTest, FailuresLeaveNothingBehind)
{
    writeTestTiff(pathOf("back.tif"), {});
    {
        QFile broken(pathOf("broken.tif"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        // The header is valid, but the four bytes after it place the first directory at
        // 0x7f7f7f7f, or 2139062143, in a file of 104 bytes.
        broken.write(QByteArray("II*\0", 4) + QByteArray(100, '\x7f'));
        QFile notAnImage(pathOf("notes.jpg"));
        ASSERT_TRUE(notAnImage.open(QIODevice::WriteOnly));
        notAnImage.write("plain text");
    }
    // Cut a valid TIFF short so that its pixels cannot all be read.
    TestTiff large;
    large.width = 300;
    large.height = 300;
    // As many rows as the image has, hence one strip. Both helpers below need that, since they
    // refuse a directory entry that points to an array.
    large.rowsPerStrip = 300;
    large.compression = COMPRESSION_LZW;
    writeTestTiff(pathOf("cut.tif"), large);
    ASSERT_TRUE(claimMissingPixels(pathOf("cut.tif")));
    // An uncompressed one whose strip runs past the end of the file.
    large.compression = COMPRESSION_NONE;
    writeTestTiff(pathOf("short.tif"), large);
    ASSERT_TRUE(moveStripPastTheEnd(pathOf("short.tif")));
    // Taken once all sources exist, the damaged ones included, so it holds for every case below.
    const QStringList before = entries();
    // The tag write starts on a stand-in as soon as the first page is in the file, beside the
    // later pages; a later page that fails still leaves nothing behind.
    const std::vector<std::pair<std::vector<QString>, bool>> cases {
        { { pathOf("broken.tif"), pathOf("back.tif") }, false },
        { { pathOf("back.tif"), pathOf("notes.jpg") }, true },
        { { pathOf("missing.png"), pathOf("back.tif") }, false },
        { { pathOf("back.tif"), pathOf("cut.tif") }, true },
        { { pathOf("back.tif"), pathOf("short.tif") }, true },
        { { pathOf("back.tif"), pathOf("back.tif") }, true },
    };
    // The flag says whether the tag callback is expected to run: true where the first source is
    // good, false where the save already fails on it.
    for (const auto& [sources, firstPageWritten] : cases) {
        SCOPED_TRACE(sources.back().toStdString());
        bool finished = false;
        QString error;
        const std::optional<QString> saved = saveMultiPageTiff(
            sources, pathOf("out.tif"),
            [&](const QString& path) {
                finished = true;
                // The path handed over is a temporary file, not the destination, which must not
                // exist yet while tags are being written.
                EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QLatin1String(".MultiPage-")));
                EXPECT_FALSE(QFile::exists(pathOf("out.tif")));
                // Refusing the tags makes the save fail even with two good sources, as in the last
                // case, so cleaning up after a failed tag write is covered too.
                return false;
            },
            &error);
        EXPECT_FALSE(saved);
        EXPECT_FALSE(error.isEmpty());
        // In the cases where a later page fails this shows that the callback had run anyway, so
        // its temporary file was there to be removed.
        EXPECT_EQ(finished, firstPageWritten);
        EXPECT_EQ(entries(), before);
    }
}

}
