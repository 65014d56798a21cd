/*
 * Builds small JPEG, PNG and TIFF files, some of them forged or damaged, and checks how the scan
 * code receives them. The fixture fills a fresh temporary folder before each test with sources
 * that are good, not images, several pages long or declared far too large. scanFileProblem is
 * asked what keeps a file from being a scan, and saveMultiPageTiff is made to refuse such files or
 * to join good ones into a TIFF. Saved pages are read back and compared with libjpeg's own decode
 * or with the profile that was put into the PNG.
 */
#include "Model/ScanFileCheck.h"
#include "metadata/TiffPages.h"

#include "TestImages.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <tiffio.h>

#include "CapturedOutput.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

namespace {

// How a test JPEG is coded.
struct TestJpeg {
    // The pixel limit cases 1536 and 1535 count on this default size, so changing it means
    // changing them.
    int width = 48;
    int height = 32;
    // Layout of the samples handed to libjpeg, which sets the bytes per pixel of a row. It may
    // differ from the stored space: the YCCK file is made from CMYK input.
    J_COLOR_SPACE input = JCS_RGB;
    // What the file stores: JCS_YCbCr, JCS_GRAYSCALE, JCS_CMYK or JCS_YCCK.
    J_COLOR_SPACE stored = JCS_YCbCr;
    // Tells readers that the inks are stored inverted; without it CMYK samples are taken as they
    // are.
    bool adobeMarker = false;
};

int componentsOf(J_COLOR_SPACE space)
{
    return space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
}

bool writeTestJpeg(const QString& path, const TestJpeg& spec)
{
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (file == nullptr) {
        return false;
    }
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    // The error manager has to be in place before the compressor is created, since creating it can
    // already report an error.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    const int components = componentsOf(spec.input);
    info.image_width = static_cast<JDIMENSION>(spec.width);
    info.image_height = static_cast<JDIMENSION>(spec.height);
    info.input_components = components;
    info.in_color_space = spec.input;
    // The defaults are chosen from the input colour space, so that is set first. They also pick a
    // stored space, which is why the wanted one follows them.
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, spec.stored);
    // Comes after jpeg_set_colorspace, which sets this flag by itself and for CMYK turns it on.
    // Set earlier, the CMYK file without a marker could not be made.
    info.write_Adobe_marker = spec.adobeMarker ? TRUE : FALSE;
    jpeg_set_quality(&info, 92, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(spec.width * components));
    for (int y = 0; y < spec.height; ++y) {
        for (int x = 0; x < spec.width; ++x) {
            for (int c = 0; c < components; ++c) {
                // A slope that differs by column, row and channel, so swapped channels or shifted
                // rows show up. At x 40, y 20, channel 1 the sum is 200 + 60 + 60 = 320, which
                // wraps to 64.
                row[static_cast<size_t>(x * components + c)] = static_cast<JSAMPLE>((x * 5 + y * 3 + c * 60) & 0xff);
            }
        }
        JSAMPROW rows[] = { row.data() };
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Buffered bytes may reach the disk only on closing, so a failed close counts as a failed
    // write.
    return std::fclose(file) == 0;
}

// The samples as libjpeg itself decodes the file, in the colour space it stores (inks as they are).
std::vector<uint8_t> libjpegDecode(const QString& path, bool asInks)
{
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // Has to stand between reading the header, which fills in a default output space, and starting
    // the decoder, which fixes it.
    if (asInks) {
        info.out_color_space = JCS_CMYK;
    }
    jpeg_start_decompress(&info);
    // The output sizes are valid once decompression has started, so the buffer is measured here
    // and not after the header.
    const size_t rowBytes = size_t(info.output_width) * size_t(info.output_components);
    std::vector<uint8_t> samples(rowBytes * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = samples.data() + rowBytes * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return samples;
}

// Makes the JPEG's frame header declare another size; the coded pixels stay as they are.
bool declareJpegSize(const QString& path, uint16_t width, uint16_t height)
{
    QByteArray bytes = fileBytes(path);
    // Starts behind the two-byte start marker and steps from segment to segment. The bound keeps
    // the last byte that may be written, the low byte of the width at offset 8, inside the file.
    for (int at = 2; at + 9 < bytes.size();) {
        if (static_cast<uint8_t>(bytes[at]) != 0xFF) {
            return false;
        }
        const auto marker = static_cast<uint8_t>(bytes[at + 1]);
        const int length = (static_cast<uint8_t>(bytes[at + 2]) << 8) | static_cast<uint8_t>(bytes[at + 3]);
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            // Behind the marker (2 bytes), the length (2) and the sample precision (1) come the
            // height and then the width, two big-endian bytes each.
            qToBigEndian(height, bytes.data() + at + 5);
            qToBigEndian(width, bytes.data() + at + 7);
            QFile file(path);
            return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
        }
        // The length counts its own two bytes but not the marker. A segment at 2 with length 16 is
        // thus followed by one at 20.
        at += 2 + length;
    }
    return false;
}

// Lays out a chunk as length, type, data and checksum. The length counts the data alone, while the
// checksum covers type and data; 5 bytes of data make a chunk of 4 + 4 + 5 + 4 = 17. The type must
// have four characters.
QByteArray pngChunk(const char* type, const QByteArray& data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian(static_cast<quint32>(data.size()), chunk.data());
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    qToBigEndian(static_cast<quint32>(
                     crc32(0, reinterpret_cast<const Bytef*>(body.constData()), static_cast<uInt>(body.size()))),
        crc.data());
    return chunk + body + crc;
}

// compressBound gives room for the worst case, compress2 then puts the true length into size, and
// the buffer is cut to it. Without the cut, unused bytes would follow the stream.
QByteArray zlibStream(const QByteArray& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray packed(static_cast<int>(size), '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
        static_cast<uLong>(data.size()), 9);
    packed.resize(static_cast<int>(size));
    return packed;
}

// An RGB profile of `size` bytes: the sRGB profile with its header's size made `size` and room
// behind its tags.
QByteArray largeRgbProfile(int size)
{
    QByteArray profile = QColorSpace(QColorSpace::SRgb).iccProfile();
    // The size asked for must not be below that of the sRGB profile. Zeros are used as filler and
    // compress to almost nothing, which keeps even a 12 MiB profile small in the PNG.
    profile.append(QByteArray(size - profile.size(), '\0'));
    // The profile's first four bytes hold its length, big-endian, and must agree with the bytes
    // present: 5 << 20 is 5242880, written as 00 50 00 00.
    qToBigEndian(static_cast<quint32>(size), profile.data());
    return profile;
}

// A PNG made by Qt with an iCCP chunk of the profile put in front of its pixels.
bool writePngWithProfile(const QString& path, const QImage& image, const QByteArray& profile)
{
    QImage plain = image;
    // Keeps Qt from writing colour information of its own, which would compete with the chunk
    // inserted below. The change is made on a copy, so the caller's image keeps its colour space.
    plain.setColorSpace(QColorSpace());
    if (!plain.save(path, "PNG")) {
        return false;
    }
    QByteArray bytes = fileBytes(path);
    // The 8-byte signature, then the IHDR chunk: 8 bytes of length and type, 13 of data and 4 of
    // checksum, 33 in all. A profile has to come after IHDR and before the pixel data.
    const int afterHeader = 8 + 8 + 13 + 4;
    // The length 14 is given because the literal holds zeros: 12 characters of name, the zero that
    // ends it, and a zero for the compression method.
    bytes.insert(afterHeader, pngChunk("iCCP", QByteArray("test profile\0\0", 14) + zlibStream(profile)));
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool writeTwoPageTiff(const QString& path)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (tiff == nullptr) {
        return false;
    }
    std::vector<uint8_t> row(16 * 3, 0x80);
    // TIFFWriteDirectory closes a page and begins an empty one, so the tags are set again for the
    // second page.
    for (int page = 0; page < 2; ++page) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 16u);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 8u);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        for (uint32_t y = 0; y < 8; ++y) {
            TIFFWriteScanline(tiff, row.data(), y, 0);
        }
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
    return true;
}

