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

// Decodes an image file at a reduced size that is at least as large as asked: JPEG through the
// decoder's DCT scaling (the cheapest step that is large enough), TIFF by filtering every row of
// its smallest large-enough page (a reduced-resolution page where it has one) to exactly the
// size asked, DNG through its embedded preview; other formats at full size. `wantedSize` is given
// the upright size of the whole image and answers the smallest size wanted; the result keeps the
// image's aspect and is at least that large where the file allows, never larger than the file.
// A decoder that reduces only in steps may give up to `stepShortfall` (a share of the wanted size)
// less than wanted, rather than a step of four times the pixels. Thread-safe. Gives nothing when
// the file can't be read as an image.
std::optional<ScaledImage> decodeScaledImage(
    const QString& path, const std::function<QSize(QSize fullSize)>& wantedSize, double stepShortfall = 0.0);

// The image turned upright by an EXIF/TIFF orientation value (1 to 8; others leave it as it is).
QImage orientedImage(const QImage& image, int orientation);
