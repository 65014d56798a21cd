/*
 * Tells why a file can't serve as a scan from its signature and header, without decoding pixels.
 * scanFileProblem opens the path, turns away what isn't a regular file, and picks one check per
 * format by the first 64 bytes. The TIFF and JPEG checks open the path again through their
 * libraries, the PNG check works on the bytes already read, and other formats go to Qt on the open
 * descriptor. A check ends at the first problem it finds, so the order of its tests decides which
 * one is reported.
 */
#include "Model/ScanFileCheck.h"

#include <QFile>
#include <QImageReader>

#include <tiffio.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <jpeglib.h>

namespace {

using Kind = ScanFileProblem::Kind;

// Owns the descriptor opened in scanFileProblem, so that the early returns there close it; -1
// stands for none.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Reads up to `size` bytes from the start; fewer when the file is shorter.
QByteArray startOf(int fd, qint64 size)
{
    QByteArray bytes(static_cast<int>(size), '\0');
    qint64 held = 0;
    // pread may give less than asked, so the loop goes on until the buffer is full, the file ends
    // or an error comes. It leaves the descriptor's own offset at the start, where
    // otherImageProblem begins.
    while (held < size) {
        const ssize_t got = ::pread(fd, bytes.data() + held, static_cast<size_t>(size - held), held);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        held += got;
    }
    bytes.truncate(static_cast<int>(held));
    return bytes;
}

bool isTiff(const QByteArray& start)
{
    // The lengths are spelled out because these marks contain a zero byte, where a plain C string
    // would end. II is little-endian and MM big-endian; * (42) marks classic TIFF and + (43)
    // BigTIFF.
    const QByteArray four = start.left(4);
    return four == QByteArray("II*\0", 4) || four == QByteArray("MM\0*", 4) || four == QByteArray("II+\0", 4)
        || four == QByteArray("MM\0+", 4);
}

bool isJpeg(const QByteArray& start)
{
    return start.startsWith("\xFF\xD8\xFF");
}

bool isPng(const QByteArray& start)
{
    return start.startsWith("\x89PNG\r\n\x1A\n");
}

std::optional<ScanFileProblem> sizeProblem(int64_t width, int64_t height, int64_t pixelLimit)
{
    // A size that isn't positive passes, such as the -1 x -1 Qt gives when it can't tell. With a
    // limit of 400,000,000, 20,000 x 20,000 passes and 20,001 x 20,000 doesn't.
    if (width > 0 && height > 0 && width * height > pixelLimit) {
        return ScanFileProblem { Kind::tooManyPixels, width, height, 1 };
    }
    return std::nullopt;
}

int silentTiffMessage(TIFF*, void*, const char*, const char*, va_list)
{
    // Nonzero tells libtiff the message is dealt with, so its global handler isn't called.
    return 1;
}

std::optional<ScanFileProblem> tiffProblem(const QByteArray& nativePath, int64_t pixelLimit)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, silentTiffMessage, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, silentTiffMessage, nullptr);
    // The m turns off memory mapping: reading a mapped file that is cut short meanwhile would
    // raise SIGBUS.
    TIFF* tiff = TIFFOpenExt(nativePath.constData(), "rm", options);
    TIFFOpenOptionsFree(options);
    if (tiff == nullptr) {
        return ScanFileProblem { Kind::notAnImage };
    }
    const std::unique_ptr<TIFF, void (*)(TIFF*)> closer(tiff, TIFFClose);
    // A raw camera file keeps its previews beside the picture; the raw developer picks the picture.
    const uint8_t* dngVersion = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_DNGVERSION, &dngVersion) != 0) {
        return std::nullopt;
    }
    uint32_t width = 0;
    uint32_t height = 0;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height)) {
        return ScanFileProblem { Kind::notAnImage };
    }
    const int pages = static_cast<int>(TIFFNumberOfDirectories(tiff));
    // Tested before the size, so a huge file of several pages is reported for its pages, with the
    // first page's size.
    if (pages > 1) {
        return ScanFileProblem { Kind::severalPages, width, height, pages };
    }
    return sizeProblem(width, height, pixelLimit);
}

// The manager must stay the first member: leaveJpeg turns libjpeg's pointer to it back into a
// pointer to the whole struct.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf exit;
};

// libjpeg's own error_exit ends the process, and a replacement must not return either, so this
// jumps back to the setjmp in jpegProblem.
[[noreturn]] void leaveJpeg(j_common_ptr info)
{
    std::longjmp(static_cast<JpegErrors*>(static_cast<void*>(info->err))->exit, 1);
}

void dropJpegMessage(j_common_ptr, int)
{
}

