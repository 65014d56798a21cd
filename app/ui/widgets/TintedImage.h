#pragma once

#include <QColor>
#include <QImage>

// The image's shape (its alpha) filled with one flat colour; a null image stays as it is.
QImage tintedImage(const QColor& color, const QImage& image);

// A small downward chevron of the given side, black on transparent, for tinting.
QImage chevronBottomImage(int side, qreal devicePixelRatio = 1);
