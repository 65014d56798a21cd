/*
 * Creates small TIFF and DNG files with computed pixels, damages finished ones by patching a
 * directory entry, and reads files back with libtiff or the exiftool program. The writers and the
 * page reader share no state: each call opens its own handle and closes it before returning. Tag
 * helpers build on one another, from running exiftool, to parsing its JSON, to flattening that
 * into texts. Failures come back as false, an empty result or no value, except in the TIFF writer,
 * which returns nothing.
 */
#include "TestImages.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

constexpr uint16_t kPhotometricLinearRaw = 34892;

// The value depends on the position alone, so a pixel gets the same number whether it is written
// in a strip, a tile or a separate plane. Unsigned products wrap, and callers keep the low 8 or 16
// bits: x=1, y=0, sample 0 gives 0x9E3779B1, stored as 0xB1 or 0x79B1.
uint32_t patternValue(uint32_t x, uint32_t y, uint32_t sample)
{
    return (x * 2654435761u) ^ (y * 40503u) ^ (sample * 977u) ^ (x * y);
}

}

void writeTestTiff(const QString& path, const TestTiff& spec)
{
    // The second letter of the mode fixes the file's byte order, big or little endian, independent
    // of the machine the test runs on.
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), spec.bigEndian ? "wb" : "wl");
    if (tiff == nullptr) {
        return;
    }
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, spec.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, spec.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, spec.bitsPerSample);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, spec.samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, spec.photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, spec.planar);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, spec.compression);
    // The colour mode belongs to the JPEG codec, so it can be set only after the compression. With
    // it libtiff takes RGB rows from the buffer and converts them to YCbCr itself.
    if (spec.compression == COMPRESSION_JPEG && spec.photometric == PHOTOMETRIC_YCBCR) {
        TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    // RGB accounts for three samples; the fourth has to be declared, here as alpha that is not
    // multiplied into the colours.
    if (spec.samples == 4 && spec.photometric == PHOTOMETRIC_RGB) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (spec.dpi) {
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, *spec.dpi);
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, *spec.dpi);
    }
    if (!spec.iccProfile.isEmpty()) {
        TIFFSetField(
            tiff, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(spec.iccProfile.size()), spec.iccProfile.constData());
    }
    // Three separate samples give planes=3 and samplesPerRow=1, three interleaved ones planes=1
    // and samplesPerRow=3. In both layouts plane + s is the sample's number, so the pattern is the
    // same.
    const uint32_t planes = spec.planar == PLANARCONFIG_SEPARATE ? spec.samples : 1;
    const uint32_t samplesPerRow = spec.planar == PLANARCONFIG_SEPARATE ? 1 : spec.samples;
    const uint32_t bytesPerSample = spec.bitsPerSample / 8;
    // Fills the buffer with the w by h block whose top left pixel is (x0, y0) in the image. With
    // w=16, three 8-bit samples, y=1, x=2 and s=1, the index is (1*16+2)*3+1 = 55.
    const auto fill
        = [&](std::vector<uint8_t>& buffer, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, uint32_t plane) {
              buffer.assign(static_cast<size_t>(w) * h * samplesPerRow * bytesPerSample, 0);
              for (uint32_t y = 0; y < h; ++y) {
                  for (uint32_t x = 0; x < w; ++x) {
                      for (uint32_t s = 0; s < samplesPerRow; ++s) {
                          const uint32_t value = patternValue(x0 + x, y0 + y, plane + s);
                          const size_t index = ((static_cast<size_t>(y) * w + x) * samplesPerRow + s) * bytesPerSample;
                          if (bytesPerSample == 2) {
                              const uint16_t word = static_cast<uint16_t>(value);
                              // Words go in with the host's byte order; libtiff swaps them when
                              // the file uses the other one.
                              std::memcpy(buffer.data() + index, &word, 2);
                          } else {
                              buffer[index] = static_cast<uint8_t>(value);
                          }
                      }
                  }
              }
          };
    std::vector<uint8_t> buffer;
    if (spec.tileSize != 0) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, spec.tileSize);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, spec.tileSize);
        for (uint32_t plane = 0; plane < planes; ++plane) {
            // Tiles at the right and bottom edges are written at full size, with the pattern
            // running on past the image. A width of 50 with tiles of 16 starts tiles at 0, 16, 32
            // and 48, the last holding two real columns.
            for (uint32_t y = 0; y < spec.height; y += spec.tileSize) {
                for (uint32_t x = 0; x < spec.width; x += spec.tileSize) {
                    fill(buffer, x, y, spec.tileSize, spec.tileSize, plane);
                    TIFFWriteTile(tiff, buffer.data(), x, y, 0, static_cast<uint16_t>(plane));
                }
            }
        }
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, spec.rowsPerStrip);
        for (uint32_t plane = 0; plane < planes; ++plane) {
            // The step must not be 0 here, or y would not advance; a spec may leave rowsPerStrip
            // at 0 only when it is tiled.
            for (uint32_t y = 0; y < spec.height; y += spec.rowsPerStrip) {
                // The last strip holds what is left: 33 rows in strips of 5 end with a strip of 3
                // rows starting at row 30.
                const uint32_t rows = std::min(spec.rowsPerStrip, spec.height - y);
                fill(buffer, 0, y, spec.width, rows, plane);
                // Strips are numbered plane after plane. With 30 rows in strips of 8 there are
                // four to a plane, so row 8 of plane 1 is strip 5.
                TIFFWriteEncodedStrip(tiff, TIFFComputeStrip(tiff, y, static_cast<uint16_t>(plane)), buffer.data(),
                    static_cast<tmsize_t>(buffer.size()));
            }
        }
    }
    TIFFClose(tiff);
}

