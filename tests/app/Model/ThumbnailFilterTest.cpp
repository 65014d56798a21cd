#include "Model/ScaledImageDecoder.h"
#include "Model/ThumbnailCache.h"
#include "Model/Thumbnailer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

// How TIFF scans are filtered down to their thumbnails: every row counts, fine patterns average
// out instead of beating against the thumbnail's pixels, and coarser ones keep their contrast.

namespace {

// A scan's pixel at (x, y): grey from 0 (black) to 1 (white).
using Shade = std::function<double(double x, double y)>;

struct ScanLayout {
    int bitsPerSample = 8;
    bool colour = false;
    bool deflate = false;
    bool tiled = false;
    bool bigEndian = false;
};

// Colour scans hold the shade in red and blue and its opposite in green.
double channelShade(double shade, int channel)
{
    return channel == 1 ? 1.0 - shade : shade;
}

bool writeScan(const QString& path, int width, int height, const ScanLayout& layout, const Shade& shade)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), layout.bigEndian ? "wb" : "wl");
    if (tiff == nullptr) {
        return false;
    }
    const int channels = layout.colour ? 3 : 1;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(layout.bitsPerSample));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(channels));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.colour ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.deflate ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_NONE);
    const double maximum = layout.bitsPerSample == 16 ? 65535.0 : 255.0;
    const int bytes = layout.bitsPerSample / 8;
    const auto fill = [&](std::vector<uint8_t>& out, size_t at, int x, int y) {
        const double value = shade(x, y);
        for (int c = 0; c < channels; ++c, ++at) {
            const auto sample = uint16_t(std::lround(std::clamp(channelShade(value, c), 0.0, 1.0) * maximum));
            if (bytes == 2) {
                reinterpret_cast<uint16_t*>(out.data())[at] = sample;
            } else {
                out[at] = uint8_t(sample);
            }
        }
    };
    bool written = true;
    if (layout.tiled) {
        const int side = 128;
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, uint32_t(side));
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, uint32_t(side));
        std::vector<uint8_t> tile(size_t(side) * side * channels * bytes);
        for (int top = 0; top < height && written; top += side) {
            for (int left = 0; left < width && written; left += side) {
                for (int y = 0; y < side; ++y) {
                    for (int x = 0; x < side; ++x) {
                        fill(tile, size_t(y * side + x) * channels, std::min(left + x, width - 1),
                            std::min(top + y, height - 1));
                    }
                }
                written = TIFFWriteTile(tiff, tile.data(), uint32_t(left), uint32_t(top), 0, 0) >= 0;
            }
        }
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(layout.deflate ? 32 : 8));
        std::vector<uint8_t> row(size_t(width) * channels * bytes);
        for (int y = 0; y < height && written; ++y) {
            for (int x = 0; x < width; ++x) {
                fill(row, size_t(x) * channels, x, y);
            }
            written = TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) == 1;
        }
    }
    TIFFClose(tiff);
    return written;
}

// PSNR (dB) of a thumbnail against the ideal shade at its pixels' centres, a few pixels in from
// its edges (where every filter has to make do with half a kernel).
double psnrAgainstIdeal(const QImage& thumbnail, bool colour, const Shade& ideal)
{
    constexpr int margin = 4;
    double squares = 0;
    int samples = 0;
    for (int y = margin; y < thumbnail.height() - margin; ++y) {
        for (int x = margin; x < thumbnail.width() - margin; ++x) {
            const QRgb pixel = thumbnail.pixel(x, y);
            const double value = ideal(x + 0.5, y + 0.5);
            const int measured[3] = { qRed(pixel), qGreen(pixel), qBlue(pixel) };
            for (int c = 0; c < 3; ++c) {
                const double expected = 255.0 * (colour ? channelShade(value, c) : value);
                squares += (measured[c] - expected) * (measured[c] - expected);
                ++samples;
            }
        }
    }
    const double meanSquare = squares / std::max(1, samples);
    return meanSquare > 0 ? 10 * std::log10(255.0 * 255.0 / meanSquare) : 99.0;
}

constexpr double pi = std::numbers::pi;
constexpr int scanWidth = 3000;
constexpr int scanHeight = 2000;
// A 3000 x 2000 scan's entry in the shared cache for 200-pixel squares: 512 x 341.
const QSize entrySize(512, 341);
constexpr double scanPixelsPerThumbnailPixel = double(scanWidth) / 512;

