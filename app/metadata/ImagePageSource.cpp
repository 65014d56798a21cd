// The page source for the images Qt decodes (PNG and the other formats without a source of
// their own); a JPEG is handed to its own source.
#include "metadata/TiffPages.h"

#include "metadata/FileManager.h"
#include "metadata/SourceMetadata.h"
#include "metadata/StripDeflater.h"
#include "metadata/TiffPageWriting.h"

#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTransform>

#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace TiffPageWriting;

namespace {

// How a decoded image is stored in a page. Samples and bits must describe the format's own row
// bytes, as rows in that format are copied unchanged, RGBX64 being the exception.
struct QtPageLayout {
    QImage::Format format;
    uint16_t samples;
    uint16_t bitsPerSample;
    bool alpha;
    // RGBX64 rows are written without their fourth sample.
    bool dropsFourthSample;
};

// 16-bit grey and 64-bit colour keep 16 bits per sample; the default case goes to 8. Premultiplied
// alpha is mapped to a format with plain alpha, since the page declares its alpha as unassociated.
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
        // Indexed images that Qt judges grey fit one sample; the others are written out as RGB or,
        // with transparency, RGBA.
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

// Opaque 32-bit pixels are packed to 8-bit RGB directly.
bool packsRgb32(QImage::Format from, QImage::Format to)
{
    // bandOf leaves such rows as they are, and fill takes the three colours out of each 32-bit
    // pixel.
    return to == QImage::Format_RGB888 && (from == QImage::Format_RGB32 || from == QImage::Format_ARGB32);
}

// Dots per inch from Qt's dots per metre, as the whole number the file most likely held.
double dotsPerInch(int dotsPerMeter)
{
    // 72 dots per inch are held as 2835 per metre, which gives 72.009 and is snapped to 72; 3000
    // per metre gives 76.2 and stays.
    const double inch = dotsPerMeter * 0.0254;
    const double whole = std::round(inch);
    return std::abs(inch - whole) < 0.01 ? whole : inch;
}

// The largest colour profile a page takes: far above any real one.
constexpr qint64 kLargestIccProfile = 64 * 1024 * 1024;

// The colour profile of a PNG's iCCP chunk, inflated here: the image decoder leaves out large ones.
struct PngProfile {
    // Tells a chunk that is there but unusable from no chunk at all: only the latter lets the
    // caller fall back to Qt's colour space.
    bool present = false;
    // Empty when the chunk cannot be inflated or is larger than a page takes.
    QByteArray profile;
    // A profile that is too large fails the page, whereas a damaged one is left out with a
    // message.
    bool tooLarge = false;
};

// Walks the chunks after the signature: four bytes of length, four of type, the data, then a
// four-byte checksum. A profile has to come before the image data, so the walk ends at IDAT.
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
            // Passes over data and checksum. A length that leads past the end shows up at the
            // latest as a short head on the next round.
            if (!file.seek(file.pos() + length + 4)) {
                return {};
            }
            continue;
        }
        PngProfile found;
        found.present = true;
        // Tested before the read, so that a huge length never leads to a huge buffer.
        if (length > kLargestIccProfile) {
            found.tooLarge = true;
            return found;
        }
        const QByteArray data = file.read(length);
        const int nameEnd = data.indexOf('\0');
        // The data is a name, a zero byte, a method byte (0: deflate) and the compressed stream:
        // with the name "sRGB" nameEnd is 4, the method is at 5 and the stream starts at 6. The
        // size is tested first, as at() needs a valid index.
        if (data.size() != length || nameEnd < 1 || nameEnd + 2 > data.size() || data.at(nameEnd + 1) != 0) {
            return found;
        }
        const std::optional<QByteArray> profile
            = inflatedWithin(data.mid(nameEnd + 2), kLargestIccProfile, &found.tooLarge);
        found.profile = profile.value_or(QByteArray());
        return found;
    }
}

}

// Decodes the image whole, sets the page's tags, then has StripDeflater take the strips from fill,
// and closes the page with TIFFWriteDirectory. Turning and converting happen band by band, so no
// second whole picture is needed.
bool TiffPageFile::appendQtPage(const QString& sourcePath, int pageNumber, int pageCount)
{
    QFile file;
    if (!FileManager::openForReading(file, sourcePath)) {
        return fail(QStringLiteral("cannot read ") + sourcePath + QLatin1String(": ")
            + QString::fromLocal8Bit(std::strerror(errno)));
    }
    QImageReader reader(&file);
    // The turn is applied to each strip by bandOf; Qt turning the image as well would apply it
    // twice.
    reader.setAutoTransform(false);
    const QByteArray format = reader.format();
    // libjpeg fills up a cut-short image with made-up data and merely warns, so completeness is
    // checked beforehand.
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
    // A quarter turn swaps the sides: a 4000 by 3000 image makes a 3000 by 4000 page.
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
    // The file's own chunk goes before Qt's colour space, even when it does not fit: then the page
    // gets no profile at all.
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
    // Rows in the page are packed, while QImage pads its scan lines to four bytes: five RGB888
    // pixels take 15 bytes here and 16 there.
    const tmsize_t rowBytes = static_cast<tmsize_t>(pageWidth) * layout.samples * (layout.bitsPerSample / 8);
    // At least one row, for rows longer than the target size. The tag set from this has to be in
    // place before TIFFNumberOfStrips counts the strips.
    const int rowsPerStrip = static_cast<int>(std::max<tmsize_t>(1, kTargetStripBytes / rowBytes));
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(rowsPerStrip));

    // Set to false by fill, so that the failure message can tell a failed conversion from a failed
    // write.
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
            // After the quarter turn page rows are source columns. Mirrored, they are counted from
            // the right: with width 100, top 0 and 10 rows, columns 90 to 99 are cut out, and
            // mirroring the band puts column 99 first.
            from = QRect(turn.mirrorAcross ? image.width() - top - rows : top, 0, rows, image.height());
        } else {
            from = QRect(0, turn.mirrorDown ? image.height() - top - rows : top, image.width(), rows);
        }
        // The mirror has to come before the turn; in the other order across and down would change
        // places.
        QImage band = image.copy(from).convertToFormat(layout.format).mirrored(turn.mirrorAcross, turn.mirrorDown);
        if (turn.quarterTurn && !band.isNull()) {
            band = band.transformed(QTransform().rotate(90));
        }
        return band;
    };
    const auto fill = [&](uint32_t strip, unsigned char* target) -> int64_t {
        const int top = static_cast<int>(strip) * rowsPerStrip;
        // The last strip may be shorter: 1000 rows in strips of 300 leave 100 for the fourth.
        const int rows = std::min(rowsPerStrip, pageHeight - top);
        const QImage band = bandOf(top, rows);
        // Qt answers a failed allocation with a null image, and the loop below relies on the band
        // having the full size.
        if (band.isNull() || band.width() != pageWidth || band.height() != rows) {
            converted = false;
            return -1;
        }
        for (int row = 0; row < rows; ++row, target += rowBytes) {
            // Only the 32-bit pixels that bandOf passes through arrive in a format other than the
            // layout's.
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
                // Copies rowBytes and not the scan line's length, which leaves the padding out.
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
