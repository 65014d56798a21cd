#pragma once

#include "metadata/StripDeflater.h"

#include <QByteArray>
#include <QImageIOHandler>
#include <QString>

#include <tiffio.h>

#include <cstdint>
#include <optional>

// What the page sources share to write a page's directory and strips.
namespace TiffPageWriting {

constexpr tmsize_t kTargetStripBytes = 1 << 18;

// Open options that send errors into `messages` and drop warnings (unknown private tags).
struct QuietOptions {
    explicit QuietOptions(QString* messages);
    ~QuietOptions();
    QuietOptions(const QuietOptions&) = delete;
    QuietOptions& operator=(const QuietOptions&) = delete;
    TIFFOpenOptions* options;
};

// Deflate, with the horizontal predictor for whole-byte integer samples.
void setDeflate(TIFF* out, uint16_t bitsPerSample, uint16_t sampleFormat);

// How the strips of the directory being written are laid out, for the strip deflater.
StripDeflater::Layout deflaterLayout(TIFF* out);

void setPage(TIFF* out, int pageNumber, int pageCount);

// IPTC datasets on the page's directory, with their text in UTF-8 as the saved metadata's is.
void setIptc(TIFF* out, const QByteArray& datasets);

void setExifDirectory(TIFF* out, const std::optional<uint64_t>& offset);

void setIccProfile(TIFF* out, const QByteArray& profile);

// How a page is turned to display as its source does: mirrored across, mirrored top to bottom,
// then turned a quarter clockwise, as the source's orientation asks.
struct PageTurn {
    bool mirrorAcross = false;
    bool mirrorDown = false;
    bool quarterTurn = false;
    bool any() const { return mirrorAcross || mirrorDown || quarterTurn; }
};

PageTurn turnFor(QImageIOHandler::Transformations transformation);

uint32_t bigEndianAt(const QByteArray& bytes, int at);

// A colour profile as ICC lays one out, for pixels in the colour space `space` ("RGB ", "GRAY",
// "CMYK"): its header gives its own size and the profile signature.
bool iccProfileFits(const QByteArray& profile, const char* space);

const char* iccSpaceFor(int samples, bool inks);

// The JPEG stream holds its end-of-image marker behind its last scan: a file cut short does
// not, and its decoder would make up the missing rows. Read in pieces, skipping the segments.
bool jpegIsWhole(const QString& path);

}
