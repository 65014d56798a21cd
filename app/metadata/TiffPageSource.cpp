// The page source for TIFF files: coded strips and tiles are copied as they are, others are
// decoded and written anew, uncompressed rows straight from the file.
#include "metadata/TiffPages.h"

#include "metadata/FileManager.h"
#include "metadata/SourceMetadata.h"
#include "metadata/StripDeflater.h"
#include "metadata/TiffPageWriting.h"

#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace TiffPageWriting;

namespace {

// How a page's samples are stored, each field as libtiff defaults it when the page leaves it out.
struct SampleCoding {
    // Users unpack this struct with structured bindings, which go by position: a field moved or
    // inserted here changes what their names mean.
    uint16_t bitsPerSample = 1;
    uint16_t samplesPerPixel = 1;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t fillOrder = FILLORDER_MSB2LSB;
};

SampleCoding sampleCodingOf(TIFF* source)
{
    SampleCoding coding;
    TIFFGetFieldDefaulted(source, TIFFTAG_BITSPERSAMPLE, &coding.bitsPerSample);
    TIFFGetFieldDefaulted(source, TIFFTAG_SAMPLESPERPIXEL, &coding.samplesPerPixel);
    TIFFGetFieldDefaulted(source, TIFFTAG_PLANARCONFIG, &coding.planar);
    TIFFGetFieldDefaulted(source, TIFFTAG_COMPRESSION, &coding.compression);
    TIFFGetFieldDefaulted(source, TIFFTAG_FILLORDER, &coding.fillOrder);
    return coding;
}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Decides whether coded pieces may be copied untouched. JPEG gives false and is decoded;
// uncompressed data gives false too, as it is to be compressed anew. A codec that this libtiff
// build lacks is not copied either.
bool isLosslessCodec(uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_LZW:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_PACKBITS:
    case COMPRESSION_LZMA:
    case COMPRESSION_ZSTD:
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
        return TIFFIsCODECConfigured(compression) != 0;
    default:
        return false;
    }
}

bool usesPredictor(uint16_t compression)
{
    return compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE
        || compression == COMPRESSION_DEFLATE || compression == COMPRESSION_LZMA || compression == COMPRESSION_ZSTD;
}

template <typename T>
void copyField(TIFF* in, TIFF* out, ttag_t tag)
{
    // `T` must be exactly the type libtiff stores for the tag, since the variadic call writes
    // through the pointer unchecked: a float where it writes 16 bits would hold nonsense. A tag
    // absent in the source stays absent.
    T value {};
    if (TIFFGetField(in, tag, &value)) {
        TIFFSetField(out, tag, value);
    }
}

void copyCountedBytes(TIFF* in, TIFF* out, ttag_t tag)
{
    // Only for tags whose count libtiff passes as 32 bits; one with a 16-bit count would fill just
    // half of this variable.
    uint32_t count = 0;
    void* data = nullptr;
    if (TIFFGetField(in, tag, &count, &data) && count > 0 && data != nullptr) {
        TIFFSetField(out, tag, count, data);
    }
}

void copyFloatArray(TIFF* in, TIFF* out, ttag_t tag)
{
    // The array belongs to `in`, and its length is fixed by the tag, so no count is passed.
    // libtiff copies the values when they are set.
    float* values = nullptr;
    if (TIFFGetField(in, tag, &values) && values != nullptr) {
        TIFFSetField(out, tag, values);
    }
}

