/*
 * Reads and writes small PNG files directly, with libdeflate for the zlib streams and checksums.
 * read walks the chunks, checks the header, collects the texts and notes where the compressed
 * pixels lie, but does not inflate them. readRows later inflates that stream in one go, undoes the
 * row filters in place and hands out each row; decode builds an image on top of it. encode goes
 * the other way: it filters the rows, compresses them and wraps the result in chunks. The
 * libdeflate objects are kept per thread and reused between calls.
 */
#include "Model/ThumbnailPng.h"

#include <QFile>

#include <libdeflate.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Matches the largest edge ThumbnailCache stores; an entry with a longer side would be written but
// refused by read, so the two limits belong together.
constexpr int largestSide = 1024;
constexpr size_t largestText = 64 * 1024;

uint32_t bigEndian32(const uchar* bytes)
{
    // Each byte is widened before the shift, because a plain uchar is promoted to int and a byte
    // of 0x80 or more shifted by 24 would not fit. The bytes 00 00 04 00 give 1024.
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

int channelsOfColourType(int colourType)
{
    switch (colourType) {
    case 0:
        return 1;
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        // Zero marks a colour type that is not supported, palette images among them; read refuses
        // the file on it.
        return 0;
    }
}

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

libdeflate_decompressor* decompressor()
{
    // A libdeflate decompressor must not be used by two threads at once, so each thread makes its
    // own on first use and frees it when it ends. It is null when the allocation failed, which
    // callers have to check.
    thread_local const std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> made(
        libdeflate_alloc_decompressor());
    return made.get();
}

// A zlib stream of at most `limit` bytes once inflated; nothing when damaged or longer.
std::optional<QByteArray> inflateText(const char* data, size_t size)
{
    QByteArray out(int(largestText), Qt::Uninitialized);
    size_t produced = 0;
    // The fixed buffer enforces the limit: libdeflate reports an error instead of writing past its
    // end, so a tiny chunk that inflates to a huge text is dropped.
    if (decompressor() == nullptr
        || libdeflate_zlib_decompress(decompressor(), data, size, out.data(), size_t(out.size()), &produced)
            != LIBDEFLATE_SUCCESS) {
        return std::nullopt;
    }
    out.truncate(int(produced));
    return out;
}

// tEXt: keyword NUL text (Latin-1). zTXt: keyword NUL method zlib-text. iTXt: keyword NUL flag
// method language NUL translated-keyword NUL text (UTF-8, zlib when flagged).
void readText(const QByteArray& type, const char* data, size_t size, QHash<QString, QString>& texts)
{
    const char* end = data + size;
    const char* keywordEnd = static_cast<const char*>(std::memchr(data, 0, size));
    // Without a NUL there is no end to the keyword, so the chunk is ignored; the rest of the file
    // is still read.
    if (keywordEnd == nullptr) {
        return;
    }
    const QString key = QString::fromLatin1(data, int(keywordEnd - data));
    const char* rest = keywordEnd + 1;
    if (type == "tEXt") {
        // insert replaces an earlier value, so the last chunk with a given keyword wins.
        texts.insert(key, QString::fromLatin1(rest, int(end - rest)));
    } else if (type == "zTXt") {
        // The byte after the keyword is the compression method, and 0 (deflate) is the only one
        // handled. The length test comes first, as the chunk may end right after the keyword.
        if (end - rest < 1 || *rest != 0) {
            return;
        }
        if (const std::optional<QByteArray> inflated = inflateText(rest + 1, size_t(end - rest - 1))) {
            texts.insert(key, QString::fromLatin1(*inflated));
        }
    } else if (type == "iTXt") {
        if (end - rest < 2) {
            return;
        }
        const bool compressed = rest[0] != 0;
        // Skips the flag and the method byte; the test above guarantees that both are there, so
        // the remaining length cannot be negative.
        const char* language = rest + 2;
        const char* languageEnd = static_cast<const char*>(std::memchr(language, 0, size_t(end - language)));
        if (languageEnd == nullptr) {
            return;
        }
        const char* translated = languageEnd + 1;
        const char* translatedEnd = static_cast<const char*>(std::memchr(translated, 0, size_t(end - translated)));
        if (translatedEnd == nullptr) {
            return;
        }
        const char* value = translatedEnd + 1;
        if (!compressed) {
            texts.insert(key, QString::fromUtf8(value, int(end - value)));
        } else if (const std::optional<QByteArray> inflated = inflateText(value, size_t(end - value))) {
            texts.insert(key, QString::fromUtf8(*inflated));
        }
    }
}

int paeth(int left, int up, int upLeft)
{
    // Distances of left + up - upLeft to each of the three, without forming it.
    const int toLeft = std::abs(up - upLeft);
    // Ties go to left, then up, then upLeft, an order the encoder of the file relied on too. With
    // left 10, up 20 and upLeft 12 the distances are 8, 2 and 6, so up is chosen.
    const int toUp = std::abs(left - upLeft);
    const int toUpLeft = std::abs(left + up - 2 * upLeft);
    const int nearer = toUp <= toUpLeft ? up : upLeft;
    return toLeft <= toUp && toLeft <= toUpLeft ? left : nearer;
}

// Undoes a row's filter in place; `previous` is the row above, already unfiltered (zeros at the top).
bool unfilter(int filter, uchar* row, const uchar* previous, size_t length, size_t pixelBytes)
{
    // Sums are cut to a byte, which is the modulo 256 arithmetic the filters are defined with. The
    // loops must run forwards, since the left neighbour is read from the same row and has to be
    // unfiltered already.
    switch (filter) {
    case 0:
        return true;
    case 1:
        // The first pixel has no left neighbour, which counts as zero, so its bytes stay as they
        // are.
        for (size_t i = pixelBytes; i < length; ++i) {
            row[i] = uchar(row[i] + row[i - pixelBytes]);
        }
        return true;
    case 2:
        for (size_t i = 0; i < length; ++i) {
            row[i] = uchar(row[i] + previous[i]);
        }
        return true;
    case 3:
        for (size_t i = 0; i < length; ++i) {
            const int left = i >= pixelBytes ? row[i - pixelBytes] : 0;
            // The sum is formed as an int, so 255 + 255 halves to 255 instead of wrapping before
            // the shift.
            row[i] = uchar(row[i] + ((left + previous[i]) >> 1));
        }
        return true;
    case 4:
        for (size_t i = 0; i < length; ++i) {
            const int left = i >= pixelBytes ? row[i - pixelBytes] : 0;
            const int upLeft = i >= pixelBytes ? previous[i - pixelBytes] : 0;
            row[i] = uchar(row[i] + paeth(left, previous[i], upLeft));
        }
        return true;
    default:
        return false;
    }
}

void appendBigEndian32(QByteArray& out, uint32_t value)
{
    const char bytes[4] = { char(value >> 24), char(value >> 16), char(value >> 8), char(value) };
    out.append(bytes, 4);
}

void appendChunk(QByteArray& out, const char* type, const QByteArray& data)
{
    appendBigEndian32(out, uint32_t(data.size()));
    const int typeAt = out.size();
    out.append(type, 4);
    out.append(data);
    // The checksum covers the type and the data but not the length, so it starts at typeAt. An
    // empty chunk such as IEND thus takes 12 bytes: length, type and checksum.
    const uint32_t crc = libdeflate_crc32(0, out.constData() + typeAt, size_t(data.size()) + 4);
    appendBigEndian32(out, crc);
}

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// Fast and still compact: level 2 of libdeflate compresses better than zlib's level 1.
libdeflate_compressor* compressor()
{
    thread_local const std::unique_ptr<libdeflate_compressor, CompressorDeleter> made(libdeflate_alloc_compressor(2));
    return made.get();
}

}

