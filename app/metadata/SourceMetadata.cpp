/*
 * Takes the EXIF, XMP and IPTC blocks out of JPEG and PNG files and turns EXIF data into fields
 * that can be written into a TIFF file. The two block readers return raw bytes; describeExifBlock
 * then reads the first directory of an EXIF block by hand and its EXIF directory through libtiff,
 * while exifFieldsOf gets the same kind of fields from an open TIFF. Those fields can be thinned
 * by forLaterPage and go to writeExifDirectory. Damaged input ends a reader early, and the blocks
 * found before it are kept.
 */
#include "metadata/SourceMetadata.h"

#include "metadata/FileManager.h"

#include <QFile>
#include <QTextCodec>

#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

// Blocks larger than this are not metadata a page carries.
constexpr qint64 kLargestBlock = 16 << 20;

// The bytes pass through uint8_t because char may be signed, and a byte such as 0xFF would
// otherwise spread its sign over the upper bits. 01 2C gives 300.
uint16_t bigEndian16(const char* bytes)
{
    return static_cast<uint16_t>((uint8_t(bytes[0]) << 8) | uint8_t(bytes[1]));
}

// Each byte is widened to 32 unsigned bits before its shift, since a first byte of 0x80 or more
// would not fit a signed int.
uint32_t bigEndian32(const char* bytes)
{
    return (uint32_t(uint8_t(bytes[0])) << 24) | (uint32_t(uint8_t(bytes[1])) << 16)
        | (uint32_t(uint8_t(bytes[2])) << 8) | uint32_t(uint8_t(bytes[3]));
}

// The IPTC datasets in a Photoshop resource block (resource 0x0404).
QByteArray iptcOfResources(const QByteArray& resources)
{
    // A JPEG segment opens with a 14-byte name, its zero byte included; a bare resource block
    // starts with the first resource at 0.
    int at = resources.startsWith(QByteArray("Photoshop 3.0\0", 14)) ? 14 : 0;
    while (at + 12 <= resources.size() && resources.mid(at, 4) == "8BIM") {
        const uint16_t id = bigEndian16(resources.constData() + at + 4);
        int cursor = at + 6;
        const int nameLength = uint8_t(resources[cursor]);
        // The name and its length byte are padded together to an even size: an empty name takes 2
        // bytes, one of 3 letters takes 4, one of 4 letters takes 6.
        cursor += (nameLength + 2) & ~1;
        if (cursor + 4 > resources.size()) {
            break;
        }
        const uint32_t size = bigEndian32(resources.constData() + cursor);
        cursor += 4;
        // The cursor is within the block here, so the unsigned difference cannot wrap, and a size
        // that passes also fits the int casts below.
        if (size > uint32_t(resources.size() - cursor)) {
            break;
        }
        if (id == 0x0404) {
            return resources.mid(cursor, static_cast<int>(size));
        }
        // Resource data is padded to an even size: 5 bytes of data take up 6, and the next
        // signature follows them.
        at = cursor + static_cast<int>((size + 1) & ~1u);
    }
    return {};
}

// Strips the JPEG-style prefix so that the block begins with its TIFF header, from which the
// offsets inside it are counted. A block without the prefix is returned unchanged.
QByteArray withoutExifPrefix(const QByteArray& exif)
{
    return exif.startsWith(QByteArray("Exif\0\0", 6)) ? exif.mid(6) : exif;
}

// A text that would inflate beyond a block's size is left out: a small chunk can inflate to gigabytes.
QByteArray inflated(const QByteArray& compressed)
{
    return inflatedWithin(compressed, kLargestBlock).value_or(QByteArray());
}

// A raw profile text: a line feed, the profile name, a line feed, the length, then hex digits.
QByteArray rawProfileBytes(const QByteArray& text)
{
    const QList<QByteArray> lines = text.trimmed().split('\n');
    if (lines.size() < 3) {
        return {};
    }
    bool counted = false;
    const int length = lines[1].trimmed().toInt(&counted);
    QByteArray hex;
    for (int line = 2; line < lines.size(); ++line) {
        hex += lines[line].trimmed();
    }
    const QByteArray bytes = QByteArray::fromHex(hex);
    // fromHex skips characters that are not hex digits, so the length comparison is what detects a
    // damaged or cut text; the whole profile is then dropped.
    return counted && bytes.size() == length ? bytes : QByteArray();
}

