// The page source for camera raw files, developed to 16 bits per sample.
#include "metadata/TiffPages.h"

#include "metadata/FileManager.h"
#include "metadata/StripDeflater.h"
#include "metadata/TiffPageWriting.h"

#include "Model/RawLibrary.h"

#include <QColorSpace>

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace TiffPageWriting;

// Develops the whole raw image in memory, then writes it as one page of the open TIFF, strip by
// strip. Each failure goes through fail with a message naming the source.
bool TiffPageFile::appendRawPage(const QString& sourcePath, int pageNumber, int pageCount)
{
    const RawLibrary& library = RawLibrary::shared();
    const RawDecoder raw = makeRawDecoder();
    if (!raw) {
        return fail(QStringLiteral("cannot read ") + sourcePath
            + QLatin1String(": the raw decoder could not be loaded (") + library.error + QLatin1String(")"));
    }
    raw->params.output_bps = 16;
    raw->params.use_camera_wb = 1;
    // Output colour 1 is sRGB in LibRaw and has to agree with the profile attached to the page
    // below. Automatic brightening is off, so the exposure is not stretched to suit the picture's
    // histogram.
    raw->params.output_color = 1;
    raw->params.no_auto_bright = 1;
    int status = library.openFile(raw.get(), FileManager::nativePath(sourcePath).constData());
    // Each stage needs the result of the one before it, so a failure skips the rest and status
    // still holds the first error for the message.
    if (status == LIBRAW_SUCCESS) {
        status = library.unpack(raw.get());
    }
    if (status == LIBRAW_SUCCESS) {
        status = library.dcrawProcess(raw.get());
    }
    if (status != LIBRAW_SUCCESS) {
        return fail(QStringLiteral("cannot read ") + sourcePath + QLatin1String(": ")
            + QString::fromLocal8Bit(library.strerror(status)));
    }
    int makeStatus = LIBRAW_SUCCESS;
    const ProcessedRawImage image(library.makeMemImage(raw.get(), &makeStatus));
    // The pointer is tested before its fields are read. Only bitmaps with one or three channels of
    // 8 or 16 bits fit the tags and row arithmetic below.
    if (!image || makeStatus != LIBRAW_SUCCESS || image->type != LIBRAW_IMAGE_BITMAP
        || (image->colors != 1 && image->colors != 3) || (image->bits != 8 && image->bits != 16)) {
        return fail(QStringLiteral("cannot develop ") + sourcePath);
    }
    // The developed image has memory of its own, so the decoder's buffers can be released before
    // the page is compressed.
    library.recycle(raw.get());

    TIFF* out = out_;
    setPage(out, pageNumber, pageCount);
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image->width));
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image->height));
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(image->bits));
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(image->colors));
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, image->colors == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    setDeflate(out, image->bits, SAMPLEFORMAT_UINT);
    // The sRGB profile describes three channels and would not fit a grey page.
    if (image->colors == 3) {
        setIccProfile(out, QColorSpace(QColorSpace::SRgb).iccProfile());
    }
    const tmsize_t rowBytes = static_cast<tmsize_t>(image->width) * image->colors * (image->bits / 8);
    // Strips hold whole rows, at least one: a row larger than the target size would otherwise give
    // 0. An RGB row 6000 pixels wide at 16 bits takes 6000 * 3 * 2 = 36000 bytes.
    const uint32_t rowsPerStrip = static_cast<uint32_t>(std::max<tmsize_t>(1, kTargetStripBytes / rowBytes));
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    const auto fill = [&](uint32_t strip, unsigned char* rows) -> int64_t {
        const uint32_t top = strip * rowsPerStrip;
        // The last strip may be shorter: with 4000 rows and 29 per strip, strip 137 starts at row
        // 3973 and holds 27.
        const uint32_t count = std::min<uint32_t>(rowsPerStrip, image->height - top);
        std::memcpy(rows, image->data + static_cast<size_t>(top) * rowBytes, static_cast<size_t>(rowBytes) * count);
        return count;
    };
    // The strip count follows from the height and rows per strip, so those tags must be set before
    // this call.
    if (!StripDeflater::write(out, deflaterLayout(out), TIFFNumberOfStrips(out), fill)) {
        return fail(QStringLiteral("cannot write the page of ") + sourcePath);
    }
    return TIFFWriteDirectory(out) != 0 || fail(QStringLiteral("cannot write the page of ") + sourcePath);
}