QByteArray ThumbnailPng::encode(const QImage& image, const QHash<QString, QString>& texts)
{
    if (image.isNull() || compressor() == nullptr) {
        return {};
    }
    const bool alpha = image.hasAlphaChannel();
    // Neither format is premultiplied, as PNG stores colours independent of alpha.
    const QImage source = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const size_t channels = alpha ? 4 : 3;
    const size_t width = size_t(source.width());
    const size_t rowBytes = width * channels;

    // Every row filtered by the row above ("Up"): nearly as compact as Paeth for photographs and
    // much quicker to undo, which every later visit does.
    std::vector<uchar> filtered(size_t(source.height()) * (rowBytes + 1));
    // Stands for the row above the first one; readRows starts from the same zeros.
    std::vector<uchar> previous(rowBytes, 0);
    std::vector<uchar> current(rowBytes);
    for (int y = 0; y < source.height(); ++y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (size_t x = 0; x < width; ++x) {
            uchar* out = current.data() + x * channels;
            out[0] = uchar(qRed(pixels[x]));
            out[1] = uchar(qGreen(pixels[x]));
            out[2] = uchar(qBlue(pixels[x]));
            if (alpha) {
                out[3] = uchar(qAlpha(pixels[x]));
            }
        }
        uchar* row = filtered.data() + size_t(y) * (rowBytes + 1);
        // The filter type precedes the row's samples, so each row takes rowBytes + 1 bytes; 2 is
        // the "Up" filter that unfilter undoes.
        row[0] = 2;
        for (size_t i = 0; i < rowBytes; ++i) {
            // The difference wraps modulo 256: 10 below 20 is stored as 246, and unfilter gets 246
            // + 20 = 266, cut back to 10.
            row[i + 1] = uchar(current[i] - previous[i]);
        }
        // The row just built becomes the one above; the old buffer is reused and fully overwritten
        // by the next row.
        std::swap(previous, current);
    }
    QByteArray compressed(int(libdeflate_zlib_compress_bound(compressor(), filtered.size())), Qt::Uninitialized);
    const size_t compressedSize = libdeflate_zlib_compress(
        compressor(), filtered.data(), filtered.size(), compressed.data(), size_t(compressed.size()));
    // The buffer has the size of libdeflate's worst case, so zero is not expected, but it would
    // mean that nothing usable was written. The empty result makes ThumbnailCache::store give up.
    if (compressedSize == 0) {
        return {};
    }
    compressed.truncate(int(compressedSize));

    QByteArray png("\x89PNG\r\n\x1A\n", 8);
    QByteArray header;
    appendBigEndian32(header, uint32_t(source.width()));
    appendBigEndian32(header, uint32_t(source.height()));
    // Bit depth 8, colour type 6 (RGBA) or 2 (RGB), then compression, filter method and
    // interlacing, all 0. With the two sizes this makes the 13 bytes read insists on.
    header.append(char(8)).append(char(alpha ? 6 : 2)).append(char(0)).append(char(0)).append(char(0));
    appendChunk(png, "IHDR", header);
    for (auto text = texts.cbegin(); text != texts.cend(); ++text) {
        // PNG limits keywords to 79 bytes.
        const QByteArray key = text.key().toLatin1().left(79);
        const QByteArray latin1 = text.value().toLatin1();
        // Characters outside Latin-1 are lost in the conversion, so the round trip shows whether
        // tEXt can hold the value: "é" survives it, while "€" does not and goes into iTXt as
        // UTF-8.
        if (QString::fromLatin1(latin1) == text.value()) {
            appendChunk(png, "tEXt", key + '\0' + latin1);
        } else {
            // The five zeros are the keyword's end, the compression flag (none), the method, and
            // the ends of an empty language and an empty translated keyword.
            appendChunk(png, "iTXt", key + QByteArray("\0\0\0\0\0", 5) + text.value().toUtf8());
        }
    }
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", {});
    return png;
}

