#include "metadata/TiffPages.h"

#include "metadata/FileManager.h"
#include "metadata/SourceMetadata.h"
#include "metadata/StripDeflater.h"
#include "metadata/TiffTagTemplate.h"

#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QTransform>

#include <libraw/libraw.h>
#include <tiffio.h>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How a page's samples are stored, each field as libtiff defaults it when the page leaves it out.
struct SampleCoding {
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

// The mode the user's umask gives a new file (mkstemps makes it 0600 whatever the umask).
mode_t newFileMode()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool read = false;
                const uint mask = line.mid(6).trimmed().toUInt(&read, 8);
                if (read) {
                    return 0666 & ~static_cast<mode_t>(mask);
                }
            }
        }
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

constexpr tmsize_t kTargetStripBytes = 1 << 18;

int collectMessage(TIFF*, void* userData, const char* module, const char* format, va_list arguments)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    auto* messages = static_cast<QString*>(userData);
    if (!messages->isEmpty()) {
        messages->append(QLatin1String("; "));
    }
    if (module != nullptr) {
        messages->append(QString::fromLocal8Bit(module) + QLatin1String(": "));
    }
    messages->append(QString::fromLocal8Bit(text));
    return 1;
}

int ignoreMessage(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// Open options that send errors into `messages` and drop warnings (unknown private tags).
struct QuietOptions {
    explicit QuietOptions(QString* messages)
        : options(TIFFOpenOptionsAlloc())
    {
        TIFFOpenOptionsSetErrorHandlerExtR(options, collectMessage, messages);
        TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreMessage, nullptr);
    }
    ~QuietOptions() { TIFFOpenOptionsFree(options); }
    QuietOptions(const QuietOptions&) = delete;
    QuietOptions& operator=(const QuietOptions&) = delete;
    TIFFOpenOptions* options;
};

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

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