// Fills EXIF and XMP only while they are empty, so among raw profiles the first usable one wins.
// The dedicated PNG chunks assign without that test and therefore win over raw profiles in
// whichever order they come. An unknown keyword changes nothing.
void takeRawProfile(const QByteArray& keyword, const QByteArray& text, SourceMetadataBlocks& blocks)
{
    if (keyword == "Raw profile type iptc") {
        const QByteArray bytes = rawProfileBytes(text);
        // The profile may hold bare datasets, which start with 0x1c, or the same datasets wrapped
        // in Photoshop resources.
        blocks.iptc = bytes.startsWith('\x1c') ? bytes : iptcOfResources(bytes);
    } else if (keyword == "Raw profile type exif" || keyword == "Raw profile type APP1") {
        if (blocks.exif.isEmpty()) {
            blocks.exif = withoutExifPrefix(rawProfileBytes(text));
        }
    } else if (keyword == "Raw profile type xmp" && blocks.xmp.isEmpty()) {
        blocks.xmp = rawProfileBytes(text);
    }
}

}

// Walks the segments from the start of the file up to the first scan or the end marker. A file
// that cannot be opened or is no JPEG gives empty blocks.
SourceMetadataBlocks jpegMetadataBlocks(const QString& path)
{
    SourceMetadataBlocks blocks;
    QFile file;
    if (!FileManager::openForReading(file, path) || file.read(2) != QByteArray("\xff\xd8", 2)) {
        return blocks;
    }
    static const QByteArray xmpName("http://ns.adobe.com/xap/1.0/\0", 29);
    for (;;) {
        char byte = 0;
        if (!file.getChar(&byte) || uint8_t(byte) != 0xFF) {
            return blocks;
        }
        // A marker may be preceded by several 0xFF fill bytes; the first other byte is its code.
        char marker = '\xff';
        while (uint8_t(marker) == 0xFF) {
            if (!file.getChar(&marker)) {
                return blocks;
            }
        }
        // The pixels start at the first scan; the metadata segments come before.
        if (uint8_t(marker) == 0xDA || uint8_t(marker) == 0xD9) {
            return blocks;
        }
        // These markers stand alone without a length, so reading two length bytes here would lose
        // the segment boundary.
        if (uint8_t(marker) == 0x01 || (uint8_t(marker) >= 0xD0 && uint8_t(marker) <= 0xD7)) {
            continue;
        }
        const QByteArray lengthBytes = file.read(2);
        if (lengthBytes.size() != 2 || bigEndian16(lengthBytes.constData()) < 2) {
            return blocks;
        }
        // The stored length counts its own two bytes: 16 means that 14 bytes of data follow. A
        // value below 2 was turned away above, so this cannot go negative.
        const qint64 length = bigEndian16(lengthBytes.constData()) - 2;
        if (uint8_t(marker) != 0xE1 && uint8_t(marker) != 0xED) {
            if (!file.seek(file.pos() + length)) {
                return blocks;
            }
            continue;
        }
        const QByteArray segment = file.read(length);
        if (segment.size() != length) {
            return blocks;
        }
        // EXIF and XMP share marker 0xE1 and are told apart by their prefix. The first block of
        // each kind is kept. A 0xED segment without IPTC data leaves the field empty, so a later
        // one still gets its chance.
        if (uint8_t(marker) == 0xE1 && segment.startsWith(QByteArray("Exif\0\0", 6)) && blocks.exif.isEmpty()) {
            blocks.exif = segment.mid(6);
        } else if (uint8_t(marker) == 0xE1 && segment.startsWith(xmpName) && blocks.xmp.isEmpty()) {
            blocks.xmp = segment.mid(xmpName.size());
        } else if (uint8_t(marker) == 0xED && blocks.iptc.isEmpty()) {
            blocks.iptc = iptcOfResources(segment);
        }
    }
}