std::optional<ThumbnailPng> ThumbnailPng::read(const QString& path)
{
    QFile file(path);
    // The size is checked before reading, so a huge file under an entry's name is not loaded into
    // memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > qint64(64) * 1024 * 1024) {
        return std::nullopt;
    }
    const QByteArray contents = file.readAll();
    static const QByteArray signature("\x89PNG\r\n\x1A\n", 8);
    if (!contents.startsWith(signature)) {
        return std::nullopt;
    }
    ThumbnailPng png;
    const auto* bytes = reinterpret_cast<const uchar*>(contents.constData());
    const size_t total = size_t(contents.size());
    size_t at = size_t(signature.size());
    bool header = false;
    // Where each IDAT chunk's data lies in the file, and how long it is.
    std::vector<std::pair<size_t, size_t>> pixelChunks;
    // A chunk takes at least 12 bytes: length, type and checksum. `at` never passes `total`, so
    // the unsigned subtraction cannot wrap. Fewer bytes left over simply end the loop, with or
    // without an IEND chunk.
    while (total - at >= 12) {
        const size_t length = bigEndian32(bytes + at);
        const QByteArray type(contents.constData() + at + 4, 4);
        const size_t dataAt = at + 8;
        // Compared by subtraction, so a huge length from the file cannot overflow a sum. The 4
        // leaves room for the checksum, and the loop condition ensures that the right side is not
        // negative.
        if (length > total - dataAt - 4) {
            return std::nullopt;
        }
        const char* data = contents.constData() + dataAt;
        if (type == "IHDR") {
            if (length != 13) {
                return std::nullopt;
            }
            const uint32_t width = bigEndian32(bytes + dataAt);
            const uint32_t height = bigEndian32(bytes + dataAt + 4);
            const int bitDepth = bytes[dataAt + 8];
            png.colourType_ = bytes[dataAt + 9];
            const bool plain = bytes[dataAt + 10] == 0 && bytes[dataAt + 11] == 0 && bytes[dataAt + 12] == 0;
            // The sides are compared while still unsigned, before the conversion to int. These
            // limits also bound what readRows allocates: at most 1024 × (4 × 1024 + 1) = 4,195,328
            // bytes.
            if (width == 0 || height == 0 || width > largestSide || height > largestSide || bitDepth != 8
                || channelsOfColourType(png.colourType_) == 0 || !plain) {
                return std::nullopt;
            }
            png.size_ = QSize(int(width), int(height));
            header = true;
        } else if (!header) {
            // The header has to be the first chunk; later ones are not looked at without it.
            return std::nullopt;
        } else if (type == "IDAT") {
            pixelChunks.emplace_back(dataAt, length);
        } else if (type == "tEXt" || type == "zTXt" || type == "iTXt") {
            readText(type, data, length, png.texts_);
        } else if (type == "IEND") {
            break;
        }
        // Steps over the data and checksum: the header chunk at 8 has its data at 16, so the next
        // chunk is at 16 + 13 + 4 = 33. Unknown chunk types are passed over the same way.
        at = dataAt + length + 4;
    }
    if (pixelChunks.size() == 1) {
        // The byte array is implicitly shared, so this adds a reference to the file's contents,
        // and the offset is relative to the start of the file.
        png.pixels_ = contents;
        png.pixelsAt_ = pixelChunks.front().first;
        png.pixelBytes_ = pixelChunks.front().second;
    } else {
        for (const auto& [chunkAt, chunkLength] : pixelChunks) {
            // The chunks are pieces of a single zlib stream and can only be inflated once joined,
            // in file order. pixelsAt_ stays 0 here.
            png.pixels_.append(contents.constData() + chunkAt, int(chunkLength));
        }
        png.pixelBytes_ = size_t(png.pixels_.size());
    }
    // Also refuses a file without pixel data, for which the loop above joined nothing.
    if (!header || png.pixelBytes_ == 0) {
        return std::nullopt;
    }
    return png;
}

