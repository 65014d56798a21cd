#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

typedef struct tiff TIFF;

// The metadata blocks a JPEG or PNG source carries beside its pixels, as they stand in the file.
struct SourceMetadataBlocks {
    // A TIFF structure: the first directory of the camera's or scanner's tags and its EXIF directory.
    QByteArray exif;
    // An XMP packet.
    QByteArray xmp;
    // IPTC datasets.
    QByteArray iptc;

    // What a page after the first carries. Tag readers take a later page's XMP for the file's
    // own, over the first page's, where the saved metadata is: a back scan's XMP would stand in
    // for the user's description, people and place. Its IPTC is read as the later page's.
    SourceMetadataBlocks forLaterPage() const { return { exif, QByteArray(), iptc }; }
};

// Reads the blocks from the segments in front of a JPEG's pixels; empty blocks when there are none.
SourceMetadataBlocks jpegMetadataBlocks(const QString& path);
// Reads the blocks from a PNG's chunks (eXIf, the XMP text, the raw IPTC and EXIF profiles).
SourceMetadataBlocks pngMetadataBlocks(const QString& path);

// Inflates a zlib stream; none when it is damaged or would inflate beyond `largest` bytes
// (`tooLarge` then says so).
std::optional<QByteArray> inflatedWithin(const QByteArray& compressed, qint64 largest, bool* tooLarge = nullptr);

// IPTC datasets that say their text is UTF-8, as the saved file's are written. Datasets without
// a character set hold 8-bit text (read as Windows-1252) and are recoded; the block is returned
// as it is when it names another character set or cannot be parsed.
QByteArray iptcAsUtf8(const QByteArray& iptc);

// One tag of an EXIF directory with its value, kept apart from the file it was read from.
struct ExifField {
    uint32_t tag = 0;
    QByteArray bytes;
    uint32_t count = 0;
    // Whether a counted array's count is handed as 32 bits (else 16).
    bool wideCount = false;
    // How the value is handed to the tag library: text, counted or fixed array, or one number.
    enum class Kind { text, countedArray, fixedArray, integer, unsignedInteger, wideInteger, real } kind = Kind::text;
    int64_t integer = 0;
    double real = 0;
};

// The descriptive tags of a source's first directory that its page carries.
struct SourceDescription {
    std::vector<std::pair<uint32_t, QByteArray>> texts;
    std::optional<float> xResolution;
    std::optional<float> yResolution;
    std::optional<uint16_t> resolutionUnit;
    std::vector<ExifField> exif;
};

// The first directory's descriptive tags and the EXIF directory of an EXIF block.
SourceDescription describeExifBlock(const QByteArray& exif);
// The EXIF directory of the open TIFF's current directory; the TIFF is back on its first
// directory afterwards. Empty when it has none.
std::vector<ExifField> exifFieldsOf(TIFF* tiff);

// The fields without the dates and the comment that tag readers take for the file's own over
// the first page's (the first page holds the saved metadata's).
std::vector<ExifField> forLaterPage(std::vector<ExifField> fields);

// Writes the fields as an EXIF directory of the file being written and starts a fresh image
// directory; the directory's offset, for the image directory's EXIF tag, or none when nothing
// was written.
std::optional<uint64_t> writeExifDirectory(TIFF* out, const std::vector<ExifField>& fields);