// Descriptive tags, colour description and embedded metadata blocks of the source directory.
// A later page keeps none that tag readers take for the file's own description (see
// `SourceMetadataBlocks::forLaterPage`).
void copyDescription(TIFF* in, TIFF* out, bool keepsYCbCr, bool firstPage)
{
    for (ttag_t tag : { TIFFTAG_ARTIST, TIFFTAG_COPYRIGHT, TIFFTAG_DATETIME, TIFFTAG_DOCUMENTNAME, TIFFTAG_HOSTCOMPUTER,
             TIFFTAG_IMAGEDESCRIPTION, TIFFTAG_MAKE, TIFFTAG_MODEL, TIFFTAG_PAGENAME, TIFFTAG_SOFTWARE }) {
        if (firstPage || tag != TIFFTAG_IMAGEDESCRIPTION) {
            copyField<const char*>(in, out, tag);
        }
    }
    // Rows and tiles are transferred unturned, so the orientation has to go along for the page to
    // show the right way up.
    copyField<uint16_t>(in, out, TIFFTAG_ORIENTATION);
    copyField<uint16_t>(in, out, TIFFTAG_RESOLUTIONUNIT);
    copyField<float>(in, out, TIFFTAG_XRESOLUTION);
    copyField<float>(in, out, TIFFTAG_YRESOLUTION);
    copyField<float>(in, out, TIFFTAG_XPOSITION);
    copyField<float>(in, out, TIFFTAG_YPOSITION);
    copyField<uint16_t>(in, out, TIFFTAG_MINSAMPLEVALUE);
    copyField<uint16_t>(in, out, TIFFTAG_MAXSAMPLEVALUE);
    copyField<uint16_t>(in, out, TIFFTAG_THRESHHOLDING);
    copyField<uint16_t>(in, out, TIFFTAG_INKSET);
    copyField<uint16_t>(in, out, TIFFTAG_NUMBEROFINKS);
    copyFloatArray(in, out, TIFFTAG_WHITEPOINT);
    copyFloatArray(in, out, TIFFTAG_PRIMARYCHROMATICITIES);
    // Only for samples that stay YCbCr. A page decoded to RGB must not carry these tags, as they
    // describe coefficients and subsampling its samples no longer have.
    if (keepsYCbCr) {
        copyFloatArray(in, out, TIFFTAG_REFERENCEBLACKWHITE);
        copyFloatArray(in, out, TIFFTAG_YCBCRCOEFFICIENTS);
        copyField<uint16_t>(in, out, TIFFTAG_YCBCRPOSITIONING);
        uint16_t horizontal = 0;
        uint16_t vertical = 0;
        if (TIFFGetField(in, TIFFTAG_YCBCRSUBSAMPLING, &horizontal, &vertical)) {
            TIFFSetField(out, TIFFTAG_YCBCRSUBSAMPLING, horizontal, vertical);
        }
    }
    uint16_t inks = 0;
    const char* inkNames = nullptr;
    if (TIFFGetField(in, TIFFTAG_NUMBEROFINKS, &inks) && TIFFGetField(in, TIFFTAG_INKNAMES, &inkNames)
        && inkNames != nullptr) {
        // The names lie one behind the other, each with its zero byte, and libtiff wants the total
        // length. For "Cyan" and "Magenta" that is 5 + 8 = 13.
        int length = 0;
        const char* name = inkNames;
        for (uint16_t ink = 0; ink < inks; ++ink) {
            const int size = static_cast<int>(std::strlen(name)) + 1;
            length += size;
            name += size;
        }
        TIFFSetField(out, TIFFTAG_INKNAMES, length, inkNames);
    }
    // libtiff gives one table for a single colour sample and three otherwise, and applies the same
    // rule to `out` when setting them. The sample count and extra samples of `out` must therefore
    // be set before this function is called.
    uint16_t* transfer[3] = {};
    if (TIFFGetField(in, TIFFTAG_TRANSFERFUNCTION, &transfer[0], &transfer[1], &transfer[2])) {
        TIFFSetField(out, TIFFTAG_TRANSFERFUNCTION, transfer[0], transfer[1], transfer[2]);
    }
    copyCountedBytes(in, out, TIFFTAG_ICCPROFILE);
    if (firstPage) {
        copyCountedBytes(in, out, TIFFTAG_XMLPACKET);
        copyCountedBytes(in, out, TIFFTAG_PHOTOSHOP);
    }
    uint32_t iptcCount = 0;
    void* iptc = nullptr;
    if (TIFFGetField(in, TIFFTAG_RICHTIFFIPTC, &iptcCount, &iptc) && iptcCount > 0 && iptc != nullptr) {
        const TIFFField* field = TIFFFieldWithTag(in, TIFFTAG_RICHTIFFIPTC);
        // The count is in units of the field's type: 10 entries of type LONG are 40 bytes, 10 of a
        // byte type are 10.
        const int unit = field != nullptr && TIFFFieldDataType(field) == TIFF_LONG ? 4 : 1;
        setIptc(out, QByteArray(static_cast<const char*>(iptc), static_cast<int>(iptcCount) * unit));
    }
}