// Deflate, with the horizontal predictor for whole-byte integer samples.
void setDeflate(TIFF* out, uint16_t bitsPerSample, uint16_t sampleFormat)
{
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    if (sampleFormat != SAMPLEFORMAT_IEEEFP && (bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 32)) {
        TIFFSetField(out, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    }
}

// How the strips of the directory being written are laid out, for the strip deflater.
StripDeflater::Layout deflaterLayout(TIFF* out)
{
    uint16_t bitsPerSample = 1;
    uint16_t samples = 1;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t predictor = PREDICTOR_NONE;
    uint32_t rowsPerStrip = 1;
    TIFFGetFieldDefaulted(out, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    TIFFGetFieldDefaulted(out, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(out, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(out, TIFFTAG_PREDICTOR, &predictor);
    TIFFGetField(out, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    StripDeflater::Layout layout;
    layout.bitsPerSample = bitsPerSample;
    layout.sampleStride = planar == PLANARCONFIG_SEPARATE ? 1 : samples;
    layout.rowBytes = TIFFScanlineSize(out);
    layout.rowsPerStrip = rowsPerStrip;
    layout.predictor = predictor == PREDICTOR_HORIZONTAL;
    return layout;
}

void setPage(TIFF* out, int pageNumber, int pageCount)
{
    TIFFSetField(out, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(out, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(pageNumber), static_cast<uint16_t>(pageCount));
}

// IPTC datasets on the page's directory, with their text in UTF-8 as the saved metadata's is.
void setIptc(TIFF* out, const QByteArray& datasets)
{
    if (!datasets.isEmpty()) {
        const TIFFField* field = TIFFFieldWithTag(out, TIFFTAG_RICHTIFFIPTC);
        const bool inLongs = field != nullptr && TIFFFieldDataType(field) == TIFF_LONG;
        QByteArray iptc = iptcAsUtf8(datasets);
        if (inLongs) {
            iptc.append(QByteArray((4 - iptc.size() % 4) % 4, '\0'));
        }
        TIFFSetField(out, TIFFTAG_RICHTIFFIPTC, static_cast<uint32_t>(inLongs ? iptc.size() / 4 : iptc.size()),
            iptc.constData());
    }
}

// The XMP packet and IPTC datasets of a source, on the page's directory.
void setMetadataBlocks(TIFF* out, const SourceMetadataBlocks& blocks)
{
    if (!blocks.xmp.isEmpty()) {
        TIFFSetField(out, TIFFTAG_XMLPACKET, static_cast<uint32_t>(blocks.xmp.size()), blocks.xmp.constData());
    }
    setIptc(out, blocks.iptc);
}

void setExifDirectory(TIFF* out, const std::optional<uint64_t>& offset)
{
    if (offset) {
        TIFFSetField(out, TIFFTAG_EXIFIFD, *offset);
    }
}

void setIccProfile(TIFF* out, const QByteArray& profile)
{
    if (!profile.isEmpty()) {
        TIFFSetField(out, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(profile.size()), profile.constData());
    }
}

template <typename T>
void copyField(TIFF* in, TIFF* out, ttag_t tag)
{
    T value {};
    if (TIFFGetField(in, tag, &value)) {
        TIFFSetField(out, tag, value);
    }
}

void copyCountedBytes(TIFF* in, TIFF* out, ttag_t tag)
{
    uint32_t count = 0;
    void* data = nullptr;
    if (TIFFGetField(in, tag, &count, &data) && count > 0 && data != nullptr) {
        TIFFSetField(out, tag, count, data);
    }
}

void copyFloatArray(TIFF* in, TIFF* out, ttag_t tag)
{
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
        int length = 0;
        const char* name = inkNames;
        for (uint16_t ink = 0; ink < inks; ++ink) {
            const int size = static_cast<int>(std::strlen(name)) + 1;
            length += size;
            name += size;
        }
        TIFFSetField(out, TIFFTAG_INKNAMES, length, inkNames);
    }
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
        const int unit = field != nullptr && TIFFFieldDataType(field) == TIFF_LONG ? 4 : 1;
        setIptc(out, QByteArray(static_cast<const char*>(iptc), static_cast<int>(iptcCount) * unit));
    }
}

bool isDng(TIFF* tiff)
{
    const uint8_t* version = nullptr;
    return TIFFGetField(tiff, TIFFTAG_DNGVERSION, &version) != 0;
}

QByteArray startOf(const QString& path, qint64 size)
{
    QFile file;
    return FileManager::openForReading(file, path) ? file.read(size) : QByteArray();
}

}

QString scanProblemText(const ScanFileProblem& problem, const QString& path)
{
    const QString size = QStringLiteral("%1 x %2 pixels").arg(problem.width).arg(problem.height);
    switch (problem.kind) {
    case ScanFileProblem::Kind::unreadable:
        return QStringLiteral("cannot read ") + path;
    case ScanFileProblem::Kind::notAnImage:
        return path + QLatin1String(" is not an image");
    case ScanFileProblem::Kind::severalPages:
        return path + QStringLiteral(" holds %1 pages; only one would be kept").arg(problem.pages);
    case ScanFileProblem::Kind::tooManyPixels:
        return path + QLatin1String(" declares ") + size + QLatin1String(", more than the pixel limit");
    case ScanFileProblem::Kind::sizeBeyondFile:
        return path + QLatin1String(" declares ") + size + QLatin1String(", more than the file can hold");
    }
    return QStringLiteral("cannot read ") + path;
}

bool hasTiffSignature(const QString& path)
{
    const QByteArray start = startOf(path, 4);
    return start == QByteArray("II*\0", 4) || start == QByteArray("MM\0*", 4) || start == QByteArray("II+\0", 4)
        || start == QByteArray("MM\0+", 4);
}

std::unique_ptr<TiffPageFile> TiffPageFile::openDescriptor(int fd, const QString& name, int64_t scanPixelLimit)
{
    std::unique_ptr<TiffPageFile> file(new TiffPageFile);
    file->scanPixelLimit_ = scanPixelLimit;
    QuietOptions options(&file->error_);
    file->out_ = TIFFFdOpenExt(fd, QFile::encodeName(name).constData(), "w", options.options);
    // The handler keeps collecting messages about the output into error_ while the file is open.
    if (file->out_ == nullptr) {
        return nullptr;
    }
    return file;
}

TiffPageFile::~TiffPageFile()
{
    if (out_ != nullptr) {
        TIFFClose(out_);
    }
}

bool TiffPageFile::fail(const QString& message)
{
    error_ = error_.isEmpty() ? message : message + QLatin1String(" (") + error_ + QLatin1Char(')');
    return false;
}

bool TiffPageFile::appendPage(const QString& sourcePath, int pageNumber, int pageCount)
{
    if (out_ == nullptr) {
        return fail(QStringLiteral("the file is closed"));
    }
    if (const std::optional<ScanFileProblem> problem
        = scanFileProblem(FileManager::nativePath(sourcePath), scanPixelLimit_)) {
        return fail(scanProblemText(*problem, sourcePath));
    }
    const bool raw = QFileInfo(sourcePath).suffix().compare(QLatin1String("dng"), Qt::CaseInsensitive) == 0;
    if (raw) {
        return appendRawPage(sourcePath, pageNumber, pageCount);
    }
    if (hasTiffSignature(sourcePath)) {
        return appendTiffPage(sourcePath, pageNumber, pageCount);
    }
    return appendQtPage(sourcePath, pageNumber, pageCount);
}

bool TiffPageFile::close()
{
    if (out_ == nullptr) {
        return false;
    }
    const bool flushed = TIFFFlush(out_) != 0;
    TIFFClose(out_);
    out_ = nullptr;
    return flushed && error_.isEmpty();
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
    if (!copyCoded && photometric == PHOTOMETRIC_YCBCR && !toRgb) {
        return fail(QStringLiteral("unsupported colour coding in ") + sourcePath);
    }
    if (toRgb) {
        TIFFSetField(source, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }

    TIFF* out = out_;
    setPage(out, pageNumber, pageCount);
    setExifDirectory(out, exifDirectory);
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, bitsPerSample);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, samplesPerPixel);
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, planar);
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
        if (!TIFFGetField(source, TIFFTAG_COLORMAP, &red, &green, &blue)) {
            return fail(QStringLiteral("a palette image without colour map: ") + sourcePath);
        }
        TIFFSetField(out, TIFFTAG_COLORMAP, red, green, blue);
    }
    if (copyCoded) {
        TIFFSetField(out, TIFFTAG_COMPRESSION, compression);
        TIFFSetField(out, TIFFTAG_FILLORDER, fillOrder);
        uint16_t predictor = PREDICTOR_NONE;
        if (usesPredictor(compression) && TIFFGetField(source, TIFFTAG_PREDICTOR, &predictor)) {
            TIFFSetField(out, TIFFTAG_PREDICTOR, predictor);
        }
        for (ttag_t tag : { TIFFTAG_T4OPTIONS, TIFFTAG_T6OPTIONS }) {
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
        uint32_t tileWidth = 0;
        uint32_t tileLength = 0;
        TIFFGetField(source, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(source, TIFFTAG_TILELENGTH, &tileLength);
        TIFFSetField(out, TIFFTAG_TILEWIDTH, tileWidth);
        TIFFSetField(out, TIFFTAG_TILELENGTH, tileLength);
    } else if (copyCoded) {
        uint32_t rowsPerStrip = height;
        TIFFGetFieldDefaulted(source, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, std::min(rowsPerStrip, height));
    } else {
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
    if (!readErrors.isEmpty()) {
        return fail(QStringLiteral("cannot read ") + sourcePath + QLatin1String(": ") + readErrors);
    }
    return TIFFWriteDirectory(out) != 0 || fail(QStringLiteral("cannot write the page of ") + sourcePath);
}

bool TiffPageFile::copyCodedPieces(TIFF* source, const QString& sourcePath, const QString& readErrors)
{
    const bool tiled = TIFFIsTiled(source) != 0;
    const uint32_t pieces = tiled ? TIFFNumberOfTiles(source) : TIFFNumberOfStrips(source);
    struct stat status { };
    const uint64_t sourceSize = ::stat(FileManager::nativePath(sourcePath).constData(), &status) == 0
        ? static_cast<uint64_t>(status.st_size)
        : 0;
    uint64_t* counts = nullptr;
    if (!TIFFGetField(source, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts) || counts == nullptr) {
        return fail(QStringLiteral("no strip sizes in ") + sourcePath);
    }
    std::vector<unsigned char> buffer;
    for (uint32_t piece = 0; piece < pieces; ++piece) {
        if (counts[piece] > sourceSize) {
            return fail(QStringLiteral("cannot read ") + sourcePath + QLatin1String(": pixels missing"));
        }
        buffer.resize(static_cast<size_t>(counts[piece]));
        const tmsize_t capacity = static_cast<tmsize_t>(buffer.size());
        const tmsize_t size = tiled ? TIFFReadRawTile(source, piece, buffer.data(), capacity)
                                    : TIFFReadRawStrip(source, piece, buffer.data(), capacity);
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
    static std::optional<StoredRows> of(TIFF* source, uint32_t height, int64_t rowBytes)
    {
        const auto [bitsPerSample, samples, planar, compression, fillOrder] = sampleCodingOf(source);
        uint32_t rowsPerStrip = height;
        TIFFGetFieldDefaulted(source, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        const bool samplesAsStored = bitsPerSample == 8 || (bitsPerSample % 8 == 0 && !TIFFIsByteSwapped(source));
        uint64_t* offsets = nullptr;
        uint64_t* byteCounts = nullptr;
        if (compression != COMPRESSION_NONE || TIFFIsTiled(source) || (planar != PLANARCONFIG_CONTIG && samples > 1)
            || !samplesAsStored || fillOrder != FILLORDER_MSB2LSB || rowsPerStrip == 0
            || TIFFScanlineSize(source) != rowBytes || !TIFFGetField(source, TIFFTAG_STRIPOFFSETS, &offsets)
            || !TIFFGetField(source, TIFFTAG_STRIPBYTECOUNTS, &byteCounts) || offsets == nullptr
            || byteCounts == nullptr) {
            return std::nullopt;
        }
        rowsPerStrip = std::min(rowsPerStrip, height);
        const uint32_t strips = TIFFNumberOfStrips(source);
        if (strips != (height + rowsPerStrip - 1) / rowsPerStrip) {
            return std::nullopt;
        }
        StoredRows rows;
        rows.fd_ = TIFFFileno(source);
        rows.rowBytes_ = rowBytes;
        rows.rowsPerStrip_ = rowsPerStrip;
        rows.height_ = height;
        for (uint32_t strip = 0; strip < strips; ++strip) {
            const uint32_t held = std::min(rowsPerStrip, height - strip * rowsPerStrip);
            if (byteCounts[strip] < uint64_t(held) * uint64_t(rowBytes) || offsets[strip] > uint64_t(INT64_MAX / 2)) {
                return std::nullopt;
            }
        }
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
            while (end < top + count && offsetOf(end) == start + uint64_t(end - row) * uint64_t(rowBytes_)) {
                ++end;
            }
            const size_t size = size_t(end - row) * size_t(rowBytes_);
            for (size_t done = 0; done < size;) {
                const ssize_t got = ::pread(fd_, target + done, size - done, off_t(start + done));
                if (got < 0 && errno == EINTR) {
                    continue;
                }
                if (got <= 0) {
                    return false;
                }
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
    if (layout.rowBytes <= 0 || TIFFScanlineSize(source) > layout.rowBytes) {
        return fail(QStringLiteral("cannot read the rows of ") + sourcePath);
    }
    if (const std::optional<StoredRows> stored = StoredRows::of(source, height, layout.rowBytes)) {
        const auto fill = [&](uint32_t strip, unsigned char* rows) -> int64_t {
            const uint32_t top = strip * layout.rowsPerStrip;
            const uint32_t count = std::min(layout.rowsPerStrip, height - top);
            return stored->read(top, count, rows) ? int64_t(count) : int64_t(-1);
        };
        if (!StripDeflater::write(out_, layout, TIFFNumberOfStrips(out_), fill, StripDeflater::Filling::concurrently)) {
            return fail(QStringLiteral("cannot read or write the rows of ") + sourcePath);
        }
        return true;
    }
    const uint32_t stripsPerPlane = (height + layout.rowsPerStrip - 1) / layout.rowsPerStrip;
    const auto fill = [&](uint32_t strip, unsigned char* rows) -> int64_t {
        const auto plane = static_cast<uint16_t>(strip / stripsPerPlane);
        const uint32_t top = (strip % stripsPerPlane) * layout.rowsPerStrip;
        const uint32_t count = std::min(layout.rowsPerStrip, height - top);
        for (uint32_t row = 0; row < count; ++row) {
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

namespace {

struct QtPageLayout {
    QImage::Format format;
    uint16_t samples;
    uint16_t bitsPerSample;
    bool alpha;
    // RGBX64 rows are written without their fourth sample.
    bool dropsFourthSample;
};

QtPageLayout layoutFor(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_Alpha8:
        return { QImage::Format_Grayscale8, 1, 8, false, false };
    case QImage::Format_Grayscale16:
        return { QImage::Format_Grayscale16, 1, 16, false, false };
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
        if (image.hasAlphaChannel()) {
            return { QImage::Format_RGBA64, 4, 16, true, false };
        }
        return { QImage::Format_RGBX64, 3, 16, false, true };
    default:
        if ((image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono
                || image.format() == QImage::Format_MonoLSB)
            && !image.hasAlphaChannel() && image.isGrayscale()) {
            return { QImage::Format_Grayscale8, 1, 8, false, false };
        }
        if (image.hasAlphaChannel()) {
            return { QImage::Format_RGBA8888, 4, 8, true, false };
        }
        return { QImage::Format_RGB888, 3, 8, false, false };
    }
}

// The JPEG stream holds its end-of-image marker behind its last scan: a file cut short does
// not, and its decoder would make up the missing rows. Read in pieces, skipping the segments.
bool jpegIsWhole(const QString& path)
{
    QFile file;
    if (!FileManager::openForReading(file, path)) {
        return false;
    }
    std::vector<unsigned char> buffer(1 << 16);
    size_t held = 0;
    size_t at = 0;
    const auto next = [&](unsigned char& byte) {
        if (at == held) {
            const qint64 got = file.read(reinterpret_cast<char*>(buffer.data()), static_cast<qint64>(buffer.size()));
            if (got <= 0) {
                return false;
            }
            held = static_cast<size_t>(got);
            at = 0;
        }
        byte = buffer[at++];
        return true;
    };
    const auto skip = [&](qint64 count) {
        const qint64 inBuffer = std::min<qint64>(count, static_cast<qint64>(held - at));
        at += static_cast<size_t>(inBuffer);
        count -= inBuffer;
        return count == 0 || (file.pos() + count <= file.size() && file.seek(file.pos() + count));
    };
    unsigned char byte = 0;
    if (!next(byte) || byte != 0xFF || !next(byte) || byte != 0xD8) {
        return false;
    }
    bool pendingMarker = false;
    unsigned char marker = 0;
    for (;;) {
        if (!pendingMarker) {
            if (!next(byte) || byte != 0xFF) {
                return false;
            }
            do {
                if (!next(marker)) {
                    return false;
                }
            } while (marker == 0xFF);
        }
        pendingMarker = false;
        if (marker == 0xD9) {
            return true;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            continue;
        }
        unsigned char high = 0;
        unsigned char low = 0;
        if (!next(high) || !next(low) || ((high << 8) | low) < 2 || !skip(((high << 8) | low) - 2)) {
            return false;
        }
        if (marker != 0xDA) {
            continue;
        }
        // Coded data up to the next marker other than a stuffed byte or a restart marker.
        for (;;) {
            if (!next(byte)) {
                return false;
            }
            if (byte != 0xFF) {
                continue;
            }
            do {
                if (!next(marker)) {
                    return false;
                }
            } while (marker == 0xFF);
            if (marker != 0x00 && (marker < 0xD0 || marker > 0xD7)) {
                pendingMarker = true;
                break;
            }
        }
    }
}

// How a page is turned to display as its source does: mirrored across, mirrored top to bottom,
// then turned a quarter clockwise, as the source's orientation asks.
struct PageTurn {
    bool mirrorAcross = false;
    bool mirrorDown = false;
    bool quarterTurn = false;
    bool any() const { return mirrorAcross || mirrorDown || quarterTurn; }
};

PageTurn turnFor(QImageIOHandler::Transformations transformation)
{
    return { transformation.testFlag(QImageIOHandler::TransformationMirror),
        transformation.testFlag(QImageIOHandler::TransformationFlip),
        transformation.testFlag(QImageIOHandler::TransformationRotate90) };
}

// Opaque 32-bit pixels are packed to 8-bit RGB directly.
bool packsRgb32(QImage::Format from, QImage::Format to)
{
    return to == QImage::Format_RGB888 && (from == QImage::Format_RGB32 || from == QImage::Format_ARGB32);
}

// Dots per inch from Qt's dots per metre, as the whole number the file most likely held.
double dotsPerInch(int dotsPerMeter)
{
    const double inch = dotsPerMeter * 0.0254;
    const double whole = std::round(inch);
    return std::abs(inch - whole) < 0.01 ? whole : inch;
}

}

namespace {

uint32_t bigEndianAt(const QByteArray& bytes, int at)
{
    const auto byte = [&](int i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes.at(at + i))); };
    return (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
}

// A colour profile as ICC lays one out, for pixels in the colour space `space` ("RGB ", "GRAY",
// "CMYK"): its header gives its own size and the profile signature.
bool iccProfileFits(const QByteArray& profile, const char* space)
{
    return profile.size() >= 132 && bigEndianAt(profile, 0) == static_cast<uint32_t>(profile.size())
        && profile.mid(36, 4) == "acsp" && profile.mid(16, 4) == QByteArray(space, 4);
}

const char* iccSpaceFor(int samples, bool inks)
{
    return inks ? "CMYK" : samples >= 3 ? "RGB " : "GRAY";
}

// The largest colour profile a page takes: far above any real one.
constexpr qint64 kLargestIccProfile = 64 * 1024 * 1024;

// The colour profile of a PNG's iCCP chunk, inflated here: the image decoder leaves out large ones.
struct PngProfile {
    bool present = false;
    // Empty when the chunk cannot be inflated or is larger than a page takes.
    QByteArray profile;
    bool tooLarge = false;
};

PngProfile pngIccProfile(const QString& path)
{
    QFile file;
    if (!FileManager::openForReading(file, path) || file.read(8) != QByteArray("\x89PNG\r\n\x1A\n", 8)) {
        return {};
    }
    for (;;) {
        const QByteArray head = file.read(8);
        if (head.size() != 8) {
            return {};
        }
        const qint64 length = bigEndianAt(head, 0);
        const QByteArray type = head.mid(4, 4);
        if (type == "IDAT" || type == "IEND") {
            return {};
        }
        if (type != "iCCP") {
            if (!file.seek(file.pos() + length + 4)) {
                return {};
            }
            continue;
        }
        PngProfile found;
        found.present = true;
        if (length > kLargestIccProfile) {
            found.tooLarge = true;
            return found;
        }
        const QByteArray data = file.read(length);
        const int nameEnd = data.indexOf('\0');
        if (data.size() != length || nameEnd < 1 || nameEnd + 2 > data.size() || data.at(nameEnd + 1) != 0) {
            return found;
        }
        const std::optional<QByteArray> profile
            = inflatedWithin(data.mid(nameEnd + 2), kLargestIccProfile, &found.tooLarge);
        found.profile = profile.value_or(QByteArray());
        return found;
    }
}

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf exit;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void leaveJpeg(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    info->err->format_message(info, errors->message);
    std::longjmp(errors->exit, 1);
}

void dropJpegWarning(j_common_ptr, int)
{
}

// The decoder's steps, each behind its own jump point and with nothing in its frame that a jump
// over it would leave undone.
bool readJpegHeader(jpeg_decompress_struct* info, JpegErrors* errors, std::FILE* file)
{
    if (setjmp(errors->exit) != 0) {
        return false;
    }
    jpeg_stdio_src(info, file);
    // The colour profile's segments are kept for the page.
    jpeg_save_markers(info, JPEG_APP0 + 2, 0xFFFF);
    return jpeg_read_header(info, TRUE) == JPEG_HEADER_OK;
}

bool startJpegDecode(jpeg_decompress_struct* info, JpegErrors* errors)
{
    if (setjmp(errors->exit) != 0) {
        return false;
    }
    return jpeg_start_decompress(info) != 0;
}

bool readJpegRows(jpeg_decompress_struct* info, JpegErrors* errors, unsigned char* target, size_t rowBytes, int count)
{
    if (setjmp(errors->exit) != 0) {
        return false;
    }
    for (int done = 0; done < count;) {
        JSAMPROW row = target + static_cast<size_t>(done) * rowBytes;
        if (jpeg_read_scanlines(info, &row, 1) != 1) {
            return false;
        }
        ++done;
    }
    return true;
}

QByteArray jpegIccProfile(jpeg_decompress_struct* info, JpegErrors* errors)
{
    JOCTET* data = nullptr;
    unsigned int size = 0;
    if (setjmp(errors->exit) != 0 || !jpeg_read_icc_profile(info, &data, &size) || data == nullptr) {
        return {};
    }
    QByteArray profile(reinterpret_cast<const char*>(data), static_cast<int>(size));
    std::free(data);
    return profile;
}

void finishJpegDecode(jpeg_decompress_struct* info, JpegErrors* errors)
{
    if (setjmp(errors->exit) == 0) {
        jpeg_abort_decompress(info);
    }
}

}

// Holds the decoder and its file for the length of a page.
struct TiffPageFile::JpegSource {
    jpeg_decompress_struct info {};
    JpegErrors errors {};
    std::FILE* file = nullptr;
    ~JpegSource()
    {
        jpeg_destroy_decompress(&info);
        if (file != nullptr) {
            std::fclose(file);
        }
    }
};

bool TiffPageFile::appendJpegPage(
    const QString& sourcePath, int pageNumber, int pageCount, QImageIOHandler::Transformations transformation)
{
    JpegSource source;
    source.info.err = jpeg_std_error(&source.errors.manager);
    source.errors.manager.error_exit = leaveJpeg;
    source.errors.manager.emit_message = dropJpegWarning;
    jpeg_create_decompress(&source.info);
    source.file = std::fopen(FileManager::nativePath(sourcePath).constData(), "rbe");
    const auto decodeError = [&] {
        return QStringLiteral("cannot read ") + sourcePath + QLatin1String(": ")
            + QString::fromLocal8Bit(source.errors.message);
    };
    if (source.file == nullptr) {
        return fail(QStringLiteral("cannot read ") + sourcePath + QLatin1String(": ")
            + QString::fromLocal8Bit(std::strerror(errno)));
    }
    jpeg_decompress_struct& info = source.info;
    if (!readJpegHeader(&info, &source.errors, source.file)) {
        return fail(decodeError());
    }
    // Inks stay inks: CMYK (and YCCK, turned into CMYK) is kept as four samples.
    const bool inks = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    info.out_color_space = inks ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_RGB;
    // An Adobe file stores its inks inverted (0 is full ink); TIFF stores 0 as no ink.
    const bool invertedInks = inks && info.saw_Adobe_marker;
    const QByteArray profile = jpegIccProfile(&info, &source.errors);
    if (!startJpegDecode(&info, &source.errors)) {
        return fail(decodeError());
    }
    const int samples = info.output_components;
    const int width = static_cast<int>(info.output_width);
    const int height = static_cast<int>(info.output_height);
    if (samples != (inks ? 4 : grey ? 1 : 3) || width <= 0 || height <= 0) {
        return fail(QStringLiteral("unsupported colour coding in ") + sourcePath);
    }

    const PageTurn turn = turnFor(transformation);
    const int pageWidth = turn.quarterTurn ? height : width;
    const int pageHeight = turn.quarterTurn ? width : height;
    const std::optional<QSizeF> density = info.saw_JFIF_marker && info.X_density > 0 && info.Y_density > 0
            && (info.density_unit == 1 || info.density_unit == 2)
        ? std::optional<QSizeF>(info.density_unit == 1 ? QSizeF(info.X_density, info.Y_density)
                                                       : QSizeF(info.X_density * 2.54, info.Y_density * 2.54))
        : std::nullopt;
    TIFF* out = out_;
    carrySourceTags(jpegMetadataBlocks(sourcePath), pageNumber, pageCount, density, turn.quarterTurn);
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(pageWidth));
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(pageHeight));
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(samples));
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC,
        inks       ? PHOTOMETRIC_SEPARATED
            : grey ? PHOTOMETRIC_MINISBLACK
                   : PHOTOMETRIC_RGB);
    if (inks) {
        TIFFSetField(out, TIFFTAG_INKSET, INKSET_CMYK);
        TIFFSetField(out, TIFFTAG_NUMBEROFINKS, uint16_t(4));
    }
    setDeflate(out, 8, SAMPLEFORMAT_UINT);
    if (iccProfileFits(profile, iccSpaceFor(samples, inks))) {
        setIccProfile(out, profile);
    } else if (!profile.isEmpty()) {
        std::printf("The colour profile in %s is damaged or not for its colours; the page is saved without it\n",
            qPrintable(sourcePath));
    }
    const tmsize_t rowBytes = static_cast<tmsize_t>(pageWidth) * samples;
    const int rowsPerStrip = static_cast<int>(std::max<tmsize_t>(1, kTargetStripBytes / rowBytes));
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(rowsPerStrip));

    const size_t sourceRowBytes = static_cast<size_t>(width) * static_cast<size_t>(samples);
    const auto invert = [&](unsigned char* bytes, size_t size) {
        if (invertedInks) {
            for (size_t at = 0; at < size; ++at) {
                bytes[at] = static_cast<unsigned char>(255 - bytes[at]);
            }
        }
    };
    // An upright page is decoded strip by strip into the strip itself; a turned one needs its
    // whole picture first.
    std::vector<unsigned char> whole;
    if (turn.any()) {
        whole.resize(sourceRowBytes * static_cast<size_t>(height));
        if (!readJpegRows(&info, &source.errors, whole.data(), sourceRowBytes, height)) {
            return fail(decodeError());
        }
        invert(whole.data(), whole.size());
    }
    bool decoded = true;
    const auto fill = [&](uint32_t strip, unsigned char* target) -> int64_t {
        const int top = static_cast<int>(strip) * rowsPerStrip;
        const int rows = std::min(rowsPerStrip, pageHeight - top);
        if (!turn.any()) {
            if (!readJpegRows(&info, &source.errors, target, sourceRowBytes, rows)) {
                decoded = false;
                return -1;
            }
            invert(target, sourceRowBytes * static_cast<size_t>(rows));
            return rows;
        }
        // Mirrored first, then turned a quarter clockwise: page (x, y) comes from the mirrored
        // picture's (y, height - 1 - x).
        for (int row = 0; row < rows; ++row) {
            unsigned char* pixel = target + static_cast<size_t>(row) * static_cast<size_t>(rowBytes);
            const int y = top + row;
            for (int x = 0; x < pageWidth; ++x, pixel += samples) {
                int across = turn.quarterTurn ? y : x;
                int down = turn.quarterTurn ? height - 1 - x : y;
                across = turn.mirrorAcross ? width - 1 - across : across;
                down = turn.mirrorDown ? height - 1 - down : down;
                std::memcpy(pixel,
                    whole.data() + static_cast<size_t>(down) * sourceRowBytes
                        + static_cast<size_t>(across) * static_cast<size_t>(samples),
                    static_cast<size_t>(samples));
            }
        }
        return rows;
    };
    if (!StripDeflater::write(out, deflaterLayout(out), TIFFNumberOfStrips(out), fill)) {
        return fail(decoded ? QStringLiteral("cannot write the page of ") + sourcePath : decodeError());
    }
    finishJpegDecode(&info, &source.errors);
    return TIFFWriteDirectory(out) != 0 || fail(QStringLiteral("cannot write the page of ") + sourcePath);
}

void TiffPageFile::carrySourceTags(const SourceMetadataBlocks& read, int pageNumber, int pageCount,
    const std::optional<QSizeF>& recordedDensity, bool quarterTurn)
{
    const SourceDescription carried = describeExifBlock(read.exif);
    const SourceMetadataBlocks blocks = pageNumber == 0 ? read : read.forLaterPage();
    const std::optional<uint64_t> exifDirectory
        = writeExifDirectory(out_, pageNumber == 0 ? carried.exif : forLaterPage(carried.exif));
    TIFF* out = out_;
    setPage(out, pageNumber, pageCount);
    setExifDirectory(out, exifDirectory);
    for (const auto& [tag, text] : carried.texts) {
        TIFFSetField(out, tag, text.constData());
    }
    setMetadataBlocks(out, blocks);
    if (recordedDensity) {
        TIFFSetField(out, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(out, TIFFTAG_XRESOLUTION, quarterTurn ? recordedDensity->height() : recordedDensity->width());
        TIFFSetField(out, TIFFTAG_YRESOLUTION, quarterTurn ? recordedDensity->width() : recordedDensity->height());
    } else if (carried.xResolution && carried.yResolution) {
        TIFFSetField(out, TIFFTAG_RESOLUTIONUNIT, carried.resolutionUnit.value_or(RESUNIT_INCH));
        TIFFSetField(out, TIFFTAG_XRESOLUTION, quarterTurn ? *carried.yResolution : *carried.xResolution);
        TIFFSetField(out, TIFFTAG_YRESOLUTION, quarterTurn ? *carried.xResolution : *carried.yResolution);
    }
}

bool TiffPageFile::appendQtPage(const QString& sourcePath, int pageNumber, int pageCount)
{
    QFile file;
    if (!FileManager::openForReading(file, sourcePath)) {
        return fail(QStringLiteral("cannot read ") + sourcePath + QLatin1String(": ")
            + QString::fromLocal8Bit(std::strerror(errno)));
    }
    QImageReader reader(&file);
    reader.setAutoTransform(false);
    const QByteArray format = reader.format();
    if (format == "jpeg" && !jpegIsWhole(sourcePath)) {
        return fail(QStringLiteral("cannot read ") + sourcePath
            + QLatin1String(" whole: the file ends before its image does (was it cut short?)"));
    }
    if (format == "jpeg") {
        return appendJpegPage(sourcePath, pageNumber, pageCount, reader.transformation());
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        return fail(QStringLiteral("cannot read ") + sourcePath + QLatin1String(": ") + reader.errorString());
    }
    const PageTurn turn = turnFor(reader.transformation());
    const int pageWidth = turn.quarterTurn ? image.height() : image.width();
    const int pageHeight = turn.quarterTurn ? image.width() : image.height();
    const QtPageLayout layout = layoutFor(image);
    // Qt gives every image a density; the default one means the file recorded none.
    const bool densityRecorded = image.dotsPerMeterX() != QImage(1, 1, QImage::Format_RGB32).dotsPerMeterX()
        || image.dotsPerMeterY() != QImage(1, 1, QImage::Format_RGB32).dotsPerMeterY();
    TIFF* out = out_;
    carrySourceTags(format == "png" ? pngMetadataBlocks(sourcePath) : SourceMetadataBlocks(), pageNumber, pageCount,
        densityRecorded
            ? std::optional<QSizeF>(QSizeF(dotsPerInch(image.dotsPerMeterX()), dotsPerInch(image.dotsPerMeterY())))
            : std::nullopt,
        turn.quarterTurn);
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(pageWidth));
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(pageHeight));
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, layout.bitsPerSample);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, layout.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    if (layout.alpha) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(out, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    setDeflate(out, layout.bitsPerSample, SAMPLEFORMAT_UINT);
    const PngProfile pngProfile = format == "png" ? pngIccProfile(sourcePath) : PngProfile();
    if (pngProfile.tooLarge) {
        return fail(QStringLiteral("the colour profile in ") + sourcePath
            + QLatin1String(" is larger than %1 MB").arg(static_cast<int>(kLargestIccProfile >> 20)));
    }
    if (pngProfile.present) {
        if (iccProfileFits(pngProfile.profile, iccSpaceFor(layout.samples, false))) {
            setIccProfile(out, pngProfile.profile);
        } else {
            std::printf("The colour profile in %s is damaged or not for its colours; the page is saved without it\n",
                qPrintable(sourcePath));
        }
    } else if (image.colorSpace().isValid()) {
        setIccProfile(out, image.colorSpace().iccProfile());
    }
    const tmsize_t rowBytes = static_cast<tmsize_t>(pageWidth) * layout.samples * (layout.bitsPerSample / 8);
    const int rowsPerStrip = static_cast<int>(std::max<tmsize_t>(1, kTargetStripBytes / rowBytes));
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(rowsPerStrip));

    bool converted = true;
    // The page's rows from `top`: a view of the source rows when the page is not turned, else the
    // source columns or rows they come from, turned.
    const auto bandOf = [&](int top, int rows) -> QImage {
        if (!turn.any()) {
            QImage rowsView(image.constScanLine(top), image.width(), rows, image.bytesPerLine(), image.format());
            // A view carries no colour table of its own (setting one copies the band).
            if (!image.colorTable().isEmpty()) {
                rowsView.setColorTable(image.colorTable());
            }
            const bool direct = rowsView.format() == layout.format || packsRgb32(rowsView.format(), layout.format);
            return direct ? rowsView : rowsView.convertToFormat(layout.format);
        }
        QRect from;
        if (turn.quarterTurn) {
            from = QRect(turn.mirrorAcross ? image.width() - top - rows : top, 0, rows, image.height());
        } else {
            from = QRect(0, turn.mirrorDown ? image.height() - top - rows : top, image.width(), rows);
        }
        QImage band = image.copy(from).convertToFormat(layout.format).mirrored(turn.mirrorAcross, turn.mirrorDown);
        if (turn.quarterTurn && !band.isNull()) {
            band = band.transformed(QTransform().rotate(90));
        }
        return band;
    };
    const auto fill = [&](uint32_t strip, unsigned char* target) -> int64_t {
        const int top = static_cast<int>(strip) * rowsPerStrip;
        const int rows = std::min(rowsPerStrip, pageHeight - top);
        const QImage band = bandOf(top, rows);
        if (band.isNull() || band.width() != pageWidth || band.height() != rows) {
            converted = false;
            return -1;
        }
        for (int row = 0; row < rows; ++row, target += rowBytes) {
            if (band.format() != layout.format) {
                const auto* pixel = reinterpret_cast<const QRgb*>(band.constScanLine(row));
                for (int x = 0; x < pageWidth; ++x) {
                    target[x * 3] = static_cast<unsigned char>(qRed(pixel[x]));
                    target[x * 3 + 1] = static_cast<unsigned char>(qGreen(pixel[x]));
                    target[x * 3 + 2] = static_cast<unsigned char>(qBlue(pixel[x]));
                }
            } else if (layout.dropsFourthSample) {
                const auto* pixel = reinterpret_cast<const uint16_t*>(band.constScanLine(row));
                auto* sample = reinterpret_cast<uint16_t*>(target);
                for (int x = 0; x < pageWidth; ++x, pixel += 4, sample += 3) {
                    std::memcpy(sample, pixel, 3 * sizeof(uint16_t));
                }
            } else {
                std::memcpy(target, band.constScanLine(row), static_cast<size_t>(rowBytes));
            }
        }
        return rows;
    };
    if (!StripDeflater::write(out, deflaterLayout(out), TIFFNumberOfStrips(out), fill)) {
        return fail(
            (converted ? QStringLiteral("cannot write the page of ") : QStringLiteral("out of memory converting "))
            + sourcePath);
    }
    return TIFFWriteDirectory(out) != 0 || fail(QStringLiteral("cannot write the page of ") + sourcePath);
}

bool TiffPageFile::appendRawPage(const QString& sourcePath, int pageNumber, int pageCount)
{
    auto raw = std::make_unique<LibRaw>();
    raw->imgdata.params.output_bps = 16;
    raw->imgdata.params.use_camera_wb = 1;
    raw->imgdata.params.output_color = 1;
    raw->imgdata.params.no_auto_bright = 1;
    int status = raw->open_file(FileManager::nativePath(sourcePath).constData());
    if (status == LIBRAW_SUCCESS) {
        status = raw->unpack();
    }
    if (status == LIBRAW_SUCCESS) {
        status = raw->dcraw_process();
    }
    if (status != LIBRAW_SUCCESS) {
        return fail(QStringLiteral("cannot read ") + sourcePath + QLatin1String(": ")
            + QString::fromLocal8Bit(libraw_strerror(status)));
    }
    int makeStatus = LIBRAW_SUCCESS;
    libraw_processed_image_t* processed = raw->dcraw_make_mem_image(&makeStatus);
    std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> image(
        processed, [](libraw_processed_image_t* p) { LibRaw::dcraw_clear_mem(p); });
    if (!image || makeStatus != LIBRAW_SUCCESS || image->type != LIBRAW_IMAGE_BITMAP
        || (image->colors != 1 && image->colors != 3) || (image->bits != 8 && image->bits != 16)) {
        return fail(QStringLiteral("cannot develop ") + sourcePath);
    }
    raw->recycle();

    TIFF* out = out_;
    setPage(out, pageNumber, pageCount);
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image->width));
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image->height));
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(image->bits));
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(image->colors));
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, image->colors == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    setDeflate(out, image->bits, SAMPLEFORMAT_UINT);
    if (image->colors == 3) {
        setIccProfile(out, QColorSpace(QColorSpace::SRgb).iccProfile());
    }
    const tmsize_t rowBytes = static_cast<tmsize_t>(image->width) * image->colors * (image->bits / 8);
    const uint32_t rowsPerStrip = static_cast<uint32_t>(std::max<tmsize_t>(1, kTargetStripBytes / rowBytes));
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    const auto fill = [&](uint32_t strip, unsigned char* rows) -> int64_t {
        const uint32_t top = strip * rowsPerStrip;
        const uint32_t count = std::min<uint32_t>(rowsPerStrip, image->height - top);
        std::memcpy(rows, image->data + static_cast<size_t>(top) * rowBytes, static_cast<size_t>(rowBytes) * count);
        return count;
    };
    if (!StripDeflater::write(out, deflaterLayout(out), TIFFNumberOfStrips(out), fill)) {
        return fail(QStringLiteral("cannot write the page of ") + sourcePath);
    }
    return TIFFWriteDirectory(out) != 0 || fail(QStringLiteral("cannot write the page of ") + sourcePath);
}