std::optional<ScanFileProblem> jpegProblem(const QByteArray& nativePath, int64_t fileSize, int64_t pixelLimit)
{
    std::FILE* file = std::fopen(nativePath.constData(), "rbe");
    if (file == nullptr) {
        return ScanFileProblem { Kind::unreadable };
    }
    jpeg_decompress_struct info {};
    JpegErrors errors {};
    // Set before jpeg_create_decompress, which may already report an error through it.
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = leaveJpeg;
    errors.manager.emit_message = dropJpegMessage;
    // Set apart from the jump: what the header says once it is read.
    volatile int64_t width = 0;
    volatile int64_t height = 0;
    volatile int64_t blocks = 0;
    volatile bool arithmetic = false;
    volatile bool read = false;
    // An error in the block lands here again with 1 and skips it, leaving `read` false. Locals
    // changed in the block and used after it must be volatile, and objects with destructors must
    // stay out, as the jump would not run them.
    if (setjmp(errors.exit) == 0) {
        jpeg_create_decompress(&info);
        jpeg_stdio_src(&info, file);
        if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) {
            width = info.image_width;
            height = info.image_height;
            arithmetic = info.arith_code != 0;
            int64_t counted = 0;
            // Blocks are 8 x 8 samples, counted per component at its own sampling: a 16 x 16 image
            // with halved chroma has 4 + 1 + 1 = 6.
            for (int component = 0; component < info.num_components; ++component) {
                const jpeg_component_info& coded = info.comp_info[component];
                counted += int64_t(coded.width_in_blocks) * int64_t(coded.height_in_blocks);
            }
            blocks = counted;
            read = true;
        }
    }
    // Both the normal path and the error jump come through here, so the decoder and the file are
    // released once either way.
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    if (!read) {
        return ScanFileProblem { Kind::notAnImage };
    }
    if (const std::optional<ScanFileProblem> tooLarge = sizeProblem(width, height, pixelLimit)) {
        return tooLarge;
    }
    // Huffman coding spends at least one bit on every block of every component.
    if (!arithmetic && blocks > fileSize * 8) {
        // A grey 8,000 x 8,000 image has 1,000,000 blocks and so needs 125,000 bytes; one byte
        // less is refused. Arithmetic coding can spend under a bit on a block, so it is exempt.
        return ScanFileProblem { Kind::sizeBeyondFile, width, height, 1 };
    }
    return std::nullopt;
}

uint32_t bigEndian(const QByteArray& bytes, int at)
{
    // Going through unsigned char keeps bytes from 0x80 up from being sign-extended over the
    // higher ones. 00 00 04 B0 gives 1200.
    const auto byte = [&](int i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes.at(at + i))); };
    return (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
}

std::optional<ScanFileProblem> pngProblem(const QByteArray& start, int64_t fileSize, int64_t pixelLimit)
{
    // IHDR follows the 8-byte signature and a 4-byte length. The colour type at offset 25 is the
    // last byte read below, hence 26.
    if (start.size() < 26 || start.mid(12, 4) != "IHDR") {
        return ScanFileProblem { Kind::notAnImage };
    }
    const int64_t width = bigEndian(start, 16);
    const int64_t height = bigEndian(start, 20);
    const int depth = static_cast<unsigned char>(start.at(24));
    const int colourType = static_cast<unsigned char>(start.at(25));
    int samples = 0;
    switch (colourType) {
    case 0:
    case 3:
        samples = 1;
        break;
    case 2:
        samples = 3;
        break;
    case 4:
        samples = 2;
        break;
    case 6:
        samples = 4;
        break;
    default:
        return ScanFileProblem { Kind::notAnImage };
    }
    if (width == 0 || height == 0 || depth == 0) {
        return ScanFileProblem { Kind::notAnImage };
    }
    if (const std::optional<ScanFileProblem> tooLarge = sizeProblem(width, height, pixelLimit)) {
        return tooLarge;
    }
    // Deflate packs at most 1032 bytes into one; each row has a filter byte before its samples.
    constexpr int64_t deflateMostRatio = 1032;
    // Samples are packed by bits and the row rounded up to a byte: 10 one-bit pixels take 2 bytes,
    // 3 with the filter byte.
    const int64_t rowBytes = 1 + (width * samples * depth + 7) / 8;
    // An 8-bit RGB image of 100 x 100 unpacks to 301 x 100 = 30,100 bytes. A 29-byte file could
    // give at most 29,928 and is refused; 30 bytes pass.
    if (rowBytes * height > fileSize * deflateMostRatio) {
        return ScanFileProblem { Kind::sizeBeyondFile, width, height, 1 };
    }
    return std::nullopt;
}

std::optional<ScanFileProblem> otherImageProblem(int fd, int64_t pixelLimit)
{
    QFile file;
    // The caller's Descriptor still owns the handle, so QFile must not close it.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        return ScanFileProblem { Kind::unreadable };
    }
    const QByteArray format = QImageReader::imageFormat(&file);
    if (format.isEmpty()) {
        return ScanFileProblem { Kind::notAnImage };
    }
    file.seek(0);
    QImageReader reader(&file, format);
    const QSize size = reader.size();
    return sizeProblem(size.width(), size.height(), pixelLimit);
}

}

std::optional<ScanFileProblem> scanFileProblem(const QByteArray& nativePath, int64_t pixelLimit)
{
    Descriptor file;
    // Not blocking: a named pipe under an image's name is refused, not waited on.
    file.fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat status { };
    if (file.fd < 0 || ::fstat(file.fd, &status) != 0) {
        return ScanFileProblem { Kind::unreadable };
    }
    // Stands before the first read, so that pipes, devices and folders are refused without being
    // read.
    if (!S_ISREG(status.st_mode)) {
        return ScanFileProblem { Kind::notAnImage };
    }
    const QByteArray start = startOf(file.fd, 64);
    const int64_t fileSize = status.st_size;
    if (isTiff(start)) {
        return tiffProblem(nativePath, pixelLimit);
    }
    if (isJpeg(start)) {
        return jpegProblem(nativePath, fileSize, pixelLimit);
    }
    if (isPng(start)) {
        return pngProblem(start, fileSize, pixelLimit);
    }
    return otherImageProblem(file.fd, pixelLimit);
}
