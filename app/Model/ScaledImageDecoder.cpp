/*
 * Decodes an image file to an upright picture near a size the caller picks. decodeScaledImage()
 * chooses a path by file name and leading bytes: TIFF rows stream through an ImageReducer, a raw
 * file gives its embedded preview or a half-size development, and the rest goes to Qt's reader,
 * which also takes over TIFF pages of other layouts. The size callback gets the upright full size,
 * while decoding works on the stored orientation, so sizes are transposed between the two. The
 * result can be larger than wanted, and failure gives no image.
 */
#include "Model/ScaledImageDecoder.h"

#include "Model/ImageReducer.h"
#include "Model/RawLibrary.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTransform>

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <vector>

#include <fcntl.h>

namespace {

using WantedSize = std::function<QSize(QSize)>;

// The largest single allocation libtiff may make for one file; guards against corrupt headers.
constexpr tmsize_t tiffAllocationLimit = tmsize_t(512) * 1024 * 1024;

// Orientations 5 to 8 swap width and height: a stored 4000x3000 page with orientation 6 is shown
// as 3000x4000.
bool orientationTurns(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

QSize upright(QSize stored, int orientation)
{
    return orientationTurns(orientation) ? stored.transposed() : stored;
}

// --- Qt's image reader (JPEG with DCT scaling, PNG and everything else Qt reads) ---------------

// When `orientation` is 0 the reader applies the file's own orientation.
std::optional<ScaledImage> readWithImageReader(
    QImageReader& reader, const WantedSize& wantedSize, int orientation, double stepShortfall)
{
    // With a given orientation the reader must not turn the image itself, or it would be turned
    // twice.
    reader.setAutoTransform(orientation == 0);
    const QSize stored = reader.size();
    // A format that cannot tell its size before decoding is read whole, and wantedSize is not
    // asked. Orientation 0 falls to the default case of orientedImage(), as the reader has already
    // turned the image.
    if (!stored.isValid() || stored.isEmpty()) {
        QImage image = reader.read();
        if (image.isNull()) {
            return std::nullopt;
        }
        image = orientedImage(image, orientation);
        return ScaledImage { image, image.size() };
    }
    // The four transformations that swap the sides share the Rotate90 bit, so one mask finds them.
    const bool turns = orientation == 0 ? (reader.transformation() & QImageIOHandler::TransformationRotate90) != 0
                                        : orientationTurns(orientation);
    const QSize full = turns ? stored.transposed() : stored;
    const QSize wanted = wantedSize(full);
    // Back to the stored orientation, since the reader scales before it turns. The shortfall lets
    // the decoded image fall below the wanted size by that fraction.
    const QSize wantedStored = (turns ? wanted.transposed() : wanted) * (1.0 - stepShortfall);
    if (reader.format() == "jpeg") {
        // Ask for exactly a size the decoder gives by DCT scaling (1/2, 1/4, 1/8), so that no
        // further scaling happens in the reader.
        int denominator = 8;
        // Example: stored 4000x3000, wanted 600x450. 1/8 gives 500x375, too small, so 1/4 is
        // taken: 1000x750. With a shortfall of 0.2 the bound drops to 480x360 and 1/8 is enough.
        // At 1 the image is read at full size.
        while (denominator > 1
            && (stored.width() / denominator < wantedStored.width()
                || stored.height() / denominator < wantedStored.height())) {
            denominator /= 2;
        }
        if (denominator > 1) {
            reader.setScaledSize(QSize(stored.width() / denominator, stored.height() / denominator));
        }
        // Below 50 the decoder takes its fast IDCT and plain chroma upsampling: no visible
        // difference once scaled down to a thumbnail.
        reader.setQuality(25);
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    if (orientation != 0) {
        image = orientedImage(image, orientation);
    }
    return ScaledImage { image, full };
}

std::optional<ScaledImage> readWithImageReader(const QString& path, const WantedSize& wantedSize, double stepShortfall)
{
    QImageReader reader(path);
    return readWithImageReader(reader, wantedSize, 0, stepShortfall);
}

// --- TIFF through libtiff ------------------------------------------------------------------------

int quietTiffHandler(TIFF*, void*, const char*, const char*, va_list)
{
    // Nonzero tells libtiff that the message has been dealt with, so its global handler prints
    // nothing.
    return 1;
}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffFile = std::unique_ptr<TIFF, TiffCloser>;

TiffFile openTiff(const QString& path)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) {
        return nullptr;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options, quietTiffHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quietTiffHandler, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tiffAllocationLimit);
    TiffFile tiff(TIFFOpenExt(QFile::encodeName(path).constData(), "rm", options));
    TIFFOpenOptionsFree(options);
    return tiff;
}

// A page this decoder reads itself: 8 or 16 bits per sample, unsigned, interleaved grey or RGB.
struct TiffLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bitsPerSample = 8;
    uint16_t samplesPerPixel = 1;
    bool colour = false;
    bool inverted = false;
    bool tiled = false;
};

