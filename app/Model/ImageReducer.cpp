/*
 * Shrinks an image while its rows arrive, so the source itself is not kept. The constructor fixes
 * the sizes and both filters. addRow then sums samples into boxes, or copies them as floats when
 * no boxes are needed; each completed shrunk row is filtered across into across_. Once the last
 * source row is in, image() filters those rows down the columns and turns them into bytes. Rows
 * must come top to bottom, and a reducer serves one image, since its counters are not reset.
 */
#include "Model/ImageReducer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <numbers>
#include <tuple>

namespace {

// The shrink stops while the image is still at least this many times the target, so that the
// Lanczos filter, not the boxes, decides what the thumbnail shows.
constexpr double kLanczosShare = 2.0;
// Floats the reducer may hold for the rows reduced across (256 MB).
constexpr size_t kMaximumFloats = size_t(64) * 1024 * 1024;
constexpr int kLobes = 3;

// The product sinc(x) · sinc(x / 3), cut to zero from 3 outwards. It dips below zero, to about
// -0.135 at 1.5, so filtered values can leave the range of the samples they come from.
double lanczos3(double x)
{
    x = std::abs(x);
    // At zero the formula is 0 / 0; its limit there is 1.
    if (x < 1e-9) {
        return 1.0;
    }
    if (x >= kLobes) {
        return 0.0;
    }
    const double px = std::numbers::pi * x;
    return kLobes * std::sin(px) * std::sin(px / kLobes) / (px * px);
}

int shrinkFactor(int source, int target)
{
    // 4000 pixels to 200 give 4000 / 400 = 10, so the boxes leave 400 pixels. 300 to 200 give
    // 0.75, floored to 0 and raised to 1: no boxes.
    return std::max(1, int(std::floor(double(source) / (double(target) * kLanczosShare))));
}

// Red, green, blue and a spare lane: a colour pixel, filtered as one vector.
using PixelVector = float __attribute__((vector_size(4 * sizeof(float))));

PixelVector loadPixel(const float* floats)
{
    PixelVector pixel;
    // Copying bytes asks no vector alignment of the float arrays, which a cast pointer would.
    std::memcpy(&pixel, floats, sizeof pixel);
    return pixel;
}

void storePixel(float* floats, PixelVector pixel)
{
    std::memcpy(floats, &pixel, sizeof pixel);
}

// Filters kept per thread: thumbnails of one folder mostly share their sizes.
constexpr size_t kFiltersKept = 8;

}

ImageReducer::ImageReducer(const Source& source, QSize target)
    : source_(source)
{
    // Leaving early keeps valid_ false, and with it addRow and image() do nothing.
    if (source.width <= 0 || source.height <= 0 || (source.channels != 1 && source.channels != 3)
        || source.samplesPerPixel < source.channels || (source.bitsPerSample != 8 && source.bitsPerSample != 16)) {
        return;
    }
    // Each side is limited on its own, to between 1 and the source's side: a target of 300 × 0 for
    // a 200 × 100 source becomes 200 × 1.
    target_ = target.boundedTo(QSize(source.width, source.height)).expandedTo(QSize(1, 1));
    shrinkX_ = shrinkFactor(source.width, target_.width());
    shrinkY_ = shrinkFactor(source.height, target_.height());
    // Rounded up, so that leftover pixels get a narrower box of their own: 1001 columns in boxes
    // of 2 make 501.
    shrunkWidth_ = (source.width + shrinkX_ - 1) / shrinkX_;
    shrunkHeight_ = (source.height + shrinkY_ - 1) / shrinkY_;
    pixelFloats_ = source.channels == 3 ? 4 : 1;
    const size_t acrossFloats = size_t(shrunkHeight_) * size_t(target_.width()) * size_t(pixelFloats_);
    if (acrossFloats > kMaximumFloats || size_t(shrunkWidth_) * size_t(pixelFloats_) > kMaximumFloats) {
        return;
    }
    // The scale comes from the true width, not the rounded one. For 1001 columns, boxes of 2 and a
    // target of 200 it is 2.5025, where 501 / 200 would count the half-filled last box as a full
    // one.
    horizontal_
        = lanczosFilter(shrunkWidth_, double(source.width) / (double(shrinkX_) * target_.width()), target_.width());
    vertical_
        = lanczosFilter(shrunkHeight_, double(source.height) / (double(shrinkY_) * target_.height()), target_.height());
    if (shrinkX_ > 1 || shrinkY_ > 1) {
        sums_.assign(size_t(shrunkWidth_) * size_t(source.channels), 0);
    }
    // Past its end, zeros for filters read a few taps further than they weigh.
    shrunkRow_.assign((size_t(shrunkWidth_) + size_t(horizontal_->taps)) * size_t(pixelFloats_), 0.0f);
    across_ = std::make_unique_for_overwrite<float[]>(acrossFloats);
    valid_ = true;
}

