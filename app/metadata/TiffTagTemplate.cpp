/*
 * Moves descriptive tags between a TIFF's first page and a one-pixel template, working on the raw
 * directory bytes. make() copies the tags into the template; after they have been edited there,
 * carry() joins them with the page's own pixel layout tags. The joined directory goes to the end
 * of the file and the header is pointed at it, so pixel data is neither moved nor rewritten.
 * Values travel as undecoded bytes, which is why both files must share one byte order. RawTiff
 * does the reading and writing for both directions.
 */
#include "metadata/TiffTagTemplate.h"

#include "metadata/FileManager.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint16_t kExifDirectoryTag = 34665;
constexpr uint16_t kGpsDirectoryTag = 34853;
constexpr uint16_t kInteroperabilityDirectoryTag = 40965;
constexpr uint16_t kLongType = 4;
constexpr uint16_t kDirectoryType = 13;
// Limits the table read for one directory to 4096 * 12 + 4 = 49156 bytes, whatever the file
// claims.
constexpr int kMostEntries = 4096;
// 64 MiB for one value; a larger one makes readDirectory refuse the directory, which also keeps
// sizes within an int.
constexpr uint64_t kLargestValue = 64u << 20;
// The first directory is depth 0. The limit also ends the recursion when a directory points back
// to itself.
constexpr int kDeepestDirectory = 3;

// The tags that lay out a page's pixels; they stay the page's own.
bool laysOutPixels(uint16_t tag)
{
    // The list splits the tags between the two sides: descriptiveEntries drops these from the
    // template and carry() takes exactly these from the page. A layout tag missing here would be
    // taken from the template instead of the page.
    switch (tag) {
    case 254: // NewSubfileType
    case 255: // SubfileType
    case 256: // ImageWidth
    case 257: // ImageLength
    case 258: // BitsPerSample
    case 259: // Compression
    case 262: // PhotometricInterpretation
    case 266: // FillOrder
    case 273: // StripOffsets
    case 277: // SamplesPerPixel
    case 278: // RowsPerStrip
    case 279: // StripByteCounts
    case 280: // MinSampleValue
    case 281: // MaxSampleValue
    case 284: // PlanarConfiguration
    case 292: // T4Options
    case 293: // T6Options
    case 297: // PageNumber
    case 317: // Predictor
    case 320: // ColorMap
    case 322: // TileWidth
    case 323: // TileLength
    case 324: // TileOffsets
    case 325: // TileByteCounts
    case 330: // SubIFDs
    case 338: // ExtraSamples
    case 339: // SampleFormat
    case 340: // SMinSampleValue
    case 341: // SMaxSampleValue
    case 347: // JPEGTables
    case 529: // YCbCrCoefficients
    case 530: // YCbCrSubSampling
    case 531: // YCbCrPositioning
    case 532: // ReferenceBlackWhite
        return true;
    default:
        return tag >= 512 && tag <= 521; // the old JPEG coding
    }
}

// Bytes per element of a TIFF field type. An unknown type gives 0, which readDirectory takes as a
// reason to refuse the whole directory rather than copy an entry of unknown length.
int typeSize(uint16_t type)
{
    switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
        return 1;
    case 3:
    case 8:
        return 2;
    case 4:
    case 9:
    case 11:
    case 13:
        return 4;
    case 5:
    case 10:
    case 12:
        return 8;
    default:
        return 0;
    }
}

// These values are offsets into their own file. Copied as plain numbers they would point at
// unrelated bytes, so the directory behind them is read and written anew.
bool pointsToDirectory(uint16_t tag)
{
    return tag == kExifDirectoryTag || tag == kGpsDirectoryTag || tag == kInteroperabilityDirectoryTag;
}

struct Directory;

// `count` is in elements of `type`, not bytes: three shorts have count 3 and 6 bytes of value.
struct Entry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    // The value's bytes in the file's byte order; for a directory pointer, the directory instead.
    QByteArray value;
    // When set, appendDirectory writes this directory and passes over `value`, which still holds
    // the old offset. Copies of an entry share it, so it is const.
    std::shared_ptr<const Directory> directory;
};

struct Directory {
    std::vector<Entry> entries;
    // File offset of the following page's directory, 0 after the last.
    uint32_t next = 0;
};

// Owns the descriptor and closes it; a negative one from a failed open is accepted, so callers
// test fd(). readHeader() sets the byte order that the directory readers and the put functions
// rely on and so has to come first. writeAll() does not depend on it.
class RawTiff {
public:
    explicit RawTiff(int fd)
        : fd_(fd)
    {
    }
    ~RawTiff()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    RawTiff(const RawTiff&) = delete;
    RawTiff& operator=(const RawTiff&) = delete;