// Collects the layout of the current page, or nothing when this decoder does not handle it. For
// JPEG YCbCr it also changes the handle, so it has to run on a page before its rows are read.
std::optional<TiffLayout> readableLayout(TIFF* tiff)
{
    TiffLayout layout;
    uint16_t photometric = 0;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    uint16_t compression = COMPRESSION_NONE;
    if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width) != 1
        || TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height) != 1
        || TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) != 1 || layout.width == 0 || layout.height == 0) {
        return std::nullopt;
    }
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bitsPerSample);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samplesPerPixel);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    layout.tiled = TIFFIsTiled(tiff) != 0;
    if ((layout.bitsPerSample != 8 && layout.bitsPerSample != 16) || sampleFormat != SAMPLEFORMAT_UINT
        || (planar != PLANARCONFIG_CONTIG && layout.samplesPerPixel > 1)) {
        return std::nullopt;
    }
    switch (photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
        layout.inverted = photometric == PHOTOMETRIC_MINISWHITE;
        return layout.samplesPerPixel >= 1 ? std::optional(layout) : std::nullopt;
    case PHOTOMETRIC_RGB:
        layout.colour = true;
        return layout.samplesPerPixel >= 3 ? std::optional(layout) : std::nullopt;
    case PHOTOMETRIC_YCBCR:
        // JPEG-compressed YCbCr: the JPEG codec converts to RGB.
        if (compression != COMPRESSION_JPEG || layout.bitsPerSample != 8) {
            return std::nullopt;
        }
        TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        layout.colour = true;
        layout.samplesPerPixel = 3;
        return layout;
    default:
        return std::nullopt;
    }
}

ImageReducer::Source reducerSource(const TiffLayout& layout)
{
    // An RGB page with alpha has 3 colour channels in 4 samples; both numbers go along, so the
    // extra sample can be told apart from the colour.
    return { int(layout.width), int(layout.height), layout.colour ? 3 : 1, int(layout.samplesPerPixel),
        int(layout.bitsPerSample), layout.inverted };
}

// Every row of a page stored in strips, strip by strip.
bool readStrips(TIFF* tiff, const TiffLayout& layout, ImageReducer& reducer)
{
    const tmsize_t rowBytes = TIFFScanlineSize(tiff);
    uint32_t rowsPerStrip = layout.height;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // The tag may be absent or exceed the page, as with a page in a single strip; the clamp sizes
    // the buffer by real rows and rules out a step of 0 in the loop below.
    rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, layout.height);
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (rowBytes <= 0) {
        return false;
    }
    std::vector<uint8_t> rows;
    if (compression == COMPRESSION_JPEG) {
        // Strip sizes count subsampled YCbCr: the codec gives RGB rows one by one.
        rows.resize(size_t(rowBytes));
        for (uint32_t y = 0; y < layout.height; ++y) {
            if (TIFFReadScanline(tiff, rows.data(), y, 0) < 0) {
                return false;
            }
            reducer.addRow(rows.data());
        }
        return true;
    }
    if (uint64_t(rowBytes) * rowsPerStrip > uint64_t(tiffAllocationLimit)) {
        return false;
    }
    rows.resize(size_t(rowBytes) * rowsPerStrip);
    for (uint32_t top = 0, strip = 0; top < layout.height; top += rowsPerStrip, ++strip) {
        // The last strip may be short: 1000 rows in strips of 300 end with one of 100.
        const uint32_t count = std::min(rowsPerStrip, layout.height - top);
        const tmsize_t wanted = tmsize_t(count) * rowBytes;
        // A strip that yields fewer bytes counts as failure, otherwise rows from the strip before
        // could remain in the buffer and be passed on.
        if (TIFFReadEncodedStrip(tiff, strip, rows.data(), wanted) != wanted) {
            return false;
        }
        for (uint32_t y = 0; y < count; ++y) {
            reducer.addRow(rows.data() + size_t(y) * size_t(rowBytes));
        }
    }
    return true;
}