namespace {

// The tag write on a one-pixel stand-in of the new file's first page, run on a thread of its own
// while the later pages are written; its tags are then carried into the finished file, so that
// the pages are not written a second time. When no stand-in can be made, the tag write runs on
// the finished file itself.
class StandInTagWrite {
public:
    explicit StandInTagWrite(std::function<bool(const QString& path)> finish)
        : finish_(std::move(finish))
    {
    }
    ~StandInTagWrite()
    {
        if (writer_.joinable()) {
            writer_.join();
        }
        removeStandIn();
    }
    StandInTagWrite(const StandInTagWrite&) = delete;
    StandInTagWrite& operator=(const StandInTagWrite&) = delete;

    // Starts the tag write on a stand-in of the first page of the file at `path`, which must
    // already be in the file.
    void start(const QString& path)
    {
        // Named like the file, so that the tag tool takes it for the same format.
        const QFileInfo file(path);
        standIn_ = QFile::encodeName(file.absolutePath() + QLatin1String("/.MultiPage-XXXXXX.") + file.suffix());
        const int suffixLength = static_cast<int>(file.suffix().toUtf8().size()) + 1;
        const int fd = ::mkstemps(standIn_.data(), suffixLength);
        if (fd < 0) {
            startError_ = QStringLiteral("cannot create a file beside ") + path + QLatin1String(": ")
                + QString::fromLocal8Bit(std::strerror(errno));
            standIn_.clear();
            return;
        }
        ::close(fd);
        if (!TiffTagTemplate::make(path, QFile::decodeName(standIn_))) {
            removeStandIn();
            return;
        }
        writer_ = std::thread([this, standIn = QFile::decodeName(standIn_)] { written_ = finish_(standIn); });
    }

