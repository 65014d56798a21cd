#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>
#include <memory>
#include <vector>

// Reduces an image given row by row, top to bottom, to an exact smaller size: boxes of whole
// source pixels are averaged first (an integer shrink that leaves the image a few times larger
// than the target), and a Lanczos3 filter reduces what is left. Never enlarges: a target larger
// than the source is taken as the source's size.
class ImageReducer {
public:
    struct Source {
        int width = 0;
        int height = 0;
        // 1 (grey) or 3 (red, green, blue): the first samples of each pixel.
        int channels = 1;
        // Samples from one pixel to the next in a row.
        int samplesPerPixel = 1;
        // 8 or 16 bits per sample, in the machine's byte order.
        int bitsPerSample = 8;
        // Grey where 0 is white.
        bool inverted = false;
    };

    ImageReducer(const Source& source, QSize target);

    // False when the source or the target can't be reduced (empty, unknown layout, too large).
    bool valid() const { return valid_; }
    bool finished() const { return rowsAdded_ >= source_.height; }
    QSize targetSize() const { return target_; }

    // Adds the next source row; ignored once every row has been added.
    void addRow(const void* row);
    // The reduced image (RGB32), once every row has been added; null before.
    QImage image() const;

    // The image reduced to `target` the same way (alpha is dropped).
    static QImage reduced(const QImage& image, QSize target);

private:
    // The source rows and columns each output sample is drawn from, with their weights.
    struct Filter {
        std::vector<int> first;
        std::vector<int> count;
        std::vector<float> weights;
        int taps = 0;
    };
    // The filter of a reduction, made once per thread and reused by later reducers of the same sizes.
    static std::shared_ptr<const Filter> lanczosFilter(int inputCount, double scale, int outputCount);

    template <typename Sample, int Channels>
    void accumulate(const Sample* row);
    template <typename Sample, int Channels>
    void load(const Sample* row);
    void emitShrunkRow();
    void reduceAcross();

    Source source_;
    QSize target_;
    bool valid_ = false;
    int shrinkX_ = 1;
    int shrinkY_ = 1;
    int shrunkWidth_ = 0;
    int shrunkHeight_ = 0;
    // Floats per pixel in the rows below: colour pixels take four (the last one spare), so that a
    // pixel is filtered as one vector.
    int pixelFloats_ = 1;
    std::shared_ptr<const Filter> horizontal_;
    std::shared_ptr<const Filter> vertical_;
    std::vector<uint64_t> sums_;
    std::vector<float> shrunkRow_;
    // Shrunk rows already reduced across: shrunkHeight_ rows of target width × pixelFloats_, each
    // written in full before image() reads it.
    std::unique_ptr<float[]> across_;
    int rowsAdded_ = 0;
    int rowsInBox_ = 0;
    int shrunkRowsDone_ = 0;
};