// The reducer takes whole rows from top to bottom, but a tile covers part of a row. So a row of
// tiles is assembled in band, and its rows are then passed on.
bool readTiles(TIFF* tiff, const TiffLayout& layout, ImageReducer& reducer)
{
    uint32_t tileWidth = 0;
    uint32_t tileHeight = 0;
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight);
    const tmsize_t tileBytes = TIFFTileSize(tiff);
    if (tileWidth == 0 || tileHeight == 0 || tileBytes <= 0) {
        return false;
    }
    const size_t pixelBytes = size_t(layout.samplesPerPixel) * (layout.bitsPerSample / 8);
    const size_t tileRowBytes = size_t(tileWidth) * pixelBytes;
    const size_t bandRowBytes = size_t(layout.width) * pixelBytes;
    // The copy below reads tileRowBytes * tileHeight bytes from the tile buffer, so a smaller tile
    // is refused; the second test bounds the band.
    if (size_t(tileBytes) < tileRowBytes * tileHeight || bandRowBytes * tileHeight > size_t(tiffAllocationLimit)) {
        return false;
    }
    std::vector<uint8_t> tile(static_cast<size_t>(tileBytes));
    std::vector<uint8_t> band(bandRowBytes * tileHeight);
    for (uint32_t top = 0; top < layout.height; top += tileHeight) {
        for (uint32_t left = 0; left < layout.width; left += tileWidth) {
            if (TIFFReadTile(tiff, tile.data(), left, top, 0, 0) < 0) {
                return false;
            }
            // Tiles at the right edge are padded: with a width of 1000 and tiles of 256, the
            // fourth starts at 768 and gives 232 pixels.
            const size_t copied = size_t(std::min(tileWidth, layout.width - left)) * pixelBytes;
            for (uint32_t y = 0; y < tileHeight; ++y) {
                std::copy_n(tile.data() + y * tileRowBytes, copied, band.data() + y * bandRowBytes + left * pixelBytes);
            }
        }
        const uint32_t rows = std::min(tileHeight, layout.height - top);
        for (uint32_t y = 0; y < rows; ++y) {
            reducer.addRow(band.data() + y * bandRowBytes);
        }
    }
    return true;
}

// The reduced-resolution pages of the first page's image, as directory offsets: later pages
// marked as reduced images and the first page's sub-images, when their aspect matches.
std::vector<toff_t> reducedPages(TIFF* tiff, QSize full)
{
    std::vector<toff_t> candidates;
    uint16_t subImageCount = 0;
    toff_t* subImageOffsets = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_SUBIFD, &subImageCount, &subImageOffsets) == 1 && subImageOffsets != nullptr) {
        // Copied at once, because the array belongs to libtiff and goes away when another
        // directory is read.
        candidates.assign(subImageOffsets, subImageOffsets + subImageCount);
    }
    // Walks on from the first page, leaving the handle on another page; the caller has to select
    // one again.
    while (TIFFReadDirectory(tiff) == 1) {
        uint32_t subfileType = 0;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_SUBFILETYPE, &subfileType);
        if ((subfileType & FILETYPE_REDUCEDIMAGE) != 0) {
            candidates.push_back(TIFFCurrentDirOffset(tiff));
        }
    }
    std::vector<toff_t> matching;
    for (const toff_t offset : candidates) {
        uint32_t width = 0;
        uint32_t height = 0;
        if (TIFFSetSubDirectory(tiff, offset) != 1 || TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) != 1
            || TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) != 1 || width == 0 || height == 0) {
            continue;
        }
        // Same aspect within a pixel of rounding at the reduced size.
        const double expectedHeight = double(full.height()) * width / full.width();
        // For a full size of 4000x3000 and a width of 1000 the expected height is 750. A page of
        // 1000x750 matches; one of 1000x700 is off by 50, over its tolerance of 4.5, and is
        // dropped.
        if (std::abs(expectedHeight - height) <= 1.0 + height * 0.005) {
            matching.push_back(offset);
        }
    }
    return matching;
}