bool isDng(TIFF* tiff)
{
    const uint8_t* version = nullptr;
    return TIFFGetField(tiff, TIFFTAG_DNGVERSION, &version) != 0;
}

}

bool TiffPageFile::appendTiffPage(const QString& sourcePath, int pageNumber, int pageCount)
{
    QString readErrors;
    QuietOptions options(&readErrors);
    // Read without mapping the file: its pages would count as ours, and a file cut short meanwhile
    // gives a read error instead of a fault.
    TiffHandle in(TIFFOpenExt(FileManager::nativePath(sourcePath).constData(), "rm", options.options));
    if (!in) {
        return fail(QStringLiteral("cannot read ") + sourcePath + QLatin1String(": ") + readErrors);
    }
    if (isDng(in.get())) {
        // Closed first, because `appendRawPage` works from the path and not from this handle.
        in.reset();
        return appendRawPage(sourcePath, pageNumber, pageCount);
    }
    TIFF* source = in.get();
    // The EXIF directory goes into the file ahead of the page's own directory.
    const std::vector<ExifField> exif = exifFieldsOf(source);
    const std::optional<uint64_t> exifDirectory = writeExifDirectory(out_, pageNumber == 0 ? exif : forLaterPage(exif));
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t photometric = 0;
    // No defaults are accepted here: without a size or a colour meaning the samples cannot be laid
    // out or described.
    if (!TIFFGetField(source, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(source, TIFFTAG_IMAGELENGTH, &height)
        || !TIFFGetField(source, TIFFTAG_PHOTOMETRIC, &photometric) || width == 0 || height == 0) {
        return fail(QStringLiteral("cannot read the image size or colours of ") + sourcePath);
    }
    const auto [bitsPerSample, samplesPerPixel, planar, compression, fillOrder] = sampleCodingOf(source);
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(source, TIFFTAG_SAMPLEFORMAT, &sampleFormat);

    // Coded strips hold samples in the source's byte order; the new file has the host's.
    // Uncompressed subsampled YCbCr cannot be decoded here without loss, so it is copied as it is.
    const bool copyCoded = (isLosslessCodec(compression) && (bitsPerSample <= 8 || !TIFFIsByteSwapped(source)))
        || (compression == COMPRESSION_NONE && photometric == PHOTOMETRIC_YCBCR && bitsPerSample <= 8);
    // JPEG-coded YCbCr is decoded to RGB; other subsampled YCbCr is only kept when copied as coded.
    const bool toRgb = !copyCoded && photometric == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG;
    // Left over is YCbCr that is neither copied nor JPEG, for example uncompressed with 16 bits
    // per sample.
    if (!copyCoded && photometric == PHOTOMETRIC_YCBCR && !toRgb) {
        return fail(QStringLiteral("unsupported colour coding in ") + sourcePath);
    }
    if (toRgb) {
        // Must come before any size is asked for or row decoded: libtiff then delivers three full
        // samples per pixel, and its scanline and tile sizes grow to match.
        TIFFSetField(source, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }

    TIFF* out = out_;
    setPage(out, pageNumber, pageCount);
    setExifDirectory(out, exifDirectory);
    // Size, depth and sample layout go first, since libtiff derives the lengths of later tags and
    // of scanlines from them.
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, bitsPerSample);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, samplesPerPixel);
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, planar);
    // Names what the samples are after decoding, not what the source stored.
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, toRgb ? PHOTOMETRIC_RGB : photometric);
    TIFFSetField(out, TIFFTAG_SAMPLEFORMAT, sampleFormat);
    uint16_t extraCount = 0;
    uint16_t* extraSamples = nullptr;
    if (TIFFGetField(source, TIFFTAG_EXTRASAMPLES, &extraCount, &extraSamples)) {
        TIFFSetField(out, TIFFTAG_EXTRASAMPLES, extraCount, extraSamples);
    }
    if (photometric == PHOTOMETRIC_PALETTE) {
        uint16_t* red = nullptr;
        uint16_t* green = nullptr;
        uint16_t* blue = nullptr;
        // Palette samples are only indexes, so without the map the page has no colours to keep.
        if (!TIFFGetField(source, TIFFTAG_COLORMAP, &red, &green, &blue)) {
            return fail(QStringLiteral("a palette image without colour map: ") + sourcePath);
        }
        // libtiff reads 2 to the power of bitsPerSample entries from each array, 256 for 8 bits,
        // so the depth of `out` has to be set by now.
        TIFFSetField(out, TIFFTAG_COLORMAP, red, green, blue);
    }
    if (copyCoded) {
        // Set before the predictor and fax options, because libtiff knows those tags only once
        // their codec is chosen.
        TIFFSetField(out, TIFFTAG_COMPRESSION, compression);
        // Raw pieces are copied with their bit order unchanged, so the page has to state the order
        // the source used.
        TIFFSetField(out, TIFFTAG_FILLORDER, fillOrder);
        uint16_t predictor = PREDICTOR_NONE;
        // With a predictor the coded values are differences between neighbouring samples; without
        // this tag a reader would show the differences as the picture.
        if (usesPredictor(compression) && TIFFGetField(source, TIFFTAG_PREDICTOR, &predictor)) {
            TIFFSetField(out, TIFFTAG_PREDICTOR, predictor);
        }
        for (ttag_t tag : { TIFFTAG_T4OPTIONS, TIFFTAG_T6OPTIONS }) {
            // The options tell a fax decoder how the lines were coded, so the copied bytes need
            // them to be readable.
            uint32_t faxOptions = 0;
            if ((compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4)
                && TIFFGetField(source, tag, &faxOptions)) {
                TIFFSetField(out, tag, faxOptions);
            }
        }
    } else {
        setDeflate(out, bitsPerSample, sampleFormat);
    }
    copyDescription(source, out, copyCoded && photometric == PHOTOMETRIC_YCBCR, pageNumber == 0);

    const bool tiled = TIFFIsTiled(source) != 0;
    if (tiled) {
        // The tile size is kept whether tiles are copied or recoded: both ways carry tile n of the
        // source over to tile n of the page.
        uint32_t tileWidth = 0;
        uint32_t tileLength = 0;
        TIFFGetField(source, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(source, TIFFTAG_TILELENGTH, &tileLength);
        TIFFSetField(out, TIFFTAG_TILEWIDTH, tileWidth);
        TIFFSetField(out, TIFFTAG_TILELENGTH, tileLength);
    } else if (copyCoded) {
        uint32_t rowsPerStrip = height;
        // An absent value defaults to the largest 32-bit number, meaning a single strip, and is
        // cut to the height. Copied strips must keep the source's division, as strip n becomes
        // strip n.
        TIFFGetFieldDefaulted(source, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, std::min(rowsPerStrip, height));
    } else {
        // Asked of `out`, whose size tags are complete by now. The inner maximum prevents a
        // division by zero; the outer one gives one row per strip when a single line is longer
        // than the target size.
        const tmsize_t line = std::max<tmsize_t>(1, TIFFScanlineSize(out));
        TIFFSetField(out, TIFFTAG_ROWSPERSTRIP,
            std::min(height, static_cast<uint32_t>(std::max<tmsize_t>(1, kTargetStripBytes / line))));
    }

    const bool copied = copyCoded ? copyCodedPieces(source, sourcePath, readErrors)
        : tiled                   ? recodeTiles(source, sourcePath, readErrors)
                                  : recodeRows(source, sourcePath, readErrors);
    if (!copied) {
        return false;
    }
    // A reported error rejects the page even when every call returned success, because the pixels
    // may then be incomplete.
    if (!readErrors.isEmpty()) {
        return fail(QStringLiteral("cannot read ") + sourcePath + QLatin1String(": ") + readErrors);
    }
    // Writing the directory completes this page and leaves `out` with a fresh directory for the
    // next one.
    return TIFFWriteDirectory(out) != 0 || fail(QStringLiteral("cannot write the page of ") + sourcePath);
}

