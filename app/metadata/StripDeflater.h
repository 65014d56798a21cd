#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

typedef struct tiff TIFF;

// Writes the strips of the current TIFF directory compressed with Deflate, several strips at a
// time on the thread pool, in strip order. The directory must already say Adobe Deflate, and the
// horizontal predictor when `predictor` is set.
class StripDeflater {
public:
    struct Layout {
        uint16_t bitsPerSample = 8;
        // Samples between a sample and the one it is predicted from: samples per pixel, or 1
        // for planes stored apart.
        uint16_t sampleStride = 1;
        int64_t rowBytes = 0;
        uint32_t rowsPerStrip = 1;
        bool predictor = false;
    };

    // Puts the rows of one strip into `rows` (room for rowsPerStrip rows) and gives how many
    // rows it put there, or -1 when they cannot be had.
    using Fill = std::function<int64_t(uint32_t strip, unsigned char* rows)>;

    // How the fill is called: one strip after the other on the calling thread, or on the pool's
    // threads, several strips at once and in any order (the fill must then be safe for that).
    enum class Filling { inOrder, concurrently };

    static bool write(
        TIFF* out, const Layout& layout, uint32_t stripCount, const Fill& fill, Filling filling = Filling::inOrder);

    // Room for the compressed form of `size` bytes of rows, however little they compress.
    static size_t packedRoom(size_t size);

    // Compresses `size` bytes of whole rows as one strip, after taking the predictor's differences
    // in place when the layout asks for them. Gives the bytes put into `packed`, or 0 on failure.
    static size_t compressRows(
        const Layout& layout, unsigned char* rows, size_t size, unsigned char* packed, size_t packedRoom);
};
