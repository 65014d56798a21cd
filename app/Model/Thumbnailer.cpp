#include "Model/Thumbnailer.h"

#include "Model/ImageReducer.h"
#include "Model/ScaledImageDecoder.h"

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
    if (std::optional<QImage> cached = cache_.find(path, dimension)) {
        return centreSquare(*cached, dimension);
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