bool writeTestDng(const QString& path, uint32_t width, uint32_t height)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (tiff == nullptr) {
        return false;
    }
    const uint8_t version[4] = { 1, 4, 0, 0 };
    const float identity[9] = { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
    const float neutral[3] = { 1, 1, 1 };
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, kPhotometricLinearRaw);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_MAKE, "Pelmora");
    TIFFSetField(tiff, TIFFTAG_MODEL, "Test");
    TIFFSetField(tiff, TIFFTAG_DNGVERSION, version);
    TIFFSetField(tiff, TIFFTAG_DNGBACKWARDVERSION, version);
    TIFFSetField(tiff, TIFFTAG_UNIQUECAMERAMODEL, "Pelmora Test");
    TIFFSetField(tiff, TIFFTAG_COLORMATRIX1, 9, identity);
    TIFFSetField(tiff, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    TIFFSetField(tiff, TIFFTAG_CALIBRATIONILLUMINANT1, 21);
    // One strip covers the whole image, which lets a single write of strip 0 below store every
    // row.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    std::vector<uint16_t> pixels(static_cast<size_t>(width) * height * 3);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            for (uint32_t s = 0; s < 3; ++s) {
                // The mask wraps sums that pass 16 bits: x=63, y=47, s=2 gives 82500, stored as
                // 16964.
                pixels[(static_cast<size_t>(y) * width + x) * 3 + s]
                    = static_cast<uint16_t>((x * 800 + y * 300 + s * 9000) & 0xffff);
            }
        }
    }
    // The size is in bytes, two per sample, and libtiff reports failure as a negative count. The
    // result is kept until after the close, so the handle is released either way.
    const bool written = TIFFWriteEncodedStrip(tiff, 0, pixels.data(), static_cast<tmsize_t>(pixels.size() * 2)) >= 0;
    TIFFClose(tiff);
    return written;
}

std::vector<TiffPage> readTiffPages(const QString& path)
{
    std::vector<TiffPage> pages;
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (tiff == nullptr) {
        return pages;
    }
    do {
        TiffPage page;
        // Fields read without the Defaulted variant stay 0 when the file lacks them, which lets a
        // test tell an absent resolution from a written one.
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &page.width);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &page.height);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &page.bitsPerSample);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &page.samples);
        TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &page.photometric);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &page.compression);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &page.planar);
        TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &page.resolutionUnit);
        TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &page.xResolution);
        TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &page.yResolution);
        uint32_t iccSize = 0;
        void* icc = nullptr;
        // The profile's memory belongs to libtiff and does not outlast the directory, so the bytes
        // are copied.
        if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &iccSize, &icc)) {
            page.iccProfile = QByteArray(static_cast<const char*>(icc), static_cast<int>(iccSize));
        }
        // This has to come before the sizes are asked for: decoding to RGB undoes the colour
        // subsampling and so changes how many bytes a strip or tile yields.
        if (page.compression == COMPRESSION_JPEG && page.photometric == PHOTOMETRIC_YCBCR) {
            TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        }
        const bool tiled = TIFFIsTiled(tiff);
        const tmsize_t pieceSize = tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
        const uint32_t pieces = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
        std::vector<uint8_t> piece(static_cast<size_t>(pieceSize));
        for (uint32_t index = 0; index < pieces; ++index) {
            const tmsize_t got = tiled ? TIFFReadEncodedTile(tiff, index, piece.data(), pieceSize)
                                       : TIFFReadEncodedStrip(tiff, index, piece.data(), pieceSize);
            // A piece that cannot be decoded empties the pixels, so a damaged page is not mistaken
            // for a short one. The page is still returned with its other fields.
            if (got < 0) {
                page.pixels.clear();
                break;
            }
            // Just the bytes decoded are added, since a last strip can be shorter than the buffer.
            // Tiles are appended whole and in tile order, so pixels of tiled pages compare equal
            // only with the same tiling.
            page.pixels.insert(page.pixels.end(), piece.begin(), piece.begin() + got);
        }
        pages.push_back(std::move(page));
    } while (TIFFReadDirectory(tiff));
    TIFFClose(tiff);
    return pages;
}