// Works out, for each output sample, the first input it reads, how many it reads and their
// weights. The weights lie in rows of `taps` floats, and those past the count stay zero, which
// reduceAcross relies on.
std::shared_ptr<const ImageReducer::Filter> ImageReducer::lanczosFilter(int inputCount, double scale, int outputCount)
{
    using Key = std::tuple<int, double, int>;
    // Per thread, so no lock is needed. A reducer shares ownership of its filters, so they outlive
    // their removal from this list.
    thread_local std::deque<std::pair<Key, std::shared_ptr<const Filter>>> kept;
    const Key key { inputCount, scale, outputCount };
    for (const auto& [keptKey, keptFilter] : kept) {
        if (keptKey == key) {
            return keptFilter;
        }
    }
    // Only reductions reach here, so the kernel is stretched by the scale and never narrowed.
    const double stretch = std::max(1.0, scale);
    const double support = kLobes * stretch;
    auto filter = std::make_shared<Filter>();
    // The widest window plus one spare. Scale 2 gives a support of 6 and 13 taps, of which an
    // output away from the edges uses 12.
    filter->taps = int(std::ceil(2 * support)) + 1;
    filter->first.resize(size_t(outputCount));
    filter->count.resize(size_t(outputCount));
    filter->weights.assign(size_t(outputCount) * size_t(filter->taps), 0.0f);
    std::vector<double> weights(size_t(filter->taps));
    for (int i = 0; i < outputCount; ++i) {
        // Maps the middle of the output pixel to input positions, where whole numbers are pixel
        // middles. At scale 2, output 0 falls at 0.5, halfway between inputs 0 and 1.
        const double centre = (i + 0.5) * scale - 0.5;
        // Takes the inputs strictly within the support, cut off at the image's edges. At scale 2
        // with 400 inputs, output 100 has its centre at 200.5 and reads 195 to 206; output 0 reads
        // only 0 to 6.
        const int first = std::max(0, int(std::floor(centre - support)) + 1);
        const int last = std::min(inputCount - 1, int(std::ceil(centre + support)) - 1);
        const int count = std::clamp(last - first + 1, 1, filter->taps);
        double total = 0;
        for (int k = 0; k < count; ++k) {
            weights[size_t(k)] = lanczos3((first + k - centre) / stretch);
            total += weights[size_t(k)];
        }
        filter->first[size_t(i)] = std::min(first, inputCount - 1);
        filter->count[size_t(i)] = count;
        for (int k = 0; k < count; ++k) {
            // Dividing by the total makes the weights add up to 1, so an even area keeps its
            // brightness, also at the edges where part of the window is missing. If the total is
            // zero, the first input counts alone.
            filter->weights[size_t(i) * size_t(filter->taps) + size_t(k)]
                = float(total != 0 ? weights[size_t(k)] / total : (k == 0 ? 1.0 : 0.0));
        }
    }
    // New filters enter at the front, so the one made longest ago goes, however recently it was
    // used.
    if (kept.size() == kFiltersKept) {
        kept.pop_back();
    }
    kept.emplace_front(key, filter);
    return filter;
}

// Adds one source row to the box sums. The samples of a box are first added up in a local 32-bit
// sum, then go into the 64-bit one that spans the rows.
template <typename Sample, int Channels>
void ImageReducer::accumulate(const Sample* row)
{
    const int stride = source_.samplesPerPixel;
    uint64_t* sum = sums_.data();
    for (int column = 0; column < shrunkWidth_; ++column, sum += Channels) {
        // The last box may be narrower: with 1001 columns in boxes of 2, column 500 covers one
        // pixel.
        const int count = std::min(shrinkX_, source_.width - column * shrinkX_);
        uint32_t box[Channels] = {};
        for (int i = 0; i < count; ++i, row += stride) {
            for (int c = 0; c < Channels; ++c) {
                box[c] += row[c];
            }
        }
        for (int c = 0; c < Channels; ++c) {
            sum[c] += box[c];
        }
    }
}

// Used only when both shrink factors are 1, so shrunkWidth_ equals the source width here. The
// spare lane of colour pixels keeps the zero set by the constructor.
template <typename Sample, int Channels>
void ImageReducer::load(const Sample* row)
{
    const int stride = source_.samplesPerPixel;
    float* out = shrunkRow_.data();
    for (int column = 0; column < shrunkWidth_; ++column, row += stride, out += pixelFloats_) {
        for (int c = 0; c < Channels; ++c) {
            out[c] = float(row[c]);
        }
    }
}

