/*
 * Sets libtiff page tags from plain values, so that page writers agree on compression, metadata,
 * colour profile and turning. QuietOptions gathers a file's error text in a string the caller
 * owns. setDeflate has to run before deflaterLayout, which reads the resulting tags back from the
 * open directory. Empty or missing metadata leaves its tag out.
 */
#include "metadata/TiffPageWriting.h"

#include "metadata/SourceMetadata.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Appends to the QString behind `userData`, which therefore has to outlive the handle opened with
// it. The buffer cuts a message at 511 characters. Returning 1 tells libtiff the message is
// handled, so the global handler stays quiet.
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

}

namespace TiffPageWriting {

QuietOptions::QuietOptions(QString* messages)
    : options(TIFFOpenOptionsAlloc())
{
    TIFFOpenOptionsSetErrorHandlerExtR(options, collectMessage, messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreMessage, nullptr);
}

QuietOptions::~QuietOptions()
{
    TIFFOpenOptionsFree(options);
}

void setDeflate(TIFF* out, uint16_t bitsPerSample, uint16_t sampleFormat)
{
    // The compression comes first because libtiff knows the predictor tag only once the deflate
    // codec is in place.
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    if (sampleFormat != SAMPLEFORMAT_IEEEFP && (bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 32)) {
        TIFFSetField(out, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    }
}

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
    // The horizontal predictor subtracts the same channel's neighbour: 3 samples back in
    // interleaved RGB, 1 back where each channel has its own plane.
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

void setIptc(TIFF* out, const QByteArray& datasets)
{
    if (!datasets.isEmpty()) {
        const TIFFField* field = TIFFFieldWithTag(out, TIFFTAG_RICHTIFFIPTC);
        const bool inLongs = field != nullptr && TIFFFieldDataType(field) == TIFF_LONG;
        QByteArray iptc = iptcAsUtf8(datasets);
        if (inLongs) {
            // A count in longs needs whole ones: 10 bytes get (4 - 2) % 4 = 2 zeros and make 3
            // longs, while 12 bytes get none.
            iptc.append(QByteArray((4 - iptc.size() % 4) % 4, '\0'));
        }
        TIFFSetField(out, TIFFTAG_RICHTIFFIPTC, static_cast<uint32_t>(inLongs ? iptc.size() / 4 : iptc.size()),
            iptc.constData());
    }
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

// Qt's half turn is mirror plus flip and its 270 degree turn sets all three flags, so three
// independent tests cover its combinations.
PageTurn turnFor(QImageIOHandler::Transformations transformation)
{
    return { transformation.testFlag(QImageIOHandler::TransformationMirror),
        transformation.testFlag(QImageIOHandler::TransformationFlip),
        transformation.testFlag(QImageIOHandler::TransformationRotate90) };
}

uint32_t bigEndianAt(const QByteArray& bytes, int at)
{
    // The step through unsigned char stops a byte of 0x80 or more from being sign-extended over
    // the others. The caller makes sure that four bytes exist from `at`.
    const auto byte = [&](int i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes.at(at + i))); };
    return (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
}

bool iccProfileFits(const QByteArray& profile, const char* space)
{
    // 132 bytes are the 128-byte ICC header and the tag count behind it. Testing the length first
    // keeps bigEndianAt inside the array.
    return profile.size() >= 132 && bigEndianAt(profile, 0) == static_cast<uint32_t>(profile.size())
        && profile.mid(36, 4) == "acsp" && profile.mid(16, 4) == QByteArray(space, 4);
}

const char* iccSpaceFor(int samples, bool inks)
{
    return inks ? "CMYK" : samples >= 3 ? "RGB " : "GRAY";
}

}