namespace {

// Rewrites the value of the first directory's entry `tag` when it is one LONG held in the entry.
bool rewriteInlineLong(const QString& path, uint16_t tag, const std::function<uint32_t(qint64 fileSize)>& value)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        return false;
    }
    QByteArray bytes = file.readAll();
    // Accepts classic little-endian TIFF alone. The explicit length of 4 keeps the zero byte of
    // the header in the comparison.
    if (!bytes.startsWith(QByteArray("II*\0", 4))) {
        return false;
    }
    const auto read16 = [&](int at) { return static_cast<uint16_t>(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); };
    const auto read32 = [&](int at) { return static_cast<uint32_t>(read16(at) | uint32_t(read16(at + 2)) << 16); };
    const uint32_t directory = read32(4);
    const uint16_t entries = read16(directory);
    for (uint16_t entry = 0; entry < entries; ++entry) {
        // A directory is a two-byte count followed by 12-byte entries: tag, type, count and value
        // at offsets 0, 2, 4 and 8. For a directory at 8, entry 1 starts at 22 and its value at
        // 30.
        const int at = directory + 2 + entry * 12;
        // Type 4 with a count of 1 means the value itself is in the entry. With several strips the
        // field would hold the position of an array instead, so such a file is refused.
        if (read16(at) == tag && read16(at + 2) == 4 && read32(at + 4) == 1) {
            const uint32_t changed = value(bytes.size());
            std::memcpy(bytes.data() + at + 8, &changed, 4);
            // Reading left the position at the end. The length has not changed, so writing from
            // the start replaces the whole file.
            file.seek(0);
            return file.write(bytes) == bytes.size();
        }
    }
    return false;
}

}

// The claimed length is 2147418112 bytes, while the strip's position stays valid. False means no
// fitting entry was found or the file could not be rewritten.
bool claimMissingPixels(const QString& path)
{
    // StripByteCounts
    return rewriteInlineLong(path, 279, [](qint64) { return uint32_t(0x7fff0000); });
}

// The new start is still inside the file, so just the end of the strip is missing. The file must
// be at least 100 bytes long.
bool moveStripPastTheEnd(const QString& path)
{
    // StripOffsets: a hundred bytes before the end.
    return rewriteInlineLong(path, 273, [](qint64 size) { return uint32_t(size - 100); });
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::optional<QString> runExiftool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("exiftool"), arguments);
    // Waiting also fails when the program could not be started, so a missing exiftool and a run
    // longer than 60 seconds both end as no value.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool writeTagsWithExiftool(const std::vector<TagText>& tags, const QString& path)
{
    QStringList arguments { "-q", "-m", "-overwrite_original", "-charset", "iptc=UTF8", "-CodedCharacterSet=UTF8" };
    for (const TagText& tag : tags) {
        // Each assignment is one argument and passes through no shell, so spaces, commas and line
        // feeds in a value need no quoting.
        arguments << QLatin1Char('-') + tag.name + QLatin1Char('=') + tag.value;
    }
    arguments << path;
    return runExiftool(arguments).has_value();
}

QJsonObject readTagsWithExiftool(const QString& path)
{
    const std::optional<QString> output = runExiftool({ "-j", "-n", "-s", "-iptc:all", "-exif:all", "-xmp:all", path });
    if (!output) {
        return {};
    }
    // exiftool prints an array with one object per file. Output that does not parse leaves the
    // array empty, and the result is then an empty object.
    return QJsonDocument::fromJson(output->toUtf8()).array().at(0).toObject();
}

QHash<QString, QString> tagTextsWithExiftool(const QString& path)
{
    QHash<QString, QString> texts;
    const QJsonObject tags = readTagsWithExiftool(path);
    for (auto tag = tags.begin(); tag != tags.end(); ++tag) {
        // A list with a single item arrives as a plain value and takes the other branch. After
        // joining, a comma inside an item looks the same as one between items.
        if (tag.value().isArray()) {
            QStringList items;
            for (const QJsonValue& item : tag.value().toArray()) {
                items << item.toVariant().toString();
            }
            texts.insert(tag.key(), items.join(QStringLiteral(", ")));
        } else {
            texts.insert(tag.key(), tag.value().toVariant().toString());
        }
    }
    return texts;
}