    int fd() const { return fd_; }
    bool little() const { return little_; }
    const QByteArray& header() const { return header_; }

    // The byte order and the first directory's offset of a classic TIFF.
    std::optional<uint32_t> readHeader()
    {
        if (!read(0, 8, header_)) {
            return std::nullopt;
        }
        // BigTIFF has '+' in place of '*' and is refused here, since its directories use wider
        // fields than the ones read below.
        if (header_.startsWith(QByteArray("II*\0", 4))) {
            little_ = true;
        } else if (header_.startsWith(QByteArray("MM\0*", 4))) {
            little_ = false;
        } else {
            return std::nullopt;
        }
        return u32(header_.constData() + 4);
    }

    // Gives the complete directory or nothing: a single unreadable entry fails the call, so that
    // no tag is lost silently on the way to the other file.
    std::optional<Directory> readDirectory(uint32_t offset, bool withSubdirectories, int depth = 0)
    {
        QByteArray count;
        // Offsets below 8 lie inside the header; this also covers 0, which stands for no
        // directory.
        if (depth > kDeepestDirectory || offset < 8 || !read(offset, 2, count)) {
            return std::nullopt;
        }
        const int entryCount = u16(count.constData());
        QByteArray table;
        // Each entry takes 12 bytes and the next directory's offset 4. With 10 entries, 124 bytes
        // are read and that offset starts at byte 120.
        if (entryCount > kMostEntries || !read(uint64_t(offset) + 2, size_t(entryCount) * 12 + 4, table)) {
            return std::nullopt;
        }
        Directory directory;
        directory.next = u32(table.constData() + entryCount * 12);
        for (int index = 0; index < entryCount; ++index) {
            const char* field = table.constData() + index * 12;
            Entry entry;
            entry.tag = u16(field);
            entry.type = u16(field + 2);
            entry.count = u32(field + 4);
            // Widened before multiplying, as a 32-bit count times 8 can exceed 32 bits. The result
            // is 0 for an unknown type and for an empty value.
            const uint64_t size = uint64_t(typeSize(entry.type)) * entry.count;
            if (size == 0 || size > kLargestValue) {
                return std::nullopt;
            }
            // A value of up to four bytes sits in the entry itself, from its first byte on; for a
            // longer one the same four bytes hold its offset.
            if (size <= 4) {
                entry.value = QByteArray(field + 8, int(size));
            } else if (!read(u32(field + 8), size_t(size), entry.value)) {
                return std::nullopt;
            }
            if (withSubdirectories && pointsToDirectory(entry.tag)) {
                if ((entry.type != kLongType && entry.type != kDirectoryType) || entry.count != 1) {
                    return std::nullopt;
                }
                std::optional<Directory> inner = readDirectory(u32(field + 8), true, depth + 1);
                if (!inner) {
                    return std::nullopt;
                }
                // An offset from this file would mean nothing where the inner directory is
                // written.
                inner->next = 0;
                entry.directory = std::make_shared<const Directory>(std::move(*inner));
            }
            directory.entries.push_back(std::move(entry));
        }
        return directory;
    }

    // Appends the directory, as it goes at file position `base` + the bytes before it, and the
    // values and directories it points to; gives the directory's file position.
    uint32_t appendDirectory(const Directory& directory, QByteArray& out, uint32_t base) const
    {
        alignToWord(out, base);
        const int at = int(out.size());
        const int entryCount = int(directory.entries.size());
        // The whole table is reserved as zeros so that values can follow it, and short values stay
        // zero-padded. Appending may move the buffer, so fields are addressed by index rather than
        // by pointer.
        out.append(QByteArray(2 + entryCount * 12 + 4, '\0'));
        put16(out, at, uint16_t(entryCount));
        put32(out, at + 2 + entryCount * 12, directory.next);
        for (int index = 0; index < entryCount; ++index) {
            const Entry& entry = directory.entries[size_t(index)];
            const int field = at + 2 + index * 12;
            put16(out, field, entry.tag);
            put16(out, field + 2, entry.type);
            put32(out, field + 4, entry.count);
            // Left to the second loop, since the pointer is known only once the inner directory
            // has been placed.
            if (entry.directory) {
                continue;
            }
            if (entry.value.size() <= 4) {
                std::memcpy(out.data() + field + 8, entry.value.constData(), size_t(entry.value.size()));
            } else {
                // TIFF wants offsets even, so this may leave one unused zero byte before the
                // value.
                alignToWord(out, base);
                put32(out, field + 8, base + uint32_t(out.size()));
                out.append(entry.value);
            }
        }
        for (int index = 0; index < entryCount; ++index) {
            const Entry& entry = directory.entries[size_t(index)];
            if (entry.directory) {
                const uint32_t position = appendDirectory(*entry.directory, out, base);
                put32(out, at + 2 + index * 12 + 8, position);
            }
        }
        return base + uint32_t(at);
    }

