#include "Model/ImageReducer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The shrink stops while the image is still at least this many times the target, so that the
// Lanczos filter, not the boxes, decides what the thumbnail shows.
constexpr double kLanczosShare = 2.0;
// Floats the reducer may hold for the rows reduced across (256 MB).
constexpr size_t kMaximumFloats = size_t(64) * 1024 * 1024;
constexpr int kLobes = 3;

double lanczos3(double x)
{
    x = std::abs(x);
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
    return std::max(1, int(std::floor(double(source) / (double(target) * kLanczosShare))));
}

}

ImageReducer::ImageReducer(const Source& source, QSize target)
    : source_(source)
{
    if (source.width <= 0 || source.height <= 0 || (source.channels != 1 && source.channels != 3)
        || source.samplesPerPixel < source.channels || (source.bitsPerSample != 8 && source.bitsPerSample != 16)) {
        return;
    }
    target_ = target.boundedTo(QSize(source.width, source.height)).expandedTo(QSize(1, 1));
    shrinkX_ = shrinkFactor(source.width, target_.width());
    shrinkY_ = shrinkFactor(source.height, target_.height());
    shrunkWidth_ = (source.width + shrinkX_ - 1) / shrinkX_;
    shrunkHeight_ = (source.height + shrinkY_ - 1) / shrinkY_;
    const size_t acrossFloats = size_t(shrunkHeight_) * size_t(target_.width()) * size_t(source.channels);
    if (acrossFloats > kMaximumFloats || size_t(shrunkWidth_) * size_t(source.channels) > kMaximumFloats) {
        return;
    }
    horizontal_
        = lanczosFilter(shrunkWidth_, double(source.width) / (double(shrinkX_) * target_.width()), target_.width());
    vertical_
        = lanczosFilter(shrunkHeight_, double(source.height) / (double(shrinkY_) * target_.height()), target_.height());
    sums_.assign(size_t(shrunkWidth_) * size_t(source.channels), 0);
    shrunkRow_.assign(sums_.size(), 0.0f);
    across_.assign(acrossFloats, 0.0f);
    valid_ = true;
}

ImageReducer::Filter ImageReducer::lanczosFilter(int inputCount, double scale, int outputCount)
{
    // Only reductions reach here, so the kernel is stretched by the scale and never narrowed.
    const double stretch = std::max(1.0, scale);
    const double support = kLobes * stretch;
    Filter filter;
    filter.taps = int(std::ceil(2 * support)) + 1;
    filter.first.resize(size_t(outputCount));
    filter.count.resize(size_t(outputCount));
    filter.weights.assign(size_t(outputCount) * size_t(filter.taps), 0.0f);
    std::vector<double> weights(size_t(filter.taps));
    for (int i = 0; i < outputCount; ++i) {
        const double centre = (i + 0.5) * scale - 0.5;
        const int first = std::max(0, int(std::floor(centre - support)) + 1);
        const int last = std::min(inputCount - 1, int(std::ceil(centre + support)) - 1);
        const int count = std::clamp(last - first + 1, 1, filter.taps);
        double total = 0;
        for (int k = 0; k < count; ++k) {
            weights[size_t(k)] = lanczos3((first + k - centre) / stretch);
            total += weights[size_t(k)];
        }
        filter.first[size_t(i)] = std::min(first, inputCount - 1);
        filter.count[size_t(i)] = count;
        for (int k = 0; k < count; ++k) {
            filter.weights[size_t(i) * size_t(filter.taps) + size_t(k)]
                = float(total != 0 ? weights[size_t(k)] / total : (k == 0 ? 1.0 : 0.0));
        }
    }
    return filter;
}