// Writes the bytes as they are and replaces an existing file, so it also serves to put the changed
// PNG back.
bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

class ScanSourcesTest : public ::testing::Test {
protected:
    QString pathOf(const QString& name) const { return folder.filePath(name); }
    // Hidden files are listed too, so that a temporary file left by a save would be noticed.
    QStringList entries() const
    {
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // The sources every test here may use.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(writeTestJpeg(pathOf("photo.jpg"), {}));
        ASSERT_TRUE(writeText(pathOf("notes.jpg"), "Shopping: bread, milk\n"));
        ASSERT_TRUE(writeText(pathOf("empty.png"), {}));
        ASSERT_TRUE(writeTwoPageTiff(pathOf("saved pair.tif")));
        writeTestTiff(pathOf("scan.tif"), {});
        // A file of less than a kilobyte declaring 60000 x 60000 pixels.
        ASSERT_TRUE(writeTestJpeg(pathOf("huge.jpg"), { 16, 16 }));
        ASSERT_TRUE(declareJpegSize(pathOf("huge.jpg"), 60000, 60000));
        // Within the pixel limit, but no file of its size can code 20000 x 20000 pixels.
        ASSERT_TRUE(writeTestJpeg(pathOf("forged.jpg"), { 16, 16 }));
        ASSERT_TRUE(declareJpegSize(pathOf("forged.jpg"), 20000, 20000));
        QImage small(16, 16, QImage::Format_RGB32);
        small.fill(Qt::darkGreen);
        ASSERT_TRUE(small.save(pathOf("forged.png"), "PNG"));
        QByteArray png = fileBytes(pathOf("forged.png"));
        // Width and height are the first fields of the IHDR data, which starts at 16 behind the
        // 8-byte signature and the chunk's 8 bytes of length and type.
        qToBigEndian(quint32(20000), png.data() + 16);
        qToBigEndian(quint32(20000), png.data() + 20);
        ASSERT_TRUE(writeText(pathOf("forged.png"), png));
    }