    // Waits for the tag write and carries its tags into the finished file at `path`, or, when
    // it was never started on a stand-in, runs it on the file.
    bool complete(const QString& path, QString* error)
    {
        if (!startError_.isEmpty()) {
            *error = startError_;
            return false;
        }
        if (!writer_.joinable()) {
            if (!finish_(path)) {
                *error = QStringLiteral("cannot write the tags into ") + path;
                return false;
            }
            return true;
        }
        writer_.join();
        if (!written_) {
            *error = QStringLiteral("cannot write the tags into ") + path;
            return false;
        }
        const bool carried = TiffTagTemplate::carry(QFile::decodeName(standIn_), path, error);
        removeStandIn();
        return carried;
    }

private:
    void removeStandIn()
    {
        if (!standIn_.isEmpty()) {
            ::unlink(standIn_.constData());
            standIn_.clear();
        }
    }

    std::function<bool(const QString& path)> finish_;
    QByteArray standIn_;
    QString startError_;
    std::thread writer_;
    bool written_ = false;
};

}

std::optional<QString> saveMultiPageTiff(const std::vector<QString>& sources, const QString& destination,
    const std::function<bool(const QString& path)>& finish, QString* error, int64_t scanPixelLimit)
{
    const auto failed = [error](const QString& message) -> std::optional<QString> {
        if (error != nullptr) {
            *error = message;
        }
        return std::nullopt;
    };
    if (sources.empty()) {
        return failed(QStringLiteral("no images"));
    }
    // Only regular files are opened: a named pipe or a device would block the reader.
    for (const QString& source : sources) {
        struct stat status { };
        if (::stat(FileManager::nativePath(source).constData(), &status) != 0) {
            return failed(QStringLiteral("cannot read ") + source + QLatin1String(": ")
                + QString::fromLocal8Bit(std::strerror(errno)));
        }
        if (!S_ISREG(status.st_mode)) {
            return failed(QStringLiteral("cannot read ") + source + QLatin1String(": not a regular file"));
        }
    }
    const QFileInfo target(destination);
    // Hidden, in the destination folder (so the final move stays on one file system), ending in
    // the destination's extension so that the tag tool knows the format, and short, so that the
    // tag tool's own temporary name beside it stays within the name limit.
    QByteArray pattern
        = QFile::encodeName(target.absolutePath() + QLatin1String("/.MultiPage-XXXXXX.") + target.suffix());
    const int suffixLength = static_cast<int>(target.suffix().toUtf8().size()) + 1;
    const int fd = ::mkstemps(pattern.data(), suffixLength);
    if (fd < 0) {
        return failed(QStringLiteral("cannot create a file in ") + target.absolutePath() + QLatin1String(": ")
            + QString::fromLocal8Bit(std::strerror(errno)));
    }
    const QString temporary = QFile::decodeName(pattern);
    ::fchmod(fd, newFileMode());
    const auto discard = [&](const QString& message) {
        ::unlink(pattern.constData());
        return failed(message);
    };

    std::unique_ptr<TiffPageFile> file = TiffPageFile::openDescriptor(fd, temporary, scanPixelLimit);
    if (!file) {
        ::close(fd);
        return discard(QStringLiteral("cannot start a TIFF file at ") + temporary);
    }
    const int pageCount = static_cast<int>(sources.size());
    std::optional<StandInTagWrite> tagWrite;
    for (int page = 0; page < pageCount; ++page) {
        if (!file->appendPage(sources[static_cast<size_t>(page)], page, pageCount)) {
            const QString message = file->error();
            file.reset();
            tagWrite.reset();
            return discard(message);
        }
        // The first page's tags are all in the file now: they are written while the later
        // pages are.
        if (page == 0 && finish) {
            tagWrite.emplace(finish);
            tagWrite->start(temporary);
        }
    }
    if (!file->close()) {
        tagWrite.reset();
        return discard(QStringLiteral("cannot finish ") + temporary + QLatin1String(": ") + file->error());
    }
    file.reset();
    if (tagWrite) {
        QString tagError;
        const bool tagged = tagWrite->complete(temporary, &tagError);
        tagWrite.reset();
        if (!tagged) {
            return discard(tagError);
        }
    }
    // The file is on the disk before it takes its name.
    const int written = ::open(pattern.constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = written >= 0 && ::fsync(written) == 0;
    if (written >= 0) {
        ::close(written);
    }
    if (!synced) {
        return discard(QStringLiteral("cannot write ") + temporary + QLatin1String(" to the disk: ")
            + QString::fromLocal8Bit(std::strerror(errno)));
    }
    // A name taken between the look-up and the move is skipped by looking again.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::optional<QUrl> free
            = FileManager::uniqueUrl(QUrl::fromLocalFile(destination), QUrl::fromLocalFile(target.absolutePath()));
        if (!free) {
            return discard(QStringLiteral("no free name for ") + destination);
        }
        const QString path = free->toLocalFile();
        if (FileManager::renameWithoutReplacing(temporary, path)) {
            return path;
        }
        if (errno != EEXIST) {
            return discard(QStringLiteral("cannot move the file to ") + path + QLatin1String(": ")
                + QString::fromLocal8Bit(std::strerror(errno)));
        }
    }
    return discard(QStringLiteral("no free name for ") + destination);
}