template <typename Sample, int Channels>
void ImageReducer::accumulate(const Sample* row)
{
    const int stride = source_.samplesPerPixel;
    uint64_t* sum = sums_.data();
    for (int column = 0; column < shrunkWidth_; ++column, sum += Channels) {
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

void ImageReducer::addRow(const void* row)
{
    if (!valid_ || finished()) {
        return;
    }
    if (source_.bitsPerSample == 16) {
        const auto* samples = static_cast<const uint16_t*>(row);
        source_.channels == 3 ? accumulate<uint16_t, 3>(samples) : accumulate<uint16_t, 1>(samples);
    } else {
        const auto* samples = static_cast<const uint8_t*>(row);
        source_.channels == 3 ? accumulate<uint8_t, 3>(samples) : accumulate<uint8_t, 1>(samples);
    }
    ++rowsAdded_;
    if (++rowsInBox_ == shrinkY_ || finished()) {
        emitShrunkRow();
    }
}

void ImageReducer::emitShrunkRow()
{
    const int channels = source_.channels;
    for (int column = 0; column < shrunkWidth_; ++column) {
        const int count = std::min(shrinkX_, source_.width - column * shrinkX_);
        const float area = float(count * rowsInBox_);
        for (int c = 0; c < channels; ++c) {
            const size_t at = size_t(column) * size_t(channels) + size_t(c);
            shrunkRow_[at] = float(sums_[at]) / area;
        }
    }
    std::fill(sums_.begin(), sums_.end(), 0);
    rowsInBox_ = 0;

    const int width = target_.width();
    float* out = across_.data() + size_t(shrunkRowsDone_) * size_t(width) * size_t(channels);
    for (int x = 0; x < width; ++x) {
        const float* weights = horizontal_.weights.data() + size_t(x) * size_t(horizontal_.taps);
        const float* in = shrunkRow_.data() + size_t(horizontal_.first[size_t(x)]) * size_t(channels);
        const int count = horizontal_.count[size_t(x)];
        if (channels == 3) {
            float red = 0;
            float green = 0;
            float blue = 0;
            for (int k = 0; k < count; ++k, in += 3) {
                red += weights[k] * in[0];
                green += weights[k] * in[1];
                blue += weights[k] * in[2];
            }
            out[0] = red;
            out[1] = green;
            out[2] = blue;
            out += 3;
        } else {
            float grey = 0;
            for (int k = 0; k < count; ++k) {
                grey += weights[k] * in[k];
            }
            *out++ = grey;
        }
    }
    ++shrunkRowsDone_;
}

QImage ImageReducer::image() const
{
    if (!valid_ || !finished()) {
        return {};
    }
    QImage image(target_, QImage::Format_RGB32);
    if (image.isNull()) {
        return {};
    }
    const int channels = source_.channels;
    const size_t rowFloats = size_t(target_.width()) * size_t(channels);
    const float toByte = source_.bitsPerSample == 16 ? 255.0f / 65535.0f : 1.0f;
    std::vector<float> row(rowFloats);
    for (int y = 0; y < target_.height(); ++y) {
        std::fill(row.begin(), row.end(), 0.0f);
        const float* weights = vertical_.weights.data() + size_t(y) * size_t(vertical_.taps);
        const int first = vertical_.first[size_t(y)];
        for (int k = 0; k < vertical_.count[size_t(y)]; ++k) {
            const float weight = weights[k];
            const float* in = across_.data() + size_t(first + k) * rowFloats;
            for (size_t i = 0; i < rowFloats; ++i) {
                row[i] += weight * in[i];
            }
        }
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        const auto toByteValue = [&](float value) {
            const int byte = std::clamp(int(value * toByte + 0.5f), 0, 255);
            return source_.inverted ? 255 - byte : byte;
        };
        for (int x = 0; x < target_.width(); ++x) {
            const float* pixel = row.data() + size_t(x) * size_t(channels);
            const int red = toByteValue(pixel[0]);
            out[x] = channels == 3 ? qRgb(red, toByteValue(pixel[1]), toByteValue(pixel[2])) : qRgb(red, red, red);
        }
    }
    return image;
}

QImage ImageReducer::reduced(const QImage& image, QSize target)
{
    const bool grey = image.format() == QImage::Format_Grayscale8;
    const QImage source = grey ? image : image.convertToFormat(QImage::Format_RGB888);
    ImageReducer reducer({ source.width(), source.height(), grey ? 1 : 3, grey ? 1 : 3, 8, false }, target);
    if (!reducer.valid()) {
        return {};
    }
    for (int y = 0; y < source.height(); ++y) {
        reducer.addRow(source.constScanLine(y));
    }
    return reducer.image();
}
