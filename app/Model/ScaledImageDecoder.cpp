#include "Model/ScaledImageDecoder.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTransform>

#include <libraw/libraw.h>
#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

using WantedSize = std::function<QSize(QSize)>;

// The largest single allocation libtiff may make for one file; guards against corrupt headers.
constexpr tmsize_t tiffAllocationLimit = tmsize_t(512) * 1024 * 1024;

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
std::optional<ScaledImage> readWithImageReader(QImageReader& reader, const WantedSize& wantedSize, int orientation)
{
    reader.setAutoTransform(orientation == 0);
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty()) {
        QImage image = reader.read();
        if (image.isNull()) {
            return std::nullopt;
        }
        image = orientedImage(image, orientation);
        return ScaledImage { image, image.size() };
    }
    const bool turns = orientation == 0 ? (reader.transformation() & QImageIOHandler::TransformationRotate90) != 0
                                        : orientationTurns(orientation);
    const QSize full = turns ? stored.transposed() : stored;
    const QSize wanted = wantedSize(full);
    const QSize wantedStored = turns ? wanted.transposed() : wanted;
    if (reader.format() == "jpeg") {
        // Ask for exactly a size the decoder gives by DCT scaling (1/2, 1/4, 1/8), so that no
        // further scaling happens in the reader.
        int denominator = 8;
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

std::optional<ScaledImage> readWithImageReader(const QString& path, const WantedSize& wantedSize)
{
    QImageReader reader(path);
    return readWithImageReader(reader, wantedSize, 0);
}

// --- TIFF through libtiff ------------------------------------------------------------------------

int quietTiffHandler(TIFF*, void*, const char*, const char*, va_list)
{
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

// Box-averages rows of k × k source pixels into one output row.
class BoxShrinker {
public:
    // Each box is `factor` pixels across and averages `rowsPerBox` of its `factor` rows.
    BoxShrinker(const TiffLayout& layout, uint32_t factor, uint32_t rowsPerBox)
        : layout_(layout)
        , factor_(factor)
        , rowsPerBox_(std::clamp<uint32_t>(rowsPerBox, 1, factor))
        , image_(int(layout.width / factor), int(layout.height / factor), QImage::Format_RGB32)
        , sums_(size_t(layout.width / factor) * 3, 0)
    {
    }

    bool valid() const { return !image_.isNull(); }
    bool finished() const { return nextOutputRow_ >= image_.height(); }
    QImage image() const { return image_; }
    uint32_t rowsPerBox() const { return rowsPerBox_; }
    // The source row that is the `index`th of those a box averages: spread evenly over the box.
    uint32_t sourceRow(uint32_t outputRow, uint32_t index) const
    {
        return outputRow * factor_ + ((2 * index + 1) * factor_) / (2 * rowsPerBox_);
    }

    void addRow(const uint8_t* row)
    {
        if (finished()) {
            return;
        }
        if (layout_.bitsPerSample == 16) {
            accumulate(reinterpret_cast<const uint16_t*>(row), 8);
        } else {
            accumulate(row, 0);
        }
        if (++rowsInBox_ == rowsPerBox_) {
            emitRow();
        }
    }

private:
    template <typename Sample>
    void accumulate(const Sample* row, int shift)
    {
        const uint32_t columns = uint32_t(image_.width());
        const uint32_t stride = layout_.samplesPerPixel;
        uint32_t* sum = sums_.data();
        if (layout_.colour) {
            for (uint32_t column = 0; column < columns; ++column, sum += 3) {
                uint32_t red = 0;
                uint32_t green = 0;
                uint32_t blue = 0;
                for (uint32_t i = 0; i < factor_; ++i, row += stride) {
                    red += uint32_t(row[0]) >> shift;
                    green += uint32_t(row[1]) >> shift;
                    blue += uint32_t(row[2]) >> shift;
                }
                sum[0] += red;
                sum[1] += green;
                sum[2] += blue;
            }
        } else {
            for (uint32_t column = 0; column < columns; ++column, sum += 3) {
                uint32_t grey = 0;
                for (uint32_t i = 0; i < factor_; ++i, row += stride) {
                    grey += uint32_t(row[0]) >> shift;
                }
                sum[0] += grey;
            }
        }
    }

    void emitRow()
    {
        const uint64_t area = uint64_t(factor_) * rowsPerBox_;
        auto* out = reinterpret_cast<QRgb*>(image_.scanLine(nextOutputRow_));
        const uint32_t* sum = sums_.data();
        for (int column = 0; column < image_.width(); ++column, sum += 3) {
            int red = int((sum[0] + area / 2) / area);
            int green = layout_.colour ? int((sum[1] + area / 2) / area) : red;
            int blue = layout_.colour ? int((sum[2] + area / 2) / area) : red;
            if (layout_.inverted) {
                red = 255 - red;
                green = 255 - green;
                blue = 255 - blue;
            }
            out[column] = qRgb(red, green, blue);
        }
        std::fill(sums_.begin(), sums_.end(), 0);
        rowsInBox_ = 0;
        ++nextOutputRow_;
    }

    const TiffLayout layout_;
    const uint32_t factor_;
    const uint32_t rowsPerBox_;
    QImage image_;
    std::vector<uint32_t> sums_;
    uint32_t rowsInBox_ = 0;
    int nextOutputRow_ = 0;
};

// Rows a box averages when rows can be read one by one from anywhere: a few, spread over the box,
// are as good for a thumbnail and leave most of the file untouched.
constexpr uint32_t kSampledRowsPerBox = 4;

// Whether the page's rows are stored uncompressed, as they are decoded, in strips.
bool rowsStoredAsDecoded(TIFF* tiff, const TiffLayout& layout)
{
    uint16_t compression = COMPRESSION_NONE;
    uint16_t fillOrder = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_FILLORDER, &fillOrder);
    return !layout.tiled && compression == COMPRESSION_NONE && fillOrder == FILLORDER_MSB2LSB
        && (layout.bitsPerSample == 8 || !TIFFIsByteSwapped(tiff));
}

// Reads only the rows the boxes average, each straight from the file.
bool readStoredRows(TIFF* tiff, const TiffLayout& layout, BoxShrinker& shrinker)
{
    const tmsize_t rowBytes = TIFFScanlineSize(tiff);
    uint32_t rowsPerStrip = layout.height;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, layout.height);
    uint64_t* offsets = nullptr;
    uint64_t* byteCounts = nullptr;
    const uint32_t strips = TIFFNumberOfStrips(tiff);
    if (rowBytes <= 0 || strips != (layout.height + rowsPerStrip - 1) / rowsPerStrip
        || TIFFGetField(tiff, TIFFTAG_STRIPOFFSETS, &offsets) != 1
        || TIFFGetField(tiff, TIFFTAG_STRIPBYTECOUNTS, &byteCounts) != 1 || offsets == nullptr
        || byteCounts == nullptr) {
        return false;
    }
    const int fd = TIFFFileno(tiff);
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    for (uint32_t outputRow = 0; !shrinker.finished(); ++outputRow) {
        for (uint32_t index = 0; index < shrinker.rowsPerBox(); ++index) {
            const uint32_t y = shrinker.sourceRow(outputRow, index);
            const uint32_t strip = y / rowsPerStrip;
            const uint64_t within = uint64_t(y % rowsPerStrip) * uint64_t(rowBytes);
            if (y >= layout.height || within + uint64_t(rowBytes) > byteCounts[strip]) {
                return false;
            }
            size_t done = 0;
            while (done < row.size()) {
                const ssize_t got
                    = ::pread(fd, row.data() + done, row.size() - done, off_t(offsets[strip] + within + done));
                if (got < 0 && errno == EINTR) {
                    continue;
                }
                if (got <= 0) {
                    return false;
                }
                done += size_t(got);
            }
            shrinker.addRow(row.data());
        }
    }
    return true;
}