int ThumbnailPng::channels() const
{
    return channelsOfColourType(colourType_);
}

bool ThumbnailPng::readRows(const std::function<void(int y, const uchar* samples)>& row) const
{
    const size_t channels = size_t(channelsOfColourType(colourType_));
    const size_t width = size_t(size_.width());
    const size_t height = size_t(size_.height());
    const size_t rowBytes = width * channels;
    // Each row is preceded by its filter byte.
    const size_t rawSize = height * (rowBytes + 1);
    const std::unique_ptr<uchar[]> raw(new uchar[rawSize]);
    size_t produced = 0;
    if (channels == 0 || decompressor() == nullptr
        || libdeflate_zlib_decompress(
               decompressor(), pixels_.constData() + pixelsAt_, pixelBytes_, raw.get(), rawSize, &produced)
            != LIBDEFLATE_SUCCESS
        || produced != rawSize) {
        return false;
    }
    const std::vector<uchar> zeros(rowBytes, 0);
    const uchar* previous = zeros.data();
    for (size_t y = 0; y < height; ++y) {
        uchar* samples = raw.get() + y * (rowBytes + 1) + 1;
        // samples[-1] is the row's filter byte. Rows before an unknown filter have already been
        // handed out, so a caller must discard its result when this returns false.
        if (!unfilter(samples[-1], samples, previous, rowBytes, channels)) {
            return false;
        }
        row(int(y), samples);
        // The next row is unfiltered against this one in the same buffer, which is why the
        // callback gets it as const. The buffer is freed on return, so a callback must copy what
        // it wants to keep.
        previous = samples;
    }
    return true;
}

QImage ThumbnailPng::decode() const
{
    const bool alpha = colourType_ == 4 || colourType_ == 6;
    QImage image(size_, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        return {};
    }
    const int width = size_.width();
    const bool read = readRows([&](int y, const uchar* row) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        switch (colourType_) {
        case 0:
            for (int x = 0; x < width; ++x) {
                // Grey has one sample per pixel, which is repeated for red, green and blue.
                out[x] = qRgb(row[x], row[x], row[x]);
            }
            break;
        case 2:
            for (int x = 0; x < width; ++x) {
                out[x] = qRgb(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
            }
            break;
        case 4:
            for (int x = 0; x < width; ++x) {
                // Two samples per pixel: grey, then alpha.
                out[x] = qRgba(row[2 * x], row[2 * x], row[2 * x], row[2 * x + 1]);
            }
            break;
        // Colour type 6, the only one left, as read admits no others.
        default:
            for (int x = 0; x < width; ++x) {
                out[x] = qRgba(row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]);
            }
            break;
        }
    });
    // On damaged data the image may be partly filled, so it is dropped; ThumbnailCache::find takes
    // the null image as a sign to try the next size.
    return read ? image : QImage();
}
