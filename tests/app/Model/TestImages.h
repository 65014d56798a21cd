#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <functional>

// Images made by the tests.

// Colour bands: left, centre and right thirds of a 3000 x 2000 image are red | green | blue, with
// the centre band exactly the centred square (columns 500 to 2499).
QImage bandedLandscape();
// A 100 x 300 image: red, green and blue rows of 100 each; the centre square is green.
QImage bandedPortrait();

// A 16-bit RGB TIFF of the pixel function, with optional pages after the first.
struct TiffPage {
    int width = 0;
    int height = 0;
    std::function<QColor(int x, int y)> colour;
    bool reducedImage = false;
    bool tiled = false;
    int orientation = 1;
};
bool writeTiff16(const QString& path, const std::vector<TiffPage>& pages);

// The image's colour around a point, averaged over a 3 x 3 square.
QColor colourNear(const QImage& image, int x, int y);
bool isMostly(const QColor& colour, Qt::GlobalColor expected);