bool readStrips(TIFF* tiff, const TiffLayout& layout, BoxShrinker& shrinker)
{
    const tmsize_t rowBytes = TIFFScanlineSize(tiff);
    if (rowBytes <= 0) {
        return false;
    }
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    for (uint32_t y = 0; y < layout.height && !shrinker.finished(); ++y) {
        if (TIFFReadScanline(tiff, row.data(), y, 0) < 0) {
            return false;
        }
        shrinker.addRow(row.data());
    }
    return true;
}

bool readTiles(TIFF* tiff, const TiffLayout& layout, BoxShrinker& shrinker)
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
    if (size_t(tileBytes) < tileRowBytes * tileHeight || bandRowBytes * tileHeight > size_t(tiffAllocationLimit)) {
        return false;
    }
    std::vector<uint8_t> tile(static_cast<size_t>(tileBytes));
    std::vector<uint8_t> band(bandRowBytes * tileHeight);
    for (uint32_t top = 0; top < layout.height && !shrinker.finished(); top += tileHeight) {
        for (uint32_t left = 0; left < layout.width; left += tileWidth) {
            if (TIFFReadTile(tiff, tile.data(), left, top, 0, 0) < 0) {
                return false;
            }
            const size_t copied = size_t(std::min(tileWidth, layout.width - left)) * pixelBytes;
            for (uint32_t y = 0; y < tileHeight; ++y) {
                std::copy_n(tile.data() + y * tileRowBytes, copied, band.data() + y * bandRowBytes + left * pixelBytes);
            }
        }
        const uint32_t rows = std::min(tileHeight, layout.height - top);
        for (uint32_t y = 0; y < rows; ++y) {
            shrinker.addRow(band.data() + y * bandRowBytes);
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
        candidates.assign(subImageOffsets, subImageOffsets + subImageCount);
    }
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
        if (std::abs(expectedHeight - height) <= 1.0 + height * 0.005) {
            matching.push_back(offset);
        }
    }
    return matching;
}

