#pragma once

#include "Model/ScanFileCheck.h"

#include <QImageIOHandler>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

typedef struct tiff TIFF;
struct SourceMetadataBlocks;

// Appends source images as the pages of a new TIFF file, one page at a time, so that at most one
// page is held decoded. TIFF pages keep their samples, bit depth, photometric interpretation,
// resolution and ICC profile; losslessly compressed pixels are copied strip by strip without
// decoding. Uncompressed or lossily compressed TIFF pages and JPEG, PNG and DNG pages are written
// with Deflate. JPEG pages are decoded strip by strip (whole only when they must be turned), CMYK
// ones as inks.
class TiffPageFile {
public:
    // Takes over the descriptor of a new, empty file; `name` is used in messages.
    // Sources above `scanPixelLimit` pixels are refused.
    static std::unique_ptr<TiffPageFile> openDescriptor(
        int fd, const QString& name, int64_t scanPixelLimit = kDefaultScanPixelLimit);
    ~TiffPageFile();
    TiffPageFile(const TiffPageFile&) = delete;
    TiffPageFile& operator=(const TiffPageFile&) = delete;

    // Adds the first image of the source as page `pageNumber` (from 0) of `pageCount`.
    bool appendPage(const QString& sourcePath, int pageNumber, int pageCount);
    // Writes the last directory and closes the file; false when anything failed on the way.
    bool close();

    // What went wrong, for the log; empty while nothing did.
    const QString& error() const { return error_; }

private:
    TiffPageFile() = default;
    // The page sources, one per format, each in a file of its own.
    bool appendTiffPage(const QString& sourcePath, int pageNumber, int pageCount);
    bool appendQtPage(const QString& sourcePath, int pageNumber, int pageCount);
    struct JpegSource;
    bool appendJpegPage(
        const QString& sourcePath, int pageNumber, int pageCount, QImageIOHandler::Transformations transformation);
    // Starts the page's directory with the source's tags and metadata blocks and its resolution:
    // the density the image records (dots per inch across and down the source), else the camera's
    // or scanner's.
    void carrySourceTags(const SourceMetadataBlocks& read, int pageNumber, int pageCount,
        const std::optional<QSizeF>& recordedDensity, bool quarterTurn);
    bool appendRawPage(const QString& sourcePath, int pageNumber, int pageCount);
    bool copyCodedPieces(TIFF* source, const QString& sourcePath, const QString& readErrors);
    bool recodeTiles(TIFF* source, const QString& sourcePath, const QString& readErrors);
    bool recodeRows(TIFF* source, const QString& sourcePath, const QString& readErrors);
    bool fail(const QString& message);

    TIFF* out_ = nullptr;
    int64_t scanPixelLimit_ = kDefaultScanPixelLimit;
    QString error_;
};

// The problem as a line for the log.
QString scanProblemText(const ScanFileProblem& problem, const QString& path);

// The first bytes of a TIFF file (either byte order, classic or big).
bool hasTiffSignature(const QString& path);

// Writes the sources as the pages of one TIFF under a temporary name in the destination's
// folder, runs `finish` (the tag write) on a one-pixel stand-in of its first page and carries the
// tags written there into the file (on the file itself when no stand-in can be made), flushes it
// to the disk, and only then moves it to the destination, or to the first free name beside it:
// no existing file is ever replaced. A source that cannot be a scan (see `scanFileProblem`) is refused. `finish` runs
// on a thread of its own as soon as the first page is written, beside the later pages. On any failure nothing is left
// behind and the result is none; otherwise it is where the file went.
std::optional<QString> saveMultiPageTiff(const std::vector<QString>& sources, const QString& destination,
    const std::function<bool(const QString& path)>& finish, QString* error = nullptr,
    int64_t scanPixelLimit = kDefaultScanPixelLimit);