// Walks the chunks up to IEND. Each has 4 length bytes, 4 type bytes, the data and a 4-byte
// checksum, which is skipped without being compared. Unwanted or very large chunks are passed over
// by seeking, so their data is not loaded.
SourceMetadataBlocks pngMetadataBlocks(const QString& path)
{
    SourceMetadataBlocks blocks;
    QFile file;
    if (!FileManager::openForReading(file, path) || file.read(8) != QByteArray("\x89PNG\r\n\x1a\n", 8)) {
        return blocks;
    }
    for (;;) {
        const QByteArray head = file.read(8);
        if (head.size() != 8) {
            return blocks;
        }
        // Held in 64 bits because the field can reach 4 GB, and the length has to be added to a
        // file position.
        const qint64 length = bigEndian32(head.constData());
        const QByteArray type = head.mid(4);
        if (type == "IEND") {
            return blocks;
        }
        const bool wanted = type == "eXIf" || type == "iTXt" || type == "zTXt" || type == "tEXt";
        if (!wanted || length > kLargestBlock) {
            if (!file.seek(file.pos() + length + 4)) {
                return blocks;
            }
            continue;
        }
        const QByteArray data = file.read(length);
        if (data.size() != length || !file.seek(file.pos() + 4)) {
            return blocks;
        }
        if (type == "eXIf") {
            blocks.exif = withoutExifPrefix(data);
            continue;
        }
        const int keywordEnd = data.indexOf('\0');
        if (keywordEnd < 0) {
            continue;
        }
        const QByteArray keyword = data.left(keywordEnd);
        if (type == "tEXt") {
            takeRawProfile(keyword, data.mid(keywordEnd + 1), blocks);
        } else if (type == "zTXt") {
            // Skips two bytes: the zero that ends the keyword and the compression method.
            takeRawProfile(keyword, inflated(data.mid(keywordEnd + 2)), blocks);
        } else {
            // Keyword, compression flag and method, language, translated keyword, text.
            const bool compressed = data.size() > keywordEnd + 1 && data[keywordEnd + 1] != '\0';
            // Skips the zero, the flag and the method. With the 17-letter XMP keyword the flag is
            // at 18, the method at 19 and the language starts at 20. A missing separator drops the
            // chunk.
            const int languageEnd = data.indexOf('\0', keywordEnd + 3);
            const int translatedEnd = languageEnd < 0 ? -1 : data.indexOf('\0', languageEnd + 1);
            if (translatedEnd < 0) {
                continue;
            }
            const QByteArray text = compressed ? inflated(data.mid(translatedEnd + 1)) : data.mid(translatedEnd + 1);
            if (keyword == "XML:com.adobe.xmp") {
                blocks.xmp = text;
            } else {
                takeRawProfile(keyword, text, blocks);
            }
        }
    }
}

// Inflates a zlib stream in steps of up to 1 MiB and returns it when it ends properly within the
// limit. Damaged, cut-short and too large streams all give none; tooLarge, which may be null,
// tells the last case from the others. With a limit of 10, room for 11 bytes is offered: a stream
// of 10 ends and is returned, one of 11 fills the room and is refused.
std::optional<QByteArray> inflatedWithin(const QByteArray& compressed, qint64 largest, bool* tooLarge)
{
    if (tooLarge != nullptr) {
        *tooLarge = false;
    }
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK) {
        return std::nullopt;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    QByteArray result;
    int status = Z_OK;
    while (status == Z_OK) {
        const qint64 held = result.size();
        if (held > largest) {
            break;
        }
        // One byte of room beyond the largest size tells a stream that goes on from one that ends there.
        const int room = static_cast<int>(std::min<qint64>(1 << 20, largest + 1 - held));
        result.resize(static_cast<int>(held) + room);
        stream.next_out = reinterpret_cast<Bytef*>(result.data() + held);
        stream.avail_out = static_cast<uInt>(room);
        // A stream cut short makes no more progress once its input is used up; inflate then
        // returns an error status instead of Z_OK, which ends the loop.
        status = inflate(&stream, Z_NO_FLUSH);
        // Shrinks the result to the bytes really written, since the next pass takes its size as
        // the write position.
        result.resize(static_cast<int>(held) + room - static_cast<int>(stream.avail_out));
    }
    inflateEnd(&stream);
    if (result.size() > largest) {
        if (tooLarge != nullptr) {
            *tooLarge = true;
        }
        return std::nullopt;
    }
    if (status != Z_STREAM_END) {
        return std::nullopt;
    }
    return result;
}