    QTemporaryDir folder;
};

using Kind = ScanFileProblem::Kind;

TEST_F(ScanSourcesTest, TellsWhatKeepsAFileFromBeingAScan)
{
    struct Case {
        const char* name;
        // Needs 64 bits: 60000 x 60000 is 3600000000, more than a signed 32-bit number holds.
        int64_t pixelLimit;
        std::optional<Kind> problem;
    };
    // huge.jpg breaks two rules, being over the limit and beyond what its bytes can code; the
    // limit is the one that must be reported. The forged files stay within the limit and so reach
    // the other check.
    const std::vector<Case> cases {
        { "photo.jpg", kDefaultScanPixelLimit, std::nullopt },
        { "scan.tif", kDefaultScanPixelLimit, std::nullopt },
        { "notes.jpg", kDefaultScanPixelLimit, Kind::notAnImage },
        { "empty.png", kDefaultScanPixelLimit, Kind::notAnImage },
        { "saved pair.tif", kDefaultScanPixelLimit, Kind::severalPages },
        { "huge.jpg", kDefaultScanPixelLimit, Kind::tooManyPixels },
        { "forged.jpg", kDefaultScanPixelLimit, Kind::sizeBeyondFile },
        { "forged.png", kDefaultScanPixelLimit, Kind::sizeBeyondFile },
        // The limit is a setting: 48 x 32 is 1536 pixels.
        { "photo.jpg", 1536, std::nullopt },
        { "photo.jpg", 1535, Kind::tooManyPixels },
        { "missing.jpg", kDefaultScanPixelLimit, Kind::unreadable },
    };
    EXPECT_LT(fileBytes(pathOf("huge.jpg")).size(), 1024);
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name + std::string(" within ") + std::to_string(entry.pixelLimit));
        const std::optional<ScanFileProblem> problem
            = scanFileProblem(QFile::encodeName(pathOf(entry.name)), entry.pixelLimit);
        // Stops the test on a mismatch, because the expected kind is dereferenced below whenever a
        // problem was found.
        ASSERT_EQ(problem.has_value(), entry.problem.has_value());
        if (problem) {
            EXPECT_EQ(problem->kind, *entry.problem);
        }
    }
    EXPECT_EQ(scanFileProblem(QFile::encodeName(pathOf("saved pair.tif")))->pages, 2);
    const ScanFileProblem huge = *scanFileProblem(QFile::encodeName(pathOf("huge.jpg")));
    EXPECT_EQ(huge.width, 60000);
    EXPECT_EQ(huge.height, 60000);
}

