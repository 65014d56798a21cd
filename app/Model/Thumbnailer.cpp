#include "Model/Thumbnailer.h"

#include "Model/ImageReducer.h"
#include "Model/ScaledImageDecoder.h"
#include "Model/ThumbnailPng.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// JPEG decodes in steps of a half; a step this little short of the cache entry is scaled up to it
// rather than decoding four times the pixels.
constexpr double kStepShortfall = 1.0 / 16.0;

int shortSide(QSize size)
{
    return std::min(size.width(), size.height());
}

// The size of the image's aspect whose shorter side is `side`, or the full size when smaller.
QSize withShortSide(QSize fullSize, int side)
{
    if (shortSide(fullSize) <= side) {
        return fullSize;
    }
    const double scale = double(side) / shortSide(fullSize);
    return QSize(std::max(side, int(std::ceil(fullSize.width() * scale))),
        std::max(side, int(std::ceil(fullSize.height() * scale))));
}

// The image at `size`: filtered down when larger, smoothly enlarged when smaller.
QImage resized(const QImage& image, QSize size)
{
    if (image.size() == size) {
        return image;
    }
    if (!image.hasAlphaChannel() && image.width() >= size.width() && image.height() >= size.height()) {
        const QImage reduced = ImageReducer::reduced(image, size);
        if (!reduced.isNull()) {
            return reduced;
        }
    }
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage withDisplayFormat(const QImage& image)
{
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    return image.format() == format ? image : image.convertToFormat(format);
}

// The centred square of an entry without alpha and at least `dimension` a side, filtered straight
// from the entry's rows: the pixels centreSquare gives for the decoded entry, without the whole
// entry as an image, its copy and its conversions. Nothing for other entries; a null image when the
// entry's data is damaged.
std::optional<QImage> squareOfEntry(const ThumbnailPng& entry, int dimension)
{
    const int channels = entry.channels();
    const QSize size = entry.size();
    const int side = shortSide(size);
    if ((channels != 1 && channels != 3) || side < dimension) {
        return std::nullopt;
    }
    const int left = (size.width() - side) / 2;
    const int top = (size.height() - side) / 2;
    const size_t skipped = size_t(left) * size_t(channels);
    if (side == dimension) {
        QImage square(side, side, QImage::Format_RGB32);
        if (square.isNull()) {
            return std::nullopt;
        }
        const bool read = entry.readRows([&](int y, const uchar* samples) {
            if (y < top || y >= top + side) {
                return;
            }
            const uchar* in = samples + skipped;
            auto* out = reinterpret_cast<QRgb*>(square.scanLine(y - top));
            for (int x = 0; x < side; ++x, in += channels) {
                out[x] = channels == 3 ? qRgb(in[0], in[1], in[2]) : qRgb(in[0], in[0], in[0]);
            }
        });
        return read ? square : QImage();
    }
    ImageReducer reducer({ side, side, channels, channels, 8, false }, QSize(dimension, dimension));
    if (!reducer.valid()) {
        return std::nullopt;
    }
    const bool read = entry.readRows([&](int y, const uchar* samples) {
        if (y >= top && y < top + side) {
            reducer.addRow(samples + skipped);
        }
    });
    return read && reducer.finished() ? reducer.image() : QImage();
}

}

Thumbnailer::Thumbnailer(ThumbnailCache cache)
    : cache_(std::move(cache))
{
}

QImage Thumbnailer::centreSquare(const QImage& image, int dimension)
{
    const int side = shortSide(image.size());
    const QImage square
        = withDisplayFormat(image).copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    return withDisplayFormat(resized(square, QSize(dimension, dimension)));
}

std::optional<QImage> Thumbnailer::squareThumbnail(const QString& path, int dimension) const
{
    const auto squareOfCached = [dimension](const ThumbnailPng& entry) {
        if (std::optional<QImage> square = squareOfEntry(entry, dimension)) {
            return *square;
        }
        const QImage image = entry.decode();
        return image.isNull() ? image : centreSquare(image, dimension);
    };
    if (std::optional<QImage> cached = cache_.find(path, dimension, squareOfCached)) {
        return cached;
    }
    // Taken before reading, so that a file changed meanwhile leaves a stale entry, not a wrong one.
    const std::optional<qint64> modified = ThumbnailCache::modificationTime(path);
    QSize cacheSize;
    const std::optional<ScaledImage> decoded = decodeScaledImage(
        path,
        [&](QSize fullSize) {
            cacheSize = ThumbnailCache::thumbnailSize(fullSize, ThumbnailCache::edgeFor(fullSize, dimension));
            return cacheSize.expandedTo(withShortSide(fullSize, dimension));
        },
        kStepShortfall);
    if (!modified || !decoded || decoded->image.isNull() || decoded->fullSize.isEmpty()) {
        return std::nullopt;
    }
    // Decoders that know no size in advance give the whole image.
    if (cacheSize.isEmpty()) {
        cacheSize
            = ThumbnailCache::thumbnailSize(decoded->fullSize, ThumbnailCache::edgeFor(decoded->fullSize, dimension));
    }
    const QImage image = withDisplayFormat(decoded->image);
    const QImage cacheImage = withDisplayFormat(resized(image, cacheSize));
    cache_.store(path, *modified, decoded->fullSize, cacheImage);
    const bool cacheImageSuffices = cacheSize == decoded->fullSize || shortSide(cacheSize) >= dimension;
    return centreSquare(cacheImageSuffices ? cacheImage : image, dimension);
}