namespace {

// One entry of an IPTC block. In the block it is stored as 0x1c, record, number, two length bytes
// and the data: 1c 02 05 00 03 announces 3 bytes for dataset 5 of record 2.
struct IptcDataset {
    uint8_t record;
    uint8_t number;
    QByteArray data;
};

// The datasets in order; none when the block does not parse whole.
std::optional<std::vector<IptcDataset>> iptcDatasets(const QByteArray& iptc)
{
    std::vector<IptcDataset> datasets;
    int at = 0;
    while (at < iptc.size()) {
        if (iptc[at] == '\0') {
            // Padding at the end of the block.
            ++at;
            continue;
        }
        // One bad entry voids the whole list, so that iptcAsUtf8 returns the block untouched
        // instead of writing back a part of it.
        if (iptc[at] != '\x1c' || at + 5 > iptc.size()) {
            return std::nullopt;
        }
        const auto record = static_cast<uint8_t>(iptc[at + 1]);
        const auto number = static_cast<uint8_t>(iptc[at + 2]);
        const uint16_t length = bigEndian16(iptc.constData() + at + 3);
        // Extended lengths are not used for text.
        if ((length & 0x8000) != 0 || at + 5 + length > iptc.size()) {
            return std::nullopt;
        }
        datasets.push_back({ record, number, iptc.mid(at + 5, length) });
        at += 5 + length;
    }
    return datasets;
}

bool isTextDataset(const IptcDataset& dataset)
{
    // The application record's text, without its version and the preview's format and data.
    return dataset.record == 2 && dataset.number != 0 && dataset.number < 200;
}

// Writes a dataset in the form iptcDatasets reads. The length has 15 usable bits, so data must not
// exceed 0x7fff bytes; parsed data meets this, and iptcAsUtf8 checks the converted text.
QByteArray datasetBytes(const IptcDataset& dataset)
{
    QByteArray bytes;
    bytes.append('\x1c');
    bytes.append(static_cast<char>(dataset.record));
    bytes.append(static_cast<char>(dataset.number));
    bytes.append(static_cast<char>((dataset.data.size() >> 8) & 0x7f));
    bytes.append(static_cast<char>(dataset.data.size() & 0xff));
    bytes.append(dataset.data);
    return bytes;
}

}

// Recodes the text of an IPTC block from Windows-1252 to UTF-8 and adds dataset 1:90, which
// declares the character set. A block that does not parse, or that already has a 1:90 of whatever
// content, comes back unchanged, so a second call does not convert the text twice.
QByteArray iptcAsUtf8(const QByteArray& iptc)
{
    static const QByteArray utf8Marker("\x1b%G");
    const std::optional<std::vector<IptcDataset>> datasets = iptcDatasets(iptc);
    if (!datasets) {
        return iptc;
    }
    const auto characterSet = std::find_if(datasets->begin(), datasets->end(),
        [](const IptcDataset& dataset) { return dataset.record == 1 && dataset.number == 90; });
    if (characterSet != datasets->end()) {
        return iptc;
    }
    QTextCodec* codec = QTextCodec::codecForName("Windows-1252");
    QByteArray recoded;
    bool marked = false;
    for (const IptcDataset& dataset : *datasets) {
        // Keeps the datasets in ascending order by putting the marker before the first one that
        // sorts after 1:90: 1:0, 2:0, 2:5 become 1:0, 1:90, 2:0, 2:5.
        if (!marked && (dataset.record > 1 || (dataset.record == 1 && dataset.number > 90))) {
            recoded.append(datasetBytes({ 1, 90, utf8Marker }));
            marked = true;
        }
        IptcDataset converted = dataset;
        if (isTextDataset(dataset) && codec != nullptr) {
            converted.data = codec->toUnicode(dataset.data).toUtf8();
            // Recoding can lengthen a text, as an accented letter grows from one byte to two:
            // 20000 of them need 40000 bytes, above the limit of 32767. The original block is then
            // returned whole.
            if (converted.data.size() > 0x7fff) {
                return iptc;
            }
        }
        recoded.append(datasetBytes(converted));
    }
    // Reached without a marker when nothing sorts after 1:90, which includes an empty block.
    if (!marked) {
        recoded.append(datasetBytes({ 1, 90, utf8Marker }));
    }
    return recoded;
}