TEST_F(ScanSourcesTest, TheSaveRefusesWhatIsNoScanAtOnceAndLeavesNothing)
{
    struct Case {
        const char* name;
        const char* said;
    };
    const std::vector<Case> cases {
        { "notes.jpg", "is not an image" },
        { "saved pair.tif", "holds 2 pages" },
        { "huge.jpg", "60000 x 60000 pixels, more than the pixel limit" },
        { "forged.jpg", "more than the file can hold" },
        { "forged.png", "more than the file can hold" },
    };
    // Taken before the first save, so a partial out.tif or a stray temporary file from any of the
    // refusals shows as a difference.
    const QStringList before = entries();
    for (const Case& entry : cases) {
        // As the back, the bad file follows a good page, so the refusal must also hold when the
        // first source could have been written.
        for (const bool asFront : { true, false }) {
            SCOPED_TRACE(entry.name + std::string(asFront ? " as the front" : " as the back"));
            const QString source = pathOf(entry.name);
            const std::vector<QString> sources = asFront ? std::vector<QString> { source, pathOf("photo.jpg") }
                                                         : std::vector<QString> { pathOf("photo.jpg"), source };
            QString error;
            EXPECT_FALSE(saveMultiPageTiff(sources, pathOf("out.tif"), {}, &error));
            EXPECT_TRUE(error.contains(entry.said)) << error.toStdString();
            EXPECT_TRUE(error.contains(source)) << error.toStdString();
            EXPECT_EQ(entries().join(", ").toStdString(), before.join(", ").toStdString());
        }
    }
}

TEST_F(ScanSourcesTest, CmykJpegsKeepTheirInksWithTheirPolarity)
{
    struct Case {
        const char* name;
        TestJpeg spec;
        // Adobe files store full ink as 0; TIFF stores it as 255.
        bool inverted;
    };
    const std::vector<Case> cases {
        { "cmyk-plain.jpg", { 40, 24, JCS_CMYK, JCS_CMYK, false }, false },
        { "cmyk-adobe.jpg", { 40, 24, JCS_CMYK, JCS_CMYK, true }, true },
        { "ycck-adobe.jpg", { 37, 29, JCS_CMYK, JCS_YCCK, true }, true },
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        const QString source = pathOf(entry.name);
        ASSERT_TRUE(writeTestJpeg(source, entry.spec));
        const QString saved = pathOf(QStringLiteral("%1.tif").arg(entry.name));
        QString error;
        ASSERT_TRUE(saveMultiPageTiff({ source, pathOf("photo.jpg") }, saved, {}, &error)) << error.toStdString();

        TIFF* tiff = TIFFOpen(QFile::encodeName(saved).constData(), "r");
        ASSERT_NE(tiff, nullptr);
        uint16_t photometric = 0;
        uint16_t inkSet = 0;
        TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
        // The defaulted call fills in the CMYK ink set if the tag is absent, as the format allows;
        // the plain call would leave 0.
        TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inkSet);
        TIFFClose(tiff);
        EXPECT_EQ(photometric, PHOTOMETRIC_SEPARATED);
        EXPECT_EQ(inkSet, INKSET_CMYK);

        const std::vector<TiffPage> pages = readTiffPages(saved);
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_EQ(pages[0].samples, 4);
        EXPECT_EQ(pages[0].bitsPerSample, 8);
        // The reference keeps the polarity of the file, so for Adobe files it is turned here
        // before comparing: a stored 0 becomes 255 and a stored 200 becomes 55.
        std::vector<uint8_t> expected = libjpegDecode(source, true);
        if (entry.inverted) {
            for (uint8_t& sample : expected) {
                sample = static_cast<uint8_t>(255 - sample);
            }
        }
        ASSERT_EQ(pages[0].pixels.size(), expected.size());
        // Compared inside EXPECT_TRUE so that a failure prints the short message and not two long
        // lists of bytes.
        EXPECT_TRUE(pages[0].pixels == expected) << "the inks differ from libjpeg's decode";
        // The second page stays RGB.
        EXPECT_EQ(pages[1].samples, 3);
    }
}