// A sine across x of `cycles` per thumbnail pixel, as the scan holds it (x in scan pixels).
Shade sineAcross(double cycles)
{
    return
        [cycles](double x, double) { return 0.5 + 0.4 * std::sin(2 * pi * cycles * x / scanPixelsPerThumbnailPixel); };
}

// The same sine seen at a thumbnail pixel's centre (x in thumbnail pixels).
Shade idealSineAcross(double cycles)
{
    return [cycles](double x, double) {
        const double scanX = x * scanPixelsPerThumbnailPixel - 0.5;
        return 0.5 + 0.4 * std::sin(2 * pi * cycles * scanX / scanPixelsPerThumbnailPixel);
    };
}

const Shade flatGrey = [](double, double) { return 0.5; };

}

TEST(ThumbnailFilter, TiffScansAreFilteredToTheirThumbnailsWithoutMoireOrBlur)
{
    struct Case {
        const char* name;
        ScanLayout layout;
        Shade scan;
        // What a faithful thumbnail shows.
        Shade ideal;
        double minimumPsnr;
    };
    const std::vector<Case> cases {
        // Finer than the thumbnail's pixels: only their average grey may remain.
        { "lines every 3 rows, 8-bit grey", {}, [](double, double y) { return 0.5 + 0.4 * std::sin(2 * pi * y / 3); },
            flatGrey, 45 },
        { "lines every 7 columns, 16-bit colour, Deflate", { 16, true, true },
            [](double x, double) { return 0.5 + 0.4 * std::sin(2 * pi * x / 7); }, flatGrey, 45 },
        { "hatching at 1 cycle per thumbnail pixel, 16-bit grey in tiles", { 16, false, false, true },
            [](double x, double y) {
                return 0.5 + 0.4 * std::sin(2 * pi * (x + y) / (scanPixelsPerThumbnailPixel * std::sqrt(2.0)));
            },
            flatGrey, 45 },
        { "halftone dots every 4 scan pixels, 8-bit colour", { 8, true },
            [](double x, double y) { return 0.5 + 0.2 * std::sin(2 * pi * x / 4) + 0.2 * std::sin(2 * pi * y / 4); },
            flatGrey, 45 },
        // Coarse enough to show: kept at its contrast and place.
        { "sine of 0.2 cycles per thumbnail pixel, 8-bit grey", {}, sineAcross(0.2), idealSineAcross(0.2), 45 },
        { "sine of 0.2 cycles per thumbnail pixel, 16-bit colour, big-endian", { 16, true, false, false, true },
            sineAcross(0.2), idealSineAcross(0.2), 45 },
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        QTemporaryDir cache;
        const QString path = folder.filePath(QStringLiteral("scan%1.tif").arg(index++));
        ASSERT_TRUE(writeScan(path, scanWidth, scanHeight, c.layout, c.scan));
        ASSERT_TRUE(Thumbnailer(ThumbnailCache(cache.path())).squareThumbnail(path, 200).has_value());
        const std::optional<QImage> entry = ThumbnailCache(cache.path()).find(path, 200);
        ASSERT_TRUE(entry.has_value());
        ASSERT_EQ(entry->size(), entrySize);
        EXPECT_GE(psnrAgainstIdeal(*entry, c.layout.colour, c.ideal), c.minimumPsnr);
    }
}

TEST(ThumbnailFilter, TiffIsDecodedAtExactlyTheSizeAskedAndNeverEnlarged)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("scan.tif"));
    // Columns alternate between two greys, so that any filtering changes the pixels.
    const Shade columns = [](double x, double) { return int(x) % 2 == 0 ? 0.2 : 0.8; };
    ASSERT_TRUE(writeScan(path, 600, 400, {}, columns));
    struct Case {
        const char* name;
        QSize wanted;
        QSize expected;
    };
    const std::vector<Case> cases {
        { "smaller, same aspect", { 300, 200 }, { 300, 200 } },
        { "smaller, another aspect: the larger fit", { 150, 200 }, { 300, 200 } },
        { "just smaller than the file", { 599, 399 }, { 599, 399 } },
        { "larger than the file", { 1200, 800 }, { 600, 400 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ScaledImage> decoded = decodeScaledImage(path, [&](QSize) { return c.wanted; });
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->fullSize, QSize(600, 400));
        ASSERT_EQ(decoded->image.size(), c.expected);
        if (c.expected == QSize(600, 400)) {
            for (int x = 0; x < 600; x += 37) {
                EXPECT_EQ(qGray(decoded->image.pixel(x, 123)), x % 2 == 0 ? 51 : 204) << x;
            }
        }
    }
}
