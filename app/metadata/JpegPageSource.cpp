// The page source for JPEG files: decoded strip by strip, whole only when the page is turned.
#include "metadata/TiffPages.h"

#include "metadata/FileManager.h"
#include "metadata/SourceMetadata.h"
#include "metadata/StripDeflater.h"
#include "metadata/TiffPageWriting.h"

#include <QFile>

#include <tiffio.h>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace TiffPageWriting;

// Walks the markers without decoding; true as soon as the end marker (FF D9) turns up where a
// marker is due. Segments are jumped over by their length, so the end marker of a thumbnail inside
// one is not mistaken for the file's own. Bytes after the end marker are not looked at.
bool TiffPageWriting::jpegIsWhole(const QString& path)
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
    // Uses up the buffer first and seeks over the rest, which works because file.pos() is the
    // place right after the buffer: with 100 bytes left, a skip of 5000 seeks 4900. The size is
    // compared, since a seek past the end can succeed.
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
    // Set when the scan loop has already read the next marker, which must then not be read again.
    bool pendingMarker = false;
    unsigned char marker = 0;
    for (;;) {
        if (!pendingMarker) {
            if (!next(byte) || byte != 0xFF) {
                return false;
            }
            // Any number of FF bytes may stand before a marker's code.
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
        // These markers stand alone, without a length field.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            continue;
        }
        unsigned char high = 0;
        unsigned char low = 0;
        // The length counts its own two bytes: 00 10 means 16, so 14 follow. A value below 2 would
        // make the skip negative.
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
            // FF 00 stands for a data byte FF, and FF D0 to FF D7 are restarts within the scan;
            // another code ends the scan. A progressive file then goes on with further segments
            // and scans.
            if (marker != 0x00 && (marker < 0xD0 || marker > 0xD7)) {
                pendingMarker = true;
                break;
            }
        }
    }
}

namespace {

// The manager has to stay the first member: leaveJpeg turns libjpeg's pointer to it back into a
// pointer to the whole.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf exit;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg does not expect error_exit to return. The message is written first, then the jump lands
// at the setjmp made last, whose function must still be running.
[[noreturn]] void leaveJpeg(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    info->err->format_message(info, errors->message);
    std::longjmp(errors->exit, 1);
}

// Warnings do not stop the decoder; this handler keeps libjpeg's default one from printing them.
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
    // With TRUE a file that holds only tables is an error. Saving markers has to be asked for
    // before this call, which reads past them.
    return jpeg_read_header(info, TRUE) == JPEG_HEADER_OK;
}

bool startJpegDecode(jpeg_decompress_struct* info, JpegErrors* errors)
{
    if (setjmp(errors->exit) != 0) {
        return false;
    }
    return jpeg_start_decompress(info) != 0;
}

// Reads the next count rows, going on where the last call stopped: the decoder cannot go back. On
// failure target may be partly filled.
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

// Needs the header to be read, since it joins the profile from the segments saved there; empty
// when there is none or it cannot be put together.
QByteArray jpegIccProfile(jpeg_decompress_struct* info, JpegErrors* errors)
{
    JOCTET* data = nullptr;
    unsigned int size = 0;
    if (setjmp(errors->exit) != 0 || !jpeg_read_icc_profile(info, &data, &size) || data == nullptr) {
        return {};
    }
    QByteArray profile(reinterpret_cast<const char*>(data), static_cast<int>(size));
    // libjpeg allocates the profile with malloc and leaves it to the caller; the byte array has
    // its own copy.
    std::free(data);
    return profile;
}

// Aborts instead of finishing, as the rows have all been read by then; an error at this point is
// ignored.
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
    // Runs on each return from appendJpegPage, so the failure paths need no clean-up of their own.
    ~JpegSource()
    {
        jpeg_destroy_decompress(&info);
        if (file != nullptr) {
            std::fclose(file);
        }
    }
};

// The order matters: the header gives the colour space and the profile, the output colour space is
// chosen before the decoder starts, and the output sizes are taken only afterwards. Then the tags
// are set and the strips filled.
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
    // The buffers and the pixel mapping below rest on these sample counts, and a width of zero
    // would make rowBytes a divisor of zero.
    if (samples != (inks ? 4 : grey ? 1 : 3) || width <= 0 || height <= 0) {
        return fail(QStringLiteral("unsupported colour coding in ") + sourcePath);
    }

    const PageTurn turn = turnFor(transformation);
    const int pageWidth = turn.quarterTurn ? height : width;
    const int pageHeight = turn.quarterTurn ? width : height;
    // Unit 1 is dots per inch, unit 2 dots per centimetre: 118 becomes 299.72 per inch. Unit 0
    // gives only the pixels' shape, so no density is passed on.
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

    // Follows the picture's own width; after a quarter turn it can differ from rowBytes, which
    // follows the page.
    const size_t sourceRowBytes = static_cast<size_t>(width) * static_cast<size_t>(samples);
    // Does nothing unless the inks are stored inverted; then 0 becomes 255 and 200 becomes 55.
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
        // After a quarter turn one page row takes a pixel from each picture row. A 6000 by 4000
        // picture in RGB takes 72,000,000 bytes here.
        whole.resize(sourceRowBytes * static_cast<size_t>(height));
        if (!readJpegRows(&info, &source.errors, whole.data(), sourceRowBytes, height)) {
            return fail(decodeError());
        }
        invert(whole.data(), whole.size());
    }
    bool decoded = true;
    // For an upright page the strips must be asked for in rising order, because readJpegRows does
    // not know the strip number and delivers whatever rows come next.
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
                // Goes backwards from page to picture, so the turn is undone before the mirrors.
                // With width 4000, height 3000, a quarter turn and no mirroring, page (0, 0) takes
                // across 0 and down 2999, the picture's bottom left corner.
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
        // Tells a decoder error, whose text leaveJpeg stored, from a failed write.
        return fail(decoded ? QStringLiteral("cannot write the page of ") + sourcePath : decodeError());
    }
    finishJpegDecode(&info, &source.errors);
    return TIFFWriteDirectory(out) != 0 || fail(QStringLiteral("cannot write the page of ") + sourcePath);
}