namespace {

// An EXIF block read in place through the tag library.
struct MemoryFile {
    // Borrowed: the array must outlive the TIFF handle that reads through it.
    const QByteArray* bytes;
    toff_t position = 0;
};

tmsize_t readMemory(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* file = static_cast<MemoryFile*>(handle);
    // A seek may have moved the position past the end; nothing is available then, and the unsigned
    // subtraction must not be done.
    const toff_t available
        = file->position < toff_t(file->bytes->size()) ? toff_t(file->bytes->size()) - file->position : 0;
    const tmsize_t count = static_cast<tmsize_t>(std::min<toff_t>(available, toff_t(size)));
    std::memcpy(buffer, file->bytes->constData() + file->position, static_cast<size_t>(count));
    file->position += toff_t(count);
    return count;
}

// Reports failure for every write, as the bytes belong to the caller and are opened for reading.
tmsize_t writeNothing(thandle_t, void*, tmsize_t)
{
    return -1;
}

toff_t seekMemory(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<MemoryFile*>(handle);
    const toff_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? toff_t(file->bytes->size()) : 0;
    file->position = base + offset;
    return file->position;
}

int closeNothing(thandle_t)
{
    return 0;
}

toff_t memorySize(thandle_t handle)
{
    return toff_t(static_cast<MemoryFile*>(handle)->bytes->size());
}

// A result other than 0 tells libtiff that the message was dealt with, so it is not passed on to
// the global handlers.
int ignoreMessage(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// Tags whose values point into the source or describe only its own pixels.
bool isCarried(uint32_t tag, TIFFDataType type)
{
    constexpr uint32_t makerNote = 37500;
    constexpr uint32_t interoperabilityDirectory = 40965;
    constexpr uint32_t pixelWidth = 40962;
    constexpr uint32_t pixelHeight = 40963;
    return tag != makerNote && tag != interoperabilityDirectory && tag != pixelWidth && tag != pixelHeight
        && type != TIFF_IFD && type != TIFF_IFD8;
}

// Copies one tag of the current directory into a field that no longer depends on the handle.
// TIFFGetField takes untyped variable arguments, so the definition has to decide which pointers
// are passed: counted arrays first, then strings, fixed arrays and single values. A tag that is
// unknown, not carried or not readable gives none.
std::optional<ExifField> fieldOf(TIFF* tiff, uint32_t tag)
{
    const TIFFField* definition = TIFFFieldWithTag(tiff, tag);
    // An anonymous definition is one libtiff made up on meeting a tag it does not know.
    if (definition == nullptr || TIFFFieldIsAnonymous(definition)) {
        return std::nullopt;
    }
    const TIFFDataType type = TIFFFieldDataType(definition);
    if (!isCarried(tag, type)) {
        return std::nullopt;
    }
    const int size = std::max(1, TIFFFieldSetGetSize(definition));
    ExifField field;
    field.tag = tag;
    if (TIFFFieldPassCount(definition)) {
        void* data = nullptr;
        uint32_t count = 0;
        // The count is written through a pointer of 2 or 4 bytes, so the variable must have
        // exactly that width. The width is remembered because setExifField has to pass the count
        // back in the same way.
        field.wideCount = TIFFFieldSetGetCountSize(definition) == 4;
        if (field.wideCount) {
            if (!TIFFGetField(tiff, tag, &count, &data)) {
                return std::nullopt;
            }
        } else {
            uint16_t shortCount = 0;
            if (!TIFFGetField(tiff, tag, &shortCount, &data)) {
                return std::nullopt;
            }
            count = shortCount;
        }
        if (data == nullptr) {
            return std::nullopt;
        }
        field.kind = ExifField::Kind::countedArray;
        field.count = count;
        // Copied, because the memory belongs to libtiff and goes away with the directory. The size
        // is that of the value in memory: 3 values of 4 bytes give 12.
        field.bytes = QByteArray(static_cast<const char*>(data), static_cast<int>(count) * size);
        return field;
    }
    if (type == TIFF_ASCII) {
        const char* text = nullptr;
        if (!TIFFGetField(tiff, tag, &text) || text == nullptr) {
            return std::nullopt;
        }
        field.kind = ExifField::Kind::text;
        field.bytes = QByteArray(text);
        return field;
    }
    if (TIFFFieldReadCount(definition) > 1) {
        void* data = nullptr;
        if (!TIFFGetField(tiff, tag, &data) || data == nullptr) {
            return std::nullopt;
        }
        field.kind = ExifField::Kind::fixedArray;
        field.count = static_cast<uint32_t>(TIFFFieldReadCount(definition));
        field.bytes = QByteArray(static_cast<const char*>(data), static_cast<int>(field.count) * size);
        return field;
    }
    // Large and aligned enough for each single value read below; the type and the size then decide
    // how its bytes are understood.
    alignas(8) unsigned char value[8] = {};
    if (!TIFFGetField(tiff, tag, value)) {
        return std::nullopt;
    }
    switch (type) {
    case TIFF_RATIONAL:
    case TIFF_SRATIONAL:
    case TIFF_FLOAT:
    case TIFF_DOUBLE:
        field.kind = ExifField::Kind::real;
        // The definition decides whether libtiff hands out a double or a float, so the size is
        // tested and not the tag type.
        if (size == 8) {
            std::memcpy(&field.real, value, sizeof(double));
        } else {
            float single = 0;
            std::memcpy(&single, value, sizeof(float));
            field.real = single;
        }
        return field;
    case TIFF_SBYTE:
        field.kind = ExifField::Kind::integer;
        field.integer = *reinterpret_cast<int8_t*>(value);
        return field;
    case TIFF_SSHORT:
        field.kind = ExifField::Kind::integer;
        field.integer = *reinterpret_cast<int16_t*>(value);
        return field;
    case TIFF_SLONG:
        field.kind = ExifField::Kind::integer;
        field.integer = *reinterpret_cast<int32_t*>(value);
        return field;
    case TIFF_LONG8:
    case TIFF_SLONG8:
        // One kind serves signed and unsigned values: the 8 bytes are copied as they are and are
        // cast to unsigned when written.
        field.kind = ExifField::Kind::wideInteger;
        std::memcpy(&field.integer, value, sizeof(int64_t));
        return field;
    default:
        field.kind = ExifField::Kind::unsignedInteger;
        field.integer = size == 1 ? *value
            : size == 2           ? *reinterpret_cast<uint16_t*>(value)
                                  : *reinterpret_cast<uint32_t*>(value);
        return field;
    }
}

// Makes the EXIF directory at the offset current and collects its fields, leaving out those that
// fieldOf turns down. The handle stays on that directory, so a caller that goes on using it must
// switch back. Offset 0 means that there is none.
std::vector<ExifField> fieldsOfExifDirectory(TIFF* tiff, toff_t offset)
{
    std::vector<ExifField> fields;
    if (offset == 0 || !TIFFReadEXIFDirectory(tiff, offset)) {
        return fields;
    }
    const int count = TIFFGetTagListCount(tiff);
    for (int index = 0; index < count; ++index) {
        if (std::optional<ExifField> field = fieldOf(tiff, TIFFGetTagListEntry(tiff, index))) {
            fields.push_back(std::move(*field));
        }
    }
    return fields;
}

// A tag of the first directory of an EXIF block, read by hand: the tag library would refuse the
// directory for holding no image.
struct BlockReader {
    // A reference, so the reader must not outlive the block.
    const QByteArray& bytes;
    bool littleEndian;

    // Reads up to 4 bytes as a number in the block's byte order, or none when they reach outside
    // the block. The 64-bit offset keeps sums with 32-bit file values from wrapping. The bytes 2A
    // 00 in little-endian order and 00 2A in big-endian order both give 42.
    std::optional<uint32_t> at(qint64 offset, int size) const
    {
        if (offset < 0 || offset + size > bytes.size()) {
            return std::nullopt;
        }
        uint32_t value = 0;
        for (int index = 0; index < size; ++index) {
            const uint32_t byte = uint8_t(bytes[static_cast<int>(offset) + index]);
            value |= littleEndian ? byte << (8 * index) : byte << (8 * (size - 1 - index));
        }
        return value;
    }
};

}

// Collects the descriptive texts, the resolution and the EXIF fields of a block. A block without a
// valid header gives an empty description; a value that does not fit is passed over while the rest
// is kept.
SourceDescription describeExifBlock(const QByteArray& exif)
{
    SourceDescription description;
    if (exif.size() < 8 || (!exif.startsWith("II") && !exif.startsWith("MM"))) {
        return description;
    }
    const BlockReader reader { exif, exif.startsWith("II") };
    const std::optional<uint32_t> first = reader.at(4, 4);
    const std::optional<uint32_t> entries = first ? reader.at(*first, 2) : std::nullopt;
    if (reader.at(2, 2) != 42u || !entries) {
        return description;
    }
    uint32_t exifOffset = 0;
    for (uint32_t entry = 0; entry < *entries; ++entry) {
        // Entries of 12 bytes follow the 2-byte entry count: with the directory at 8, the first is
        // at 10 and the second at 22.
        const qint64 at = qint64(*first) + 2 + qint64(entry) * 12;
        const std::optional<uint32_t> tag = reader.at(at, 2);
        const std::optional<uint32_t> type = reader.at(at + 2, 2);
        const std::optional<uint32_t> count = reader.at(at + 4, 4);
        const std::optional<uint32_t> value = reader.at(at + 8, 4);
        // The table is cut short here; the entries read so far still count.
        if (!tag || !type || !count || !value) {
            break;
        }
        switch (*tag) {
        case TIFFTAG_MAKE:
        case TIFFTAG_MODEL:
        case TIFFTAG_SOFTWARE:
        case TIFFTAG_DATETIME:
        case TIFFTAG_ARTIST:
        case TIFFTAG_COPYRIGHT:
            if (*type == TIFF_ASCII && *count > 0 && *count < kLargestBlock) {
                // A value of up to 4 bytes is stored in the entry itself, a longer one at the
                // offset given there. "Ann" with its zero byte has count 4 and is read from the
                // entry.
                const qint64 start = *count <= 4 ? at + 8 : qint64(*value);
                if (start + *count <= exif.size()) {
                    QByteArray text = exif.mid(static_cast<int>(start), static_cast<int>(*count));
                    // The count includes the ending zero, which is cut off with whatever follows
                    // it; a text without one is taken whole.
                    text.truncate(text.indexOf('\0') < 0 ? text.size() : text.indexOf('\0'));
                    if (!text.isEmpty()) {
                        description.texts.emplace_back(*tag, text);
                    }
                }
            }
            break;
        case TIFFTAG_XRESOLUTION:
        case TIFFTAG_YRESOLUTION:
            if (*type == TIFF_RATIONAL) {
                const std::optional<uint32_t> numerator = reader.at(*value, 4);
                const std::optional<uint32_t> denominator = reader.at(qint64(*value) + 4, 4);
                // Two 4-byte numbers are divided, so 300 and 1 give 300. A zero in either leaves
                // the resolution unset.
                if (numerator && denominator && *denominator != 0 && *numerator != 0) {
                    (*tag == TIFFTAG_XRESOLUTION ? description.xResolution : description.yResolution)
                        = float(double(*numerator) / double(*denominator));
                }
            }
            break;
        case TIFFTAG_RESOLUTIONUNIT:
            // A 2-byte value fills the first half of the 4-byte slot. Read as one big-endian
            // number, unit 2 appears as 0x00020000 and has to be shifted down; in little-endian
            // order it is already in the low half.
            if (*type == TIFF_SHORT && *count == 1) {
                description.resolutionUnit
                    = static_cast<uint16_t>(reader.littleEndian ? *value & 0xffff : *value >> 16);
            }
            break;
        case TIFFTAG_EXIFIFD:
            // Noted here and followed after the loop, since libtiff reads that directory.
            exifOffset = *value;
            break;
        default:
            break;
        }
    }
    if (exifOffset == 0) {
        return description;
    }
    // libtiff keeps a pointer to this, so it has to live until TIFFClose.
    MemoryFile memory { &exif };
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, ignoreMessage, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreMessage, nullptr);
    // Only the header: the first directory holds no image.
    TIFF* tiff = TIFFClientOpenExt("exif", "rhm", &memory, readMemory, writeNothing, seekMemory, closeNothing,
        memorySize, nullptr, nullptr, options);
    TIFFOpenOptionsFree(options);
    if (tiff != nullptr) {
        // A directory set up with its defaults, which reading the EXIF directory builds on.
        TIFFCreateDirectory(tiff);
        description.exif = fieldsOfExifDirectory(tiff, exifOffset);
        TIFFClose(tiff);
    }
    return description;
}