TEST_F(ScanSourcesTest, JpegPagesAreLibjpegsOwnDecode)
{
    struct Case {
        const char* name;
        TestJpeg spec;
    };
    // Tall enough that the page is written in many strips.
    const std::vector<Case> cases {
        { "colour.jpg", { 301, 1203, JCS_RGB, JCS_YCbCr, false } },
        { "grey.jpg", { 517, 1100, JCS_GRAYSCALE, JCS_GRAYSCALE, false } },
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        const QString source = pathOf(entry.name);
        ASSERT_TRUE(writeTestJpeg(source, entry.spec));
        const QString saved = pathOf(QStringLiteral("%1.tif").arg(entry.name));
        QString error;
        // The same source is given for both pages, so the second must equal the first; anything
        // carried over from writing page one would show.
        ASSERT_TRUE(saveMultiPageTiff({ source, source }, saved, {}, &error)) << error.toStdString();
        const std::vector<TiffPage> pages = readTiffPages(saved);
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_EQ(pages[0].samples, componentsOf(entry.spec.input));
        EXPECT_TRUE(pages[0].pixels == libjpegDecode(source, false));
        EXPECT_TRUE(pages[1].pixels == pages[0].pixels);
    }
}

TEST_F(ScanSourcesTest, PngColourProfilesOfAnySizeAreKept)
{
    QImage photo(30, 20, QImage::Format_RGB888);
    photo.fill(QColor(200, 120, 40));
    struct Case {
        const char* name;
        QByteArray profile;
        bool kept;
    };
    QByteArray damaged = largeRgbProfile(5 << 20);
    // Replaces four header bytes by four others, so the length still matches the size field and
    // the damage lies in the header's content alone.
    damaged.replace(36, 4, "xxxx");
    const std::vector<Case> cases {
        { "five-megabytes.png", largeRgbProfile(5 << 20), true },
        { "twelve-megabytes.png", largeRgbProfile(12 << 20), true },
        { "damaged.png", damaged, false },
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        const QString source = pathOf(entry.name);
        ASSERT_TRUE(writePngWithProfile(source, photo, entry.profile));
        EXPECT_LT(QFileInfo(source).size(), 200 * 1024) << "the fixture stays small on the disk";
        const QString saved = pathOf(QStringLiteral("%1.tif").arg(entry.name));
        QString error;
        bool written = false;
        // The result is carried out in a variable so that it is asserted after the capture has
        // ended, with the printed text at hand.
        const std::string printed = capturedOutput([&] {
            written = saveMultiPageTiff({ source, pathOf("photo.jpg") }, saved, {}, &error).has_value();
        });
        ASSERT_TRUE(written) << error.toStdString();
        const std::vector<TiffPage> pages = readTiffPages(saved);
        ASSERT_EQ(pages.size(), 2u);
        if (entry.kept) {
            EXPECT_TRUE(pages[0].iccProfile == entry.profile)
                << "profile of " << pages[0].iccProfile.size() << " bytes";
            EXPECT_TRUE(printed.empty()) << printed;
        } else {
            // Never left out without a word.
            EXPECT_TRUE(pages[0].iccProfile.isEmpty());
            // A damaged profile does not fail the save; the page is written without it, and the
            // printed text has to name both the profile and the file.
            EXPECT_NE(printed.find("colour profile"), std::string::npos) << printed;
            EXPECT_NE(printed.find(entry.name), std::string::npos) << printed;
        }
    }
}

}
