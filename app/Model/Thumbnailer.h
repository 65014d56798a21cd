#pragma once

#include "Model/ThumbnailCache.h"

#include <QImage>
#include <QString>

#include <optional>

// Draws the gallery's square thumbnails of image files. A thumbnail comes from the shared
// thumbnail cache when it holds a fresh one; otherwise the file is decoded at a reduced size, the
// cache entry is written and the square is cut from it. Thread-safe.
class Thumbnailer {
public:
    explicit Thumbnailer(ThumbnailCache cache = ThumbnailCache());

    // The square of side `dimension`, or nothing when the file can't be read as an image.
    std::optional<QImage> squareThumbnail(const QString& path, int dimension) const;

    // The centred square of the image (side: its shorter side) scaled to dimension × dimension.
    static QImage centreSquare(const QImage& image, int dimension);

private:
    ThumbnailCache cache_;
};