// Returns the EXIF fields of an open TIFF's current directory. When it has followed the EXIF
// offset it leaves the handle at directory 0, whichever page was current before; without an EXIF
// directory the handle does not move.
std::vector<ExifField> exifFieldsOf(TIFF* tiff)
{
    toff_t offset = 0;
    if (!TIFFGetField(tiff, TIFFTAG_EXIFIFD, &offset) || offset == 0) {
        return {};
    }
    std::vector<ExifField> fields = fieldsOfExifDirectory(tiff, offset);
    TIFFSetDirectory(tiff, 0);
    return fields;
}

namespace {

// The counterpart of fieldOf. TIFFSetField also takes untyped arguments, so each cast must produce
// the type libtiff pulls out for that kind of tag; another width would make it read wrong values.
void setExifField(TIFF* out, const ExifField& field)
{
    switch (field.kind) {
    case ExifField::Kind::text:
        TIFFSetField(out, field.tag, field.bytes.constData());
        break;
    case ExifField::Kind::countedArray:
        if (field.wideCount) {
            TIFFSetField(out, field.tag, field.count, field.bytes.constData());
        } else {
            // A 16-bit count travels as int, as small integers do in variable arguments.
            TIFFSetField(out, field.tag, static_cast<int>(field.count), field.bytes.constData());
        }
        break;
    case ExifField::Kind::fixedArray:
        TIFFSetField(out, field.tag, field.bytes.constData());
        break;
    case ExifField::Kind::integer:
        TIFFSetField(out, field.tag, static_cast<int>(field.integer));
        break;
    case ExifField::Kind::unsignedInteger:
        TIFFSetField(out, field.tag, static_cast<uint32_t>(field.integer));
        break;
    case ExifField::Kind::wideInteger:
        TIFFSetField(out, field.tag, static_cast<uint64_t>(field.integer));
        break;
    case ExifField::Kind::real:
        // Passed as double for float tags too, because variable arguments turn a float into a
        // double.
        TIFFSetField(out, field.tag, field.real);
        break;
    }
}

}