bool TiffPageFile::copyCodedPieces(TIFF* source, const QString& sourcePath, const QString& readErrors)
{
    const bool tiled = TIFFIsTiled(source) != 0;
    // The count spans all planes when they are stored separately, so one running index reaches
    // every piece.
    const uint32_t pieces = tiled ? TIFFNumberOfTiles(source) : TIFFNumberOfStrips(source);
    struct stat status { };
    // When the size cannot be found it counts as 0, and every piece that claims any bytes is then
    // refused below.
    const uint64_t sourceSize = ::stat(FileManager::nativePath(sourcePath).constData(), &status) == 0
        ? static_cast<uint64_t>(status.st_size)
        : 0;
    uint64_t* counts = nullptr;
    if (!TIFFGetField(source, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts) || counts == nullptr) {
        return fail(QStringLiteral("no strip sizes in ") + sourcePath);
    }
    std::vector<unsigned char> buffer;
    for (uint32_t piece = 0; piece < pieces; ++piece) {
        // The byte count comes from the file and sizes the buffer. This bound keeps a damaged
        // entry, say 4 GB in a file of 1 MB, from asking for that much memory.
        if (counts[piece] > sourceSize) {
            return fail(QStringLiteral("cannot read ") + sourcePath + QLatin1String(": pixels missing"));
        }
        buffer.resize(static_cast<size_t>(counts[piece]));
        const tmsize_t capacity = static_cast<tmsize_t>(buffer.size());
        const tmsize_t size = tiled ? TIFFReadRawTile(source, piece, buffer.data(), capacity)
                                    : TIFFReadRawStrip(source, piece, buffer.data(), capacity);
        // A short piece is refused, as the missing end of coded data cannot be made up for.
        if (size < 0 || size != capacity) {
            return fail(QStringLiteral("cannot read ") + sourcePath + QLatin1String(": ") + readErrors);
        }
        const tmsize_t written = tiled ? TIFFWriteRawTile(out_, piece, buffer.data(), size)
                                       : TIFFWriteRawStrip(out_, piece, buffer.data(), size);
        if (written != size) {
            return fail(QStringLiteral("cannot write the page of ") + sourcePath);
        }
    }
    return true;
}

