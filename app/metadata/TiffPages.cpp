/*
 * Opens a TIFF on a descriptor, sends each source to the page writer for its format and puts the
 * source's descriptive tags on the page. A source is checked against the pixel limit before any
 * writer sees it. libtiff's messages and the class's own failures meet in error_, which is not
 * cleared between pages, so one failed page also makes close() report failure.
 */
#include "metadata/TiffPages.h"

#include "metadata/FileManager.h"
#include "metadata/SourceMetadata.h"
#include "metadata/TiffPageWriting.h"

#include <QFile>
#include <QFileInfo>

#include <tiffio.h>

using namespace TiffPageWriting;

namespace {

// The XMP packet and IPTC datasets of a source, on the page's directory.
void setMetadataBlocks(TIFF* out, const SourceMetadataBlocks& blocks)
{
    if (!blocks.xmp.isEmpty()) {
        TIFFSetField(out, TIFFTAG_XMLPACKET, static_cast<uint32_t>(blocks.xmp.size()), blocks.xmp.constData());
    }
    setIptc(out, blocks.iptc);
}

// Gives an empty array when the file cannot be opened and fewer bytes when it is shorter; neither
// can equal a four-byte signature.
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
    // The explicit length matters because the signatures contain a zero byte: read as a C string,
    // "MM\0*" would end after two characters.
    const QByteArray start = startOf(path, 4);
    return start == QByteArray("II*\0", 4) || start == QByteArray("MM\0*", 4) || start == QByteArray("II+\0", 4)
        || start == QByteArray("MM\0+", 4);
}

std::unique_ptr<TiffPageFile> TiffPageFile::openDescriptor(int fd, const QString& name, int64_t scanPixelLimit)
{
    std::unique_ptr<TiffPageFile> file(new TiffPageFile);
    file->scanPixelLimit_ = scanPixelLimit;
    // The handler keeps the address of error_, which stays valid because the object lives on the
    // heap and only the pointer to it is handed on. Mode "w" makes a classic TIFF, the kind
    // TiffTagTemplate can read.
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
    // Puts the newest message in front and what was collected before in brackets: "cannot copy"
    // after "bad strip" becomes "cannot copy (bad strip)".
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
    // A DNG file is itself built as a TIFF, so its suffix has to be tested before the signature,
    // or it would go to appendTiffPage.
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
    // TIFFClose returns no result, so the flush supplies one. error_ is read after closing, so
    // that a message raised by the close counts too.
    const bool flushed = TIFFFlush(out_) != 0;
    TIFFClose(out_);
    out_ = nullptr;
    return flushed && error_.isEmpty();
}

void TiffPageFile::carrySourceTags(const SourceMetadataBlocks& read, int pageNumber, int pageCount,
    const std::optional<QSizeF>& recordedDensity, bool quarterTurn)
{
    const SourceDescription carried = describeExifBlock(read.exif);
    const SourceMetadataBlocks blocks = pageNumber == 0 ? read : read.forLaterPage();
    // The EXIF directory is written before the page's tags because setExifDirectory needs its file
    // offset. Pages after the first get the reduced forLaterPage forms of both the EXIF and the
    // blocks.
    const std::optional<uint64_t> exifDirectory
        = writeExifDirectory(out_, pageNumber == 0 ? carried.exif : forLaterPage(carried.exif));
    TIFF* out = out_;
    setPage(out, pageNumber, pageCount);
    setExifDirectory(out, exifDirectory);
    for (const auto& [tag, text] : carried.texts) {
        TIFFSetField(out, tag, text.constData());
    }
    setMetadataBlocks(out, blocks);
    // A quarter turn swaps the axes: 300 across and 600 down in the source become 600 and 300 on
    // the page. Without a recorded density, both EXIF resolutions must be present, or no
    // resolution is written here.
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