std::optional<ScaledImage> readTiff(const QString& path, const WantedSize& wantedSize)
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
    const QSize wanted = upright(wantedSize(full), orientation).expandedTo(QSize(1, 1));

    // The smallest readable page that is still large enough; the first page otherwise.
    const toff_t firstPage = TIFFCurrentDirOffset(tiff.get());
    toff_t chosen = firstPage;
    uint64_t chosenArea = uint64_t(width) * height;
    for (const toff_t offset : reducedPages(tiff.get(), stored)) {
        TIFFSetSubDirectory(tiff.get(), offset);
        const std::optional<TiffLayout> layout = readableLayout(tiff.get());
        if (layout && layout->width >= uint32_t(wanted.width()) && layout->height >= uint32_t(wanted.height())
            && uint64_t(layout->width) * layout->height < chosenArea) {
            chosen = offset;
            chosenArea = uint64_t(layout->width) * layout->height;
        }
    }
    if (TIFFSetSubDirectory(tiff.get(), chosen) != 1) {
        return std::nullopt;
    }
    const std::optional<TiffLayout> layout = readableLayout(tiff.get());
    if (!layout) {
        // Palette, CMYK, floating point, separate planes...: Qt's reader, at full size.
        tiff.reset();
        return readWithImageReader(path, wantedSize);
    }
    const uint32_t factor = std::max<uint32_t>(1,
        std::min(
            { layout->width / uint32_t(wanted.width()), layout->height / uint32_t(wanted.height()), uint32_t(4096) }));
    const bool sampled = rowsStoredAsDecoded(tiff.get(), *layout);
    BoxShrinker shrinker(*layout, factor, sampled ? kSampledRowsPerBox : factor);
    if (!shrinker.valid()) {
        return std::nullopt;
    }
    const bool read = sampled ? readStoredRows(tiff.get(), *layout, shrinker)
        : layout->tiled       ? readTiles(tiff.get(), *layout, shrinker)
                              : readStrips(tiff.get(), *layout, shrinker);
    if (!read || !shrinker.finished()) {
        return std::nullopt;
    }
    return ScaledImage { orientedImage(shrinker.image(), orientation), full };
}

// --- DNG through LibRaw --------------------------------------------------------------------------

// LibRaw's flip value as an orientation value.
int orientationOfFlip(int flip)
{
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

struct ProcessedImageDeleter {
    void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};
using ProcessedImage = std::unique_ptr<libraw_processed_image_t, ProcessedImageDeleter>;

QImage bitmapImage(const libraw_processed_image_t& bitmap)
{
    if (bitmap.type != LIBRAW_IMAGE_BITMAP || bitmap.bits != 8 || (bitmap.colors != 3 && bitmap.colors != 1)
        || size_t(bitmap.width) * bitmap.height * bitmap.colors > bitmap.data_size) {
        return {};
    }
    const QImage::Format format = bitmap.colors == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8;
    return QImage(bitmap.data, bitmap.width, bitmap.height, bitmap.width * bitmap.colors, format).copy();
}

std::optional<ScaledImage> readRaw(const QString& path, const WantedSize& wantedSize)
{
    // LibRaw's state is large: keep it off the worker's stack.
    auto raw = std::make_unique<LibRaw>();
    if (raw->open_file(QFile::encodeName(path).constData()) != LIBRAW_SUCCESS) {
        return std::nullopt;
    }
    const int orientation = orientationOfFlip(raw->imgdata.sizes.flip);
    if (raw->unpack_thumb() == LIBRAW_SUCCESS) {
        int error = 0;
        ProcessedImage preview(raw->dcraw_make_mem_thumb(&error));
        if (preview && preview->type == LIBRAW_IMAGE_JPEG) {
            QByteArray data
                = QByteArray::fromRawData(reinterpret_cast<const char*>(preview->data), int(preview->data_size));
            QBuffer buffer(&data);
            QImageReader reader(&buffer, "jpeg");
            if (std::optional<ScaledImage> decoded = readWithImageReader(reader, wantedSize, orientation)) {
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
    raw->imgdata.params.half_size = 1;
    raw->imgdata.params.use_camera_wb = 1;
    if (raw->unpack() != LIBRAW_SUCCESS || raw->dcraw_process() != LIBRAW_SUCCESS) {
        return std::nullopt;
    }
    int error = 0;
    ProcessedImage developed(raw->dcraw_make_mem_image(&error));
    if (!developed) {
        return std::nullopt;
    }
    const QImage image = bitmapImage(*developed);
    if (image.isNull()) {
        return std::nullopt;
    }
    return ScaledImage { image, image.size() };
}

enum class FileKind { tiff, raw, other };

FileKind kindOfFile(const QString& path)
{
    if (path.endsWith(QLatin1String(".dng"), Qt::CaseInsensitive)) {
        return FileKind::raw;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return FileKind::other;
    }
    const QByteArray magic = file.read(4);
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

std::optional<ScaledImage> decodeScaledImage(const QString& path, const std::function<QSize(QSize)>& wantedSize)
{
    switch (kindOfFile(path)) {
    case FileKind::tiff:
        return readTiff(path, wantedSize);
    case FileKind::raw:
        return readRaw(path, wantedSize);
    case FileKind::other:
        break;
    }
    return readWithImageReader(path, wantedSize);
}