std::optional<ScaledImage> readTiff(const QString& path, const WantedSize& wantedSize, double stepShortfall)
{
    TiffFile tiff = openTiff(path);
    if (!tiff) {
        return std::nullopt;
    }
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    if (TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) != 1
        || TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) != 1 || width == 0 || height == 0
        || width > uint32_t(INT32_MAX) || height > uint32_t(INT32_MAX)) {
        return std::nullopt;
    }
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &orientation);
    const QSize stored(static_cast<int>(width), static_cast<int>(height));
    const QSize full = upright(stored, orientation);
    // The size is chosen for the upright image and turned back to the stored orientation, in which
    // pages are compared. At least 1x1 keeps the scaling below valid.
    const QSize wanted = upright(wantedSize(full), orientation).expandedTo(QSize(1, 1));

    // The smallest readable page that is still large enough; the first page otherwise.
    const toff_t firstPage = TIFFCurrentDirOffset(tiff.get());
    toff_t chosen = firstPage;
    uint64_t chosenArea = uint64_t(width) * height;
    for (const toff_t offset : reducedPages(tiff.get(), stored)) {
        TIFFSetSubDirectory(tiff.get(), offset);
        const std::optional<TiffLayout> layout = readableLayout(tiff.get());
        // Both sides must reach the wanted size, so scaling goes down and not up. Asking for a
        // strictly smaller area means that the first page stays chosen on a tie.
        if (layout && layout->width >= uint32_t(wanted.width()) && layout->height >= uint32_t(wanted.height())
            && uint64_t(layout->width) * layout->height < chosenArea) {
            chosen = offset;
            chosenArea = uint64_t(layout->width) * layout->height;
        }
    }
    if (TIFFSetSubDirectory(tiff.get(), chosen) != 1) {
        return std::nullopt;
    }
    // Read again, because the loop has left the handle on other pages and the JPEG colour mode has
    // to be set on the page that is decoded.
    const std::optional<TiffLayout> layout = readableLayout(tiff.get());
    if (!layout) {
        // Palette, CMYK, floating point, separate planes...: Qt's reader, at full size.
        tiff.reset();
        return readWithImageReader(path, wantedSize, stepShortfall);
    }
    // Filtered straight to the wanted size, keeping the page's aspect; never enlarged.
    const QSize page(int(layout->width), int(layout->height));
    // Covers the wanted size: a 4000x3000 page for 600x400 gives 600x450. A page of 300x200 keeps
    // its size.
    const QSize target = page.scaled(wanted, Qt::KeepAspectRatioByExpanding).boundedTo(page).expandedTo(QSize(1, 1));
    ImageReducer reducer(reducerSource(*layout), target);
    if (!reducer.valid()) {
        return std::nullopt;
    }
    // Every row is read once, front to back.
    ::posix_fadvise(TIFFFileno(tiff.get()), 0, 0, POSIX_FADV_SEQUENTIAL);
    const bool read
        = layout->tiled ? readTiles(tiff.get(), *layout, reducer) : readStrips(tiff.get(), *layout, reducer);
    if (!read || !reducer.finished()) {
        return std::nullopt;
    }
    return ScaledImage { orientedImage(reducer.image(), orientation), full };
}

// --- DNG through LibRaw --------------------------------------------------------------------------

// LibRaw's flip value as an orientation value.
int orientationOfFlip(int flip)
{
    // 3 is a half turn, 5 a quarter turn counterclockwise and 6 one clockwise; other values leave
    // the image as it is.
    switch (flip) {
    case 3:
        return 3;
    case 5:
        return 8;
    case 6:
        return 6;
    default:
        return 1;
    }
}

QImage bitmapImage(const libraw_processed_image_t& bitmap)
{
    if (bitmap.type != LIBRAW_IMAGE_BITMAP || bitmap.bits != 8 || (bitmap.colors != 3 && bitmap.colors != 1)
        || size_t(bitmap.width) * bitmap.height * bitmap.colors > bitmap.data_size) {
        return {};
    }
    const QImage::Format format = bitmap.colors == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8;
    // The line length is given because rows are packed without QImage's default four-byte
    // alignment. copy() detaches the image from memory that ProcessedRawImage frees.
    return QImage(bitmap.data, bitmap.width, bitmap.height, bitmap.width * bitmap.colors, format).copy();
}

