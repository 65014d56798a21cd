#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

// An image decoded at a reduced size, upright, with the upright size of the whole image.
struct ScaledImage {
    QImage image;
    QSize fullSize;
};

// Decodes an image file at the cheapest reduced size that is still at least as large as asked:
// JPEG through the decoder's DCT scaling, TIFF through a reduced-resolution page or, where it has
// none, by shrinking it strip by strip (uncompressed strips from a few rows of each band only),
// DNG through its embedded preview; other formats at full size. `wantedSize` is given the upright size of the whole
// image and answers the smallest size wanted; the result keeps the image's aspect and is at least that large where the
// file allows. Thread-safe. Gives nothing when the file can't be read as an image.
std::optional<ScaledImage> decodeScaledImage(
    const QString& path, const std::function<QSize(QSize fullSize)>& wantedSize);

// The image turned upright by an EXIF/TIFF orientation value (1 to 8; others leave it as it is).
QImage orientedImage(const QImage& image, int orientation);