    Entry shortEntry(uint16_t tag, uint16_t value) const
    {
        QByteArray bytes(2, '\0');
        put16(bytes, 0, value);
        return { tag, 3, 1, bytes, nullptr };
    }

    Entry longEntry(uint16_t tag, uint32_t value) const
    {
        QByteArray bytes(4, '\0');
        put32(bytes, 0, value);
        return { tag, kLongType, 1, bytes, nullptr };
    }

    void put16(QByteArray& bytes, int at, uint16_t value) const
    {
        bytes[at] = char(little_ ? value & 0xff : value >> 8);
        bytes[at + 1] = char(little_ ? value >> 8 : value & 0xff);
    }

    // Overwrites four bytes that must already exist. The value 10 becomes 0A 00 00 00 in little
    // and 00 00 00 0A in big byte order.
    void put32(QByteArray& bytes, int at, uint32_t value) const
    {
        for (int index = 0; index < 4; ++index) {
            const int shift = little_ ? 8 * index : 8 * (3 - index);
            bytes[at + index] = char((value >> shift) & 0xff);
        }
    }

    // pwrite may store only part of the bytes or be interrupted by a signal, so the loop goes on
    // from what is done. On an error errno is left for the caller's message.
    bool writeAll(uint64_t offset, const QByteArray& bytes) const
    {
        for (qint64 done = 0; done < bytes.size();) {
            const ssize_t written
                = ::pwrite(fd_, bytes.constData() + done, size_t(bytes.size() - done), off_t(offset + done));
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return false;
            }
            done += written;
        }
        return true;
    }

private:
    static void alignToWord(QByteArray& out, uint32_t base)
    {
        // The file position counts, not the index: with base 1001 and an empty buffer, one zero is
        // added and the next item lands at 1002.
        if ((base + uint32_t(out.size())) % 2 != 0) {
            out.append('\0');
        }
    }

    bool read(uint64_t offset, size_t size, QByteArray& out) const
    {
        out.resize(int(size));
        for (size_t done = 0; done < size;) {
            const ssize_t got = ::pread(fd_, out.data() + done, size - done, off_t(offset + done));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            // 0 means the end of the file, so an offset or length reaching past it counts as a
            // failure.
            if (got <= 0) {
                return false;
            }
            done += size_t(got);
        }
        return true;
    }

    uint16_t u16(const char* bytes) const
    {
        // Plain char may be signed; without this cast a byte such as 0xE1 would set the higher
        // bits as well.
        const auto* b = reinterpret_cast<const unsigned char*>(bytes);
        return little_ ? uint16_t(b[0] | b[1] << 8) : uint16_t(b[0] << 8 | b[1]);
    }

    uint32_t u32(const char* bytes) const
    {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes);
        return little_ ? uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24
                       : uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
    }

    int fd_ = -1;
    bool little_ = true;
    QByteArray header_;
};

bool failed(QString* error, const QString& message)
{
    if (error != nullptr) {
        *error = message;
    }
    return false;
}

std::vector<Entry> descriptiveEntries(const Directory& directory)
{
    std::vector<Entry> entries;
    std::copy_if(directory.entries.begin(), directory.entries.end(), std::back_inserter(entries),
        [](const Entry& entry) { return !laysOutPixels(entry.tag); });
    return entries;
}

// TIFF requires ascending tags, and the callers append in groups. Inner directories are not
// sorted; they keep the order in which they were read.
void sortByTag(std::vector<Entry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
}

// Gives -1 on failure. No O_CREAT is passed, so both the template and the TIFF have to exist
// already.
int openFile(const QString& path, int flags)
{
    return ::open(FileManager::nativePath(path).constData(), flags | O_CLOEXEC);
}

}