// `row` must hold a full row of samples in the source's layout, aligned for uint16_t when they
// have 16 bits. It is read only during the call.
void ImageReducer::addRow(const void* row)
{
    if (!valid_ || finished()) {
        return;
    }
    // Without boxes a row is its own shrunk row.
    const bool boxed = shrinkX_ > 1 || shrinkY_ > 1;
    if (source_.bitsPerSample == 16) {
        const auto* samples = static_cast<const uint16_t*>(row);
        if (boxed) {
            source_.channels == 3 ? accumulate<uint16_t, 3>(samples) : accumulate<uint16_t, 1>(samples);
        } else {
            source_.channels == 3 ? load<uint16_t, 3>(samples) : load<uint16_t, 1>(samples);
        }
    } else {
        const auto* samples = static_cast<const uint8_t*>(row);
        if (boxed) {
            source_.channels == 3 ? accumulate<uint8_t, 3>(samples) : accumulate<uint8_t, 1>(samples);
        } else {
            source_.channels == 3 ? load<uint8_t, 3>(samples) : load<uint8_t, 1>(samples);
        }
    }
    // Counted before the test below, so that finished() is already true on the last row and a box
    // with fewer rows is still emitted.
    ++rowsAdded_;
    if (!boxed) {
        reduceAcross();
    } else if (++rowsInBox_ == shrinkY_ || finished()) {
        emitShrunkRow();
    }
}

void ImageReducer::emitShrunkRow()
{
    const int channels = source_.channels;
    for (int column = 0; column < shrunkWidth_; ++column) {
        const int count = std::min(shrinkX_, source_.width - column * shrinkX_);
        // Counts the pixels really summed, so narrower or shorter boxes at the right and bottom
        // edges are averaged correctly.
        const float area = float(count * rowsInBox_);
        for (int c = 0; c < channels; ++c) {
            const size_t at = size_t(column) * size_t(channels) + size_t(c);
            // The sums are packed by channel, while colour pixels in the shrunk row are four
            // floats apart.
            shrunkRow_[size_t(column) * size_t(pixelFloats_) + size_t(c)] = float(sums_[at]) / area;
        }
    }
    // accumulate only adds, so the next box must start from zero.
    std::fill(sums_.begin(), sums_.end(), 0);
    rowsInBox_ = 0;
    reduceAcross();
}

// Filters shrunkRow_ to the target width and appends the result to across_. It runs once per
// shrunk row, in order, as shrunkRowsDone_ picks the row written.
void ImageReducer::reduceAcross()
{
    const int width = target_.width();
    const Filter& filter = *horizontal_;
    const size_t taps = size_t(filter.taps);
    float* out = across_.get() + size_t(shrunkRowsDone_) * size_t(width) * size_t(pixelFloats_);
    if (pixelFloats_ == 1) {
        for (int x = 0; x < width; ++x) {
            const float* weights = filter.weights.data() + size_t(x) * taps;
            const float* in = shrunkRow_.data() + filter.first[size_t(x)];
            float grey = 0;
            for (int k = 0; k < filter.count[size_t(x)]; ++k) {
                grey += weights[k] * in[k];
            }
            out[x] = grey;
        }
        ++shrunkRowsDone_;
        return;
    }
    const auto inputOf = [&](int x) { return shrunkRow_.data() + size_t(filter.first[size_t(x)]) * 4; };
    const auto pixel = [&](int x) {
        const float* weights = filter.weights.data() + size_t(x) * taps;
        const float* in = inputOf(x);
        PixelVector sum = {};
        for (int k = 0; k < filter.count[size_t(x)]; ++k, in += 4) {
            sum += weights[k] * loadPixel(in);
        }
        return sum;
    };
    int x = 0;
    // Four pixels at a time, each summed on its own, so that their sums don't wait for each other.
    // The shorter filters among them run on over their zero weights (and the row's zeros).
    for (; x + 4 <= width; x += 4) {
        // The longest of the four counts is at most `taps`, so each filter stays within its own
        // row of weights, and the padding of shrunkRow_ covers the reads past the last column.
        const int count = std::max({ filter.count[size_t(x)], filter.count[size_t(x) + 1], filter.count[size_t(x) + 2],
            filter.count[size_t(x) + 3] });
        const float* weights = filter.weights.data() + size_t(x) * taps;
        const float* in0 = inputOf(x);
        const float* in1 = inputOf(x + 1);
        const float* in2 = inputOf(x + 2);
        const float* in3 = inputOf(x + 3);
        PixelVector sum0 = {};
        PixelVector sum1 = {};
        PixelVector sum2 = {};
        PixelVector sum3 = {};
        for (int k = 0; k < count; ++k) {
            const size_t at = size_t(k) * 4;
            sum0 += weights[k] * loadPixel(in0 + at);
            sum1 += weights[taps + size_t(k)] * loadPixel(in1 + at);
            sum2 += weights[2 * taps + size_t(k)] * loadPixel(in2 + at);
            sum3 += weights[3 * taps + size_t(k)] * loadPixel(in3 + at);
        }
        storePixel(out + size_t(x) * 4, sum0);
        storePixel(out + size_t(x) * 4 + 4, sum1);
        storePixel(out + size_t(x) * 4 + 8, sum2);
        storePixel(out + size_t(x) * 4 + 12, sum3);
    }
    for (; x < width; ++x) {
        storePixel(out + size_t(x) * 4, pixel(x));
    }
    ++shrunkRowsDone_;
}