std::optional<ScaledImage> readRaw(const QString& path, const WantedSize& wantedSize, double stepShortfall)
{
    const RawLibrary& library = RawLibrary::shared();
    const RawDecoder raw = makeRawDecoder();
    // raw is tested first: without the library the function pointers are null.
    if (!raw || library.openFile(raw.get(), QFile::encodeName(path).constData()) != LIBRAW_SUCCESS) {
        return std::nullopt;
    }
    const int orientation = orientationOfFlip(raw->sizes.flip);
    // The embedded preview is tried first, as it spares developing the raw data; a failure at any
    // step here falls through to development.
    if (library.unpackThumb(raw.get()) == LIBRAW_SUCCESS) {
        int error = 0;
        ProcessedRawImage preview(library.makeMemThumb(raw.get(), &error));
        if (preview && preview->type == LIBRAW_IMAGE_JPEG) {
            // Wraps the preview's bytes without copying, so preview has to outlive the reader.
            QByteArray data
                = QByteArray::fromRawData(reinterpret_cast<const char*>(preview->data), int(preview->data_size));
            QBuffer buffer(&data);
            QImageReader reader(&buffer, "jpeg");
            // The orientation comes from the raw file and is never 0, so the preview's own
            // orientation tag is ignored.
            if (std::optional<ScaledImage> decoded
                = readWithImageReader(reader, wantedSize, orientation, stepShortfall)) {
                return decoded;
            }
        } else if (preview) {
            const QImage image = bitmapImage(*preview);
            if (!image.isNull()) {
                const QImage turned = orientedImage(image, orientation);
                return ScaledImage { turned, turned.size() };
            }
        }
    }
    // No usable preview: develop the raw data at half size.
    raw->params.half_size = 1;
    raw->params.use_camera_wb = 1;
    if (library.unpack(raw.get()) != LIBRAW_SUCCESS || library.dcrawProcess(raw.get()) != LIBRAW_SUCCESS) {
        return std::nullopt;
    }
    int error = 0;
    ProcessedRawImage developed(library.makeMemImage(raw.get(), &error));
    if (!developed) {
        return std::nullopt;
    }
    const QImage image = bitmapImage(*developed);
    if (image.isNull()) {
        return std::nullopt;
    }
    // LibRaw has already applied the flip while developing, so the image is not turned again.
    return ScaledImage { image, image.size() };
}

enum class FileKind { tiff, raw, other };

FileKind kindOfFile(const QString& path)
{
    // A DNG file has a TIFF header, so the name has to be tested before the leading bytes, or the
    // file would go to readTiff().
    if (path.endsWith(QLatin1String(".dng"), Qt::CaseInsensitive)) {
        return FileKind::raw;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return FileKind::other;
    }
    const QByteArray magic = file.read(4);
    // The length is given because the marks contain a zero byte. They are the classic and BigTIFF
    // headers in both byte orders; a file shorter than four bytes matches none.
    if (magic == QByteArray("II*\0", 4) || magic == QByteArray("MM\0*", 4) || magic == QByteArray("II+\0", 4)
        || magic == QByteArray("MM\0+", 4)) {
        return FileKind::tiff;
    }
    return FileKind::other;
}

}

QImage orientedImage(const QImage& image, int orientation)
{
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.transformed(QTransform().rotate(180));
    case 4:
        return image.mirrored(false, true);
    case 5:
        // In a w by h image the turn takes a pixel at (x, y) to (h-1-y, x) and the mirroring takes
        // it on to (y, x), which exchanges rows and columns. Case 7 mirrors vertically instead and
        // gives (h-1-y, w-1-x).
        return image.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7:
        return image.transformed(QTransform().rotate(90)).mirrored(false, true);
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

std::optional<ScaledImage> decodeScaledImage(
    const QString& path, const std::function<QSize(QSize)>& wantedSize, double stepShortfall)
{
    switch (kindOfFile(path)) {
    case FileKind::tiff:
        return readTiff(path, wantedSize, stepShortfall);
    case FileKind::raw:
        return readRaw(path, wantedSize, stepShortfall);
    case FileKind::other:
        break;
    }
    return readWithImageReader(path, wantedSize, stepShortfall);
}