namespace TiffTagTemplate {

bool make(const QString& tiffPath, const QString& templatePath, QString* error)
{
    RawTiff tiff(openFile(tiffPath, O_RDONLY));
    const std::optional<uint32_t> first = tiff.fd() >= 0 ? tiff.readHeader() : std::nullopt;
    const std::optional<Directory> page = first ? tiff.readDirectory(*first, true) : std::nullopt;
    if (!page) {
        return failed(error, QStringLiteral("cannot read the first page's tags of ") + tiffPath);
    }
    // One grey pixel, right behind the header.
    constexpr uint32_t pixelOffset = 8;
    Directory stand;
    stand.entries = descriptiveEntries(*page);
    // descriptiveEntries has removed these tags, so adding them makes no duplicates. They describe
    // a 1 x 1 image of 8 bits, uncompressed, in one strip of one byte.
    stand.entries.push_back(tiff.shortEntry(256, 1));
    stand.entries.push_back(tiff.shortEntry(257, 1));
    stand.entries.push_back(tiff.shortEntry(258, 8));
    stand.entries.push_back(tiff.shortEntry(259, 1));
    stand.entries.push_back(tiff.shortEntry(262, 1));
    stand.entries.push_back(tiff.longEntry(273, pixelOffset));
    stand.entries.push_back(tiff.shortEntry(277, 1));
    stand.entries.push_back(tiff.shortEntry(278, 1));
    stand.entries.push_back(tiff.longEntry(279, 1));
    sortByTag(stand.entries);
    // Starting from the source's header gives the template the same byte order, which the copied
    // values need.
    QByteArray bytes = tiff.header();
    bytes.append('\x80');
    // The directory is appended before put32 runs. Header and pixel take 9 bytes, one zero pads
    // them to 10, and 10 replaces the first directory offset at byte 4.
    tiff.put32(bytes, 4, tiff.appendDirectory(stand, bytes, 0));

    RawTiff out(openFile(templatePath, O_WRONLY | O_TRUNC));
    if (out.fd() < 0 || !out.writeAll(0, bytes)) {
        return failed(error,
            QStringLiteral("cannot write ") + templatePath + QLatin1String(": ")
                + QString::fromLocal8Bit(std::strerror(errno)));
    }
    return true;
}

bool carry(const QString& templatePath, const QString& tiffPath, QString* error)
{
    RawTiff stand(openFile(templatePath, O_RDONLY));
    const std::optional<uint32_t> standFirst = stand.fd() >= 0 ? stand.readHeader() : std::nullopt;
    const std::optional<Directory> tagged = standFirst ? stand.readDirectory(*standFirst, true) : std::nullopt;
    if (!tagged) {
        return failed(error, QStringLiteral("cannot read the tags written into ") + templatePath);
    }
    RawTiff tiff(openFile(tiffPath, O_RDWR));
    const std::optional<uint32_t> first = tiff.fd() >= 0 ? tiff.readHeader() : std::nullopt;
    // Inner directories are not followed here: the page's old pointers are dropped in favour of
    // the template's, and only its layout entries are used.
    const std::optional<Directory> page = first ? tiff.readDirectory(*first, false) : std::nullopt;
    if (!page || tiff.little() != stand.little()) {
        return failed(error, QStringLiteral("cannot read the first page of ") + tiffPath);
    }
    Directory carried;
    // Keeps the later pages linked behind the replaced first directory.
    carried.next = page->next;
    // Since the descriptive tags come from the template alone, one that was deleted there
    // disappears from the page too.
    carried.entries = descriptiveEntries(*tagged);
    std::copy_if(page->entries.begin(), page->entries.end(), std::back_inserter(carried.entries),
        [](const Entry& entry) { return laysOutPixels(entry.tag); });
    sortByTag(carried.entries);

    struct stat status { };
    if (::fstat(tiff.fd(), &status) != 0) {
        return failed(error, QStringLiteral("cannot read ") + tiffPath);
    }
    const uint64_t end = uint64_t(status.st_size);
    QByteArray bytes;
    const uint32_t position = tiff.appendDirectory(carried, bytes, uint32_t(end));
    // Classic offsets have 32 bits. The sum is tested in 64 bits before anything is written, so a
    // position that wrapped above does not reach the file: 4294967000 + 400 is over the limit of
    // 4294967295.
    if (end + uint64_t(bytes.size()) > UINT32_MAX) {
        return failed(error, QStringLiteral("the tags do not fit into ") + tiffPath);
    }
    QByteArray pointer(4, '\0');
    tiff.put32(pointer, 0, position);
    // The header is changed last, and only if the directory was written in full. If the first
    // write fails, it still points to the old directory, which stays in the file untouched.
    if (!tiff.writeAll(end, bytes) || !tiff.writeAll(4, pointer)) {
        return failed(error,
            QStringLiteral("cannot write the tags into ") + tiffPath + QLatin1String(": ")
                + QString::fromLocal8Bit(std::strerror(errno)));
    }
    return true;
}

}