bool TiffPageFile::recodeTiles(TIFF* source, const QString& sourcePath, const QString& readErrors)
{
    // The size of a decoded tile. For JPEG turned into RGB it is right only because the colour
    // mode was set beforehand.
    const tmsize_t capacity = TIFFTileSize(source);
    if (capacity <= 0) {
        return fail(QStringLiteral("cannot read ") + sourcePath);
    }
    std::vector<unsigned char> buffer(static_cast<size_t>(capacity));
    const uint32_t tiles = TIFFNumberOfTiles(source);
    for (uint32_t tile = 0; tile < tiles; ++tile) {
        const tmsize_t size = TIFFReadEncodedTile(source, tile, buffer.data(), capacity);
        if (size < 0) {
            return fail(QStringLiteral("cannot read ") + sourcePath + QLatin1String(": ") + readErrors);
        }
        // Passes on the number of bytes decoded, not the buffer's capacity, so nothing left from
        // the tile before is written.
        if (TIFFWriteEncodedTile(out_, tile, buffer.data(), size) < 0) {
            return fail(QStringLiteral("cannot write the page of ") + sourcePath);
        }
    }
    return true;
}

namespace {

// The rows of an uncompressed page in strips, read straight from the file, so that any thread can
// read any of them: the file's bytes are the samples as they go into the strips.
class StoredRows {
public:
    // None means that the page does not suit direct reading, not that it failed; `recodeRows` then
    // decodes it through libtiff.
    static std::optional<StoredRows> of(TIFF* source, uint32_t height, int64_t rowBytes)
    {
        const auto [bitsPerSample, samples, planar, compression, fillOrder] = sampleCodingOf(source);
        uint32_t rowsPerStrip = height;
        TIFFGetFieldDefaulted(source, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        // Single bytes have no byte order. 16-bit samples qualify only when the file has the
        // host's order, and 1-bit or 4-bit samples do not qualify at all.
        const bool samplesAsStored = bitsPerSample == 8 || (bitsPerSample % 8 == 0 && !TIFFIsByteSwapped(source));
        uint64_t* offsets = nullptr;
        uint64_t* byteCounts = nullptr;
        // Each condition rules out a case where the file's bytes differ from the output's rows:
        // coding, tiles, separate planes, swapped samples, reversed bits or another row length. A
        // zero strip height would also divide by zero below.
        if (compression != COMPRESSION_NONE || TIFFIsTiled(source) || (planar != PLANARCONFIG_CONTIG && samples > 1)
            || !samplesAsStored || fillOrder != FILLORDER_MSB2LSB || rowsPerStrip == 0
            || TIFFScanlineSize(source) != rowBytes || !TIFFGetField(source, TIFFTAG_STRIPOFFSETS, &offsets)
            || !TIFFGetField(source, TIFFTAG_STRIPBYTECOUNTS, &byteCounts) || offsets == nullptr
            || byteCounts == nullptr) {
            return std::nullopt;
        }
        // Cut before the sum below: the default of 2^32 - 1 plus the height would wrap around in
        // 32 bits.
        rowsPerStrip = std::min(rowsPerStrip, height);
        const uint32_t strips = TIFFNumberOfStrips(source);
        // Rounds up: 1000 rows in strips of 300 need (1000 + 299) / 300 = 4 strips.
        if (strips != (height + rowsPerStrip - 1) / rowsPerStrip) {
            return std::nullopt;
        }
        StoredRows rows;
        // The descriptor still belongs to `source`, so the rows can be read only while that handle
        // is open.
        rows.fd_ = TIFFFileno(source);
        rows.rowBytes_ = rowBytes;
        rows.rowsPerStrip_ = rowsPerStrip;
        rows.height_ = height;
        for (uint32_t strip = 0; strip < strips; ++strip) {
            // The last strip may be shorter: with 1000 rows in strips of 300, strip 3 holds 1000 -
            // 900 = 100.
            const uint32_t held = std::min(rowsPerStrip, height - strip * rowsPerStrip);
            // A strip that states fewer bytes than its rows need sends the page to the decoder.
            // The bound on the offset leaves room to add a position within the strip without
            // leaving the signed range of a file offset.
            if (byteCounts[strip] < uint64_t(held) * uint64_t(rowBytes) || offsets[strip] > uint64_t(INT64_MAX / 2)) {
                return std::nullopt;
            }
        }
        // Copied because libtiff owns the arrays; the reading threads then need nothing from the
        // TIFF handle.
        rows.offsets_.assign(offsets, offsets + strips);
        return rows;
    }

    // Reads `count` rows from `top` into `target`, each run of rows that lie one behind the other
    // in the file with one read; false when the file holds fewer bytes.
    bool read(uint32_t top, uint32_t count, unsigned char* target) const
    {
        for (uint32_t row = top; row < top + count;) {
            const uint64_t start = offsetOf(row);
            uint32_t end = row + 1;
            // Extends the run while the next row begins just where the run ends, across strip
            // borders too. With 100-byte rows, two per strip, and strips at 1000, 1200 and 5000,
            // rows 0 to 3 are one read of 400 bytes and row 4 begins another.
            while (end < top + count && offsetOf(end) == start + uint64_t(end - row) * uint64_t(rowBytes_)) {
                ++end;
            }
            const size_t size = size_t(end - row) * size_t(rowBytes_);
            for (size_t done = 0; done < size;) {
                // `pread` takes its position as an argument and leaves the descriptor's own alone,
                // so several threads can share the descriptor.
                const ssize_t got = ::pread(fd_, target + done, size - done, off_t(start + done));
                if (got < 0 && errno == EINTR) {
                    continue;
                }
                // 0 is the end of the file, reached early when it was cut short after its
                // directory was read.
                if (got <= 0) {
                    return false;
                }
                // A read may deliver less than asked for; the loop goes on from there until the
                // run is complete.
                done += size_t(got);
            }
            target += size;
            row = end;
        }
        return true;
    }

private:
    StoredRows() = default;

    uint64_t offsetOf(uint32_t row) const
    {
        // Row 5 with two rows per strip is the second row of strip 2. The product is taken in 64
        // bits, as large pages exceed 32.
        return offsets_[row / rowsPerStrip_] + uint64_t(row % rowsPerStrip_) * uint64_t(rowBytes_);
    }

    int fd_ = -1;
    int64_t rowBytes_ = 0;
    uint32_t rowsPerStrip_ = 1;
    uint32_t height_ = 0;
    std::vector<uint64_t> offsets_;
};

}

// Decodes row by row and writes strips of the output's own size. Uncompressed rows are read
// straight from the file on the compressing threads.
bool TiffPageFile::recodeRows(TIFF* source, const QString& sourcePath, const QString& readErrors)
{
    uint32_t height = 0;
    TIFFGetField(out_, TIFFTAG_IMAGELENGTH, &height);
    const StripDeflater::Layout layout = deflaterLayout(out_);
    // `TIFFReadScanline` fills a whole source line, so a line longer than the output's row would
    // run into the next row or past the buffer.
    if (layout.rowBytes <= 0 || TIFFScanlineSize(source) > layout.rowBytes) {
        return fail(QStringLiteral("cannot read the rows of ") + sourcePath);
    }
    if (const std::optional<StoredRows> stored = StoredRows::of(source, height, layout.rowBytes)) {
        // Called from several threads at once, so it only reads shared values. It returns the
        // number of rows filled, or -1 to give up.
        const auto fill = [&](uint32_t strip, unsigned char* rows) -> int64_t {
            const uint32_t top = strip * layout.rowsPerStrip;
            // The last strip takes just what is left: for a height of 1000 and strips of 300,
            // strip 3 gets 100 rows.
            const uint32_t count = std::min(layout.rowsPerStrip, height - top);
            return stored->read(top, count, rows) ? int64_t(count) : int64_t(-1);
        };
        if (!StripDeflater::write(out_, layout, TIFFNumberOfStrips(out_), fill, StripDeflater::Filling::concurrently)) {
            return fail(QStringLiteral("cannot read or write the rows of ") + sourcePath);
        }
        return true;
    }
    // Separate planes have their strips numbered one plane after the other. With 1000 rows and 300
    // per strip there are 4 per plane, so strip 5 is plane 1 from row 300. With interleaved
    // samples the plane stays 0.
    const uint32_t stripsPerPlane = (height + layout.rowsPerStrip - 1) / layout.rowsPerStrip;
    const auto fill = [&](uint32_t strip, unsigned char* rows) -> int64_t {
        const auto plane = static_cast<uint16_t>(strip / stripsPerPlane);
        const uint32_t top = (strip % stripsPerPlane) * layout.rowsPerStrip;
        const uint32_t count = std::min(layout.rowsPerStrip, height - top);
        for (uint32_t row = 0; row < count; ++row) {
            // Decoding goes through the one TIFF handle, whose position and buffers are shared
            // state, so this path does not ask for concurrent filling. Rows are read in ascending
            // order because most codecs cannot jump within a strip.
            if (TIFFReadScanline(source, rows + static_cast<size_t>(row) * layout.rowBytes, top + row, plane) < 0) {
                return -1;
            }
        }
        return count;
    };
    if (!StripDeflater::write(out_, layout, TIFFNumberOfStrips(out_), fill)) {
        return fail(
            QStringLiteral("cannot read or write the rows of ") + sourcePath + QLatin1String(": ") + readErrors);
    }
    return true;
}
