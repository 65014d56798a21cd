#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <functional>
#include <vector>

// Images made by the tests.

// Colour bands: left, centre and right thirds of a 3000 x 2000 image are red | green | blue, with
// the centre band exactly the centred square (columns 500 to 2499).
QImage bandedLandscape();
// A 100 x 300 image: red, green and blue rows of 100 each; the centre square is green.
QImage bandedPortrait();

// The landscape with a black 300 x 300 mark in the top left corner of its centre square.
QImage markedLandscape();
// How a file stores an image that its orientation value (3, 6 or 8) turns upright.
QImage storedForOrientation(const QImage& upright, int orientation);
// A JPEG of the image with an EXIF orientation value.
QByteArray jpegWithOrientation(const QImage& stored, int orientation);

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

// A DNG whose raw data is a flat grey 600 x 400 mosaic, with the preview as a JPEG-compressed
// first page when given one, and an orientation value.
bool writeDng(const QString& path, const QImage& preview, int orientation = 1);

// The image's colour around a point, averaged over a 3 x 3 square.
QColor colourNear(const QImage& image, int x, int y);
bool isMostly(const QColor& colour, Qt::GlobalColor expected);
