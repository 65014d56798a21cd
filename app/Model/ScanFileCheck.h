#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

// The most pixels a front or back scan may have unless the settings say otherwise: well above a
// 16-bit, 1,200 dpi scan of an 11 x 14 inch print (about 220 megapixels).
constexpr int64_t kDefaultScanPixelLimit = 400'000'000;

// Why a file cannot be used as a front or back scan.
struct ScanFileProblem {
    enum class Kind {
        // The file cannot be opened or read.
        unreadable,
        // Its first bytes are no image format the program reads.
        notAnImage,
        // It holds more than one page (a file saved by this program does).
        severalPages,
        // Its declared size is above the pixel limit.
        tooManyPixels,
        // Its declared size is more than its coded pixels could ever hold: a damaged or forged header.
        sizeBeyondFile,
    };
    Kind kind;
    int64_t width = 0;
    int64_t height = 0;
    int pages = 0;
};

// Looks at what the file is, from its first bytes and its header only (nothing is decoded): an
// image in a format the save reads, with a single page, within `pixelLimit` pixels and no larger
// than its file can hold. None when the file can be used.
// `nativePath` is the path's bytes as the file system holds them.
std::optional<ScanFileProblem> scanFileProblem(
    const QByteArray& nativePath, int64_t pixelLimit = kDefaultScanPixelLimit);