QImage ImageReducer::image() const
{
    if (!valid_ || !finished()) {
        return {};
    }
    QImage image(target_, QImage::Format_RGB32);
    // The pixel memory could not be allocated.
    if (image.isNull()) {
        return {};
    }
    const int channels = source_.channels;
    const size_t rowFloats = size_t(target_.width()) * size_t(pixelFloats_);
    // Scales 16-bit samples to bytes: 65535 becomes 255 and 32896 becomes 128.
    const float toByte = source_.bitsPerSample == 16 ? 255.0f / 65535.0f : 1.0f;
    std::vector<float> row(rowFloats);
    std::vector<const float*> inputs(size_t(vertical_->taps));
    for (int y = 0; y < target_.height(); ++y) {
        const float* weights = vertical_->weights.data() + size_t(y) * size_t(vertical_->taps);
        const int count = vertical_->count[size_t(y)];
        for (int k = 0; k < count; ++k) {
            // Each output row is a weighted sum of whole rows of across_, so finding their starts
            // once serves every column.
            inputs[size_t(k)] = across_.get() + size_t(vertical_->first[size_t(y)] + k) * rowFloats;
        }
        // Sixteen floats at a time, summed over the rows in registers.
        size_t i = 0;
        for (; i + 16 <= rowFloats; i += 16) {
            PixelVector sum0 = {};
            PixelVector sum1 = {};
            PixelVector sum2 = {};
            PixelVector sum3 = {};
            for (int k = 0; k < count; ++k) {
                const float* in = inputs[size_t(k)] + i;
                sum0 += weights[k] * loadPixel(in);
                sum1 += weights[k] * loadPixel(in + 4);
                sum2 += weights[k] * loadPixel(in + 8);
                sum3 += weights[k] * loadPixel(in + 12);
            }
            storePixel(row.data() + i, sum0);
            storePixel(row.data() + i + 4, sum1);
            storePixel(row.data() + i + 8, sum2);
            storePixel(row.data() + i + 12, sum3);
        }
        for (; i < rowFloats; ++i) {
            float sum = 0;
            for (int k = 0; k < count; ++k) {
                sum += weights[k] * inputs[size_t(k)][i];
            }
            row[i] = sum;
        }
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        const auto toByteValue = [&](float value) {
            // The clamp is needed because the negative weights can push values below 0 or above
            // 255 next to sharp edges. Inversion follows it, on the finished byte.
            const int byte = std::clamp(int(value * toByte + 0.5f), 0, 255);
            return source_.inverted ? 255 - byte : byte;
        };
        for (int x = 0; x < target_.width(); ++x) {
            const float* pixel = row.data() + size_t(x) * size_t(pixelFloats_);
            const int red = toByteValue(pixel[0]);
            out[x] = channels == 3 ? qRgb(red, toByteValue(pixel[1]), toByteValue(pixel[2])) : qRgb(red, red, red);
        }
    }
    return image;
}

// Other formats than Grayscale8, grey ones included, go through RGB888. A null image has no width,
// so the reducer is invalid and the result null.
QImage ImageReducer::reduced(const QImage& image, QSize target)
{
    const bool grey = image.format() == QImage::Format_Grayscale8;
    const QImage source = grey ? image : image.convertToFormat(QImage::Format_RGB888);
    ImageReducer reducer({ source.width(), source.height(), grey ? 1 : 3, grey ? 1 : 3, 8, false }, target);
    if (!reducer.valid()) {
        return {};
    }
    for (int y = 0; y < source.height(); ++y) {
        // Asking for each line by number skips the padding QImage may keep at the end of rows.
        reducer.addRow(source.constScanLine(y));
    }
    return reducer.image();
}