// Drops the original and digitized times and the user comment and keeps the other fields in order.
// The list is taken by value, so the caller's own list stays complete.
std::vector<ExifField> forLaterPage(std::vector<ExifField> fields)
{
    constexpr uint32_t dateTimeOriginal = 36867;
    constexpr uint32_t dateTimeDigitized = 36868;
    constexpr uint32_t userComment = 37510;
    std::erase_if(fields, [](const ExifField& field) {
        return field.tag == dateTimeOriginal || field.tag == dateTimeDigitized || field.tag == userComment;
    });
    return fields;
}

// Writes the fields as an EXIF directory and returns its file offset, which the caller can store
// in a page's EXIF tag. It replaces the current directory of the handle, so tags set there but not
// yet written are lost. No fields means that nothing is touched.
std::optional<uint64_t> writeExifDirectory(TIFF* out, const std::vector<ExifField>& fields)
{
    if (fields.empty()) {
        return std::nullopt;
    }
    TIFFCreateEXIFDirectory(out);
    for (const ExifField& field : fields) {
        setExifField(out, field);
    }
    uint64_t offset = 0;
    const bool written = TIFFWriteCustomDirectory(out, &offset) != 0;
    // Discards the EXIF directory and starts a fresh one, also after a failed write, so that tags
    // set next go to a page and not into the EXIF data.
    TIFFFreeDirectory(out);
    TIFFCreateDirectory(out);
    // Offset 0 is the place of the file header and cannot be a directory, so it counts as a
    // failure.
    return written && offset != 0 ? std::optional<uint64_t>(offset) : std::nullopt;
}
