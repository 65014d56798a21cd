/*
 * Makes the pictures and image files the tests read, and probes colours in the results. Pictures
 * are built from coloured bands, so a wrong crop or turn shows as a wrong colour.
 * storedForOrientation and jpegWithOrientation belong together: the first turns an upright picture
 * the way a file would store it, the second adds the tag that tells a reader to turn it back. The
 * TIFF and DNG writers return false as soon as the file cannot be opened or one of their writes
 * has failed.
 */
#include "TestImages.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>

#include <tiffio.h>

#include <vector>

// The centred square of 2000 by 2000 pixels covers x from 500 to 2500, exactly the green band. Red
// or blue in a square thumbnail means the crop was off centre or the picture was squeezed.
QImage bandedLandscape()
{
    QImage image(3000, 2000, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 500, 2000, Qt::red);
    painter.fillRect(500, 0, 2000, 2000, Qt::green);
    painter.fillRect(2500, 0, 500, 2000, Qt::blue);
    return image;
}

// The upright counterpart: the centred square covers y from 100 to 200, again only green.
QImage bandedPortrait()
{
    QImage image(100, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 100, 100, Qt::red);
    painter.fillRect(0, 100, 100, 100, Qt::green);
    painter.fillRect(0, 200, 100, 100, Qt::blue);
    return image;
}

QImage markedLandscape()
{
    QImage image = bandedLandscape();
    QPainter painter(&image);
    // The mark sits in the top left corner of the centred square, not of the whole picture, so it
    // survives a square crop and shows which way up the result is.
    painter.fillRect(500, 0, 300, 300, Qt::black);
    return image;
}

// Applies the reverse of the turn a reader has to make. Orientation 6 asks for 90 degrees
// clockwise on display, so the picture is stored turned by 270, and a 3000 by 2000 landscape
// becomes 2000 by 3000. The mirrored orientations are not produced: they return the picture
// unchanged, like 1.
QImage storedForOrientation(const QImage& upright, int orientation)
{
    switch (orientation) {
    case 3:
        return upright.transformed(QTransform().rotate(180));
    case 6:
        return upright.transformed(QTransform().rotate(270));
    case 8:
        return upright.transformed(QTransform().rotate(90));
    default:
        return upright;
    }
}

QByteArray jpegWithOrientation(const QImage& stored, int orientation)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    stored.save(&buffer, "jpeg", 95);
    // APP1 "Exif": a big-endian TIFF header and one IFD entry, Orientation (0x0112), SHORT.
    const char exif[] = { '\xFF', '\xE1', 0, 34, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01,
        0x12, 0, 3, 0, 0, 0, 1, 0, char(orientation), 0, 0, 0, 0, 0, 0 };
    // Goes right behind the two-byte start marker, where the first segment of a JPEG belongs. The
    // segment length of 34 counts all 36 bytes but the marker's two, so it has to change with the
    // array. The orientation has a single byte to fit in.
    jpeg.insert(2, exif, int(sizeof(exif)));
    return jpeg;
}

bool writeTiff16(const QString& path, const std::vector<TiffPage>& pages)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (tiff == nullptr) {
        return false;
    }
    bool written = true;
    for (const TiffPage& page : pages) {
        // TIFFSetField takes variable arguments and cannot convert them, so the casts must match
        // the type libtiff expects for each tag.
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(page.width));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(page.height));
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(tiff, TIFFTAG_ORIENTATION, uint16_t(page.orientation));
        if (page.reducedImage) {
            TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
        }
        auto sample = [&](int x, int y, std::vector<uint16_t>& row, int at) {
            const QColor colour = page.colour(x, y);
            // Spreads 8 bits over the full 16-bit range: 255 * 257 = 65535, and 0 stays 0.
            row[size_t(at) * 3 + 0] = uint16_t(colour.red() * 257);
            row[size_t(at) * 3 + 1] = uint16_t(colour.green() * 257);
            row[size_t(at) * 3 + 2] = uint16_t(colour.blue() * 257);
        };
        if (page.tiled) {
            const int tileSide = 64;
            TIFFSetField(tiff, TIFFTAG_TILEWIDTH, uint32_t(tileSide));
            TIFFSetField(tiff, TIFFTAG_TILELENGTH, uint32_t(tileSide));
            std::vector<uint16_t> tile(size_t(tileSide) * tileSide * 3);
            for (int top = 0; top < page.height; top += tileSide) {
                for (int left = 0; left < page.width; left += tileSide) {
                    for (int y = 0; y < tileSide; ++y) {
                        for (int x = 0; x < tileSide; ++x) {
                            // Tiles always have full size, so those at the right and bottom reach
                            // past the picture and repeat its last column or row. With a width of
                            // 100, the tile starting at 64 asks for x = 104 at its column 40 and
                            // gets 99.
                            sample(std::min(left + x, page.width - 1), std::min(top + y, page.height - 1), tile,
                                y * tileSide + x);
                        }
                    }
                    // After a failure the condition stops further writes, while the loops run on
                    // so that the file is still closed at the end.
                    written = written && TIFFWriteTile(tiff, tile.data(), uint32_t(left), uint32_t(top), 0, 0) >= 0;
                }
            }
        } else {
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
            std::vector<uint16_t> row(size_t(page.width) * 3);
            for (int y = 0; y < page.height; ++y) {
                for (int x = 0; x < page.width; ++x) {
                    sample(x, y, row, x);
                }
                written = written && TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) == 1;
            }
        }
        // Finishes this page and starts an empty directory, which is why the tags are set again
        // for each page.
        written = written && TIFFWriteDirectory(tiff) == 1;
    }
    TIFFClose(tiff);
    return written;
}

// The main directory holds the preview and a subdirectory the raw picture. An empty preview image
// is replaced by a small black one stored without compression.
bool writeDng(const QString& path, const QImage& preview, int orientation)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (tiff == nullptr) {
        return false;
    }
    bool written = true;
    const uint8_t version[4] = { 1, 4, 0, 0 };
    toff_t rawPage[1] = { 0 };
    TIFFSetField(tiff, TIFFTAG_DNGVERSION, version);
    TIFFSetField(tiff, TIFFTAG_MAKE, "Pelmora");
    TIFFSetField(tiff, TIFFTAG_MODEL, "Test");
    TIFFSetField(tiff, TIFFTAG_UNIQUECAMERAMODEL, "Pelmora Test");
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, uint16_t(orientation));
    // Announces one subdirectory with a placeholder offset. libtiff makes the next directory
    // written that subdirectory and fills in the offset, so the raw page has to follow the preview
    // directly.
    TIFFSetField(tiff, TIFFTAG_SUBIFD, 1, rawPage);
    QImage rgb = preview.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull()) {
        rgb = QImage(16, 16, QImage::Format_RGB888);
        rgb.fill(Qt::black);
    }
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(rgb.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(rgb.height()));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (preview.isNull()) {
        // An uncompressed preview, which the raw library does not offer as one.
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    } else {
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
        // Set only after the compression, because the JPEG codec brings this tag with it. It lets
        // the rows be passed as RGB while libtiff converts them to YCbCr.
        TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        // Each strip a whole JPEG stream with its tables, as cameras write previews.
        TIFFSetField(tiff, TIFFTAG_JPEGTABLESMODE, 0);
    }
    // One strip as high as the picture, so the preview is a single JPEG stream.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(rgb.height()));
    for (int y = 0; y < rgb.height(); ++y) {
        written = written && TIFFWriteScanline(tiff, const_cast<uchar*>(rgb.constScanLine(y)), uint32_t(y), 0) == 1;
    }
    written = written && TIFFWriteDirectory(tiff) == 1;

    const uint32_t width = 600;
    const uint32_t height = 400;
    const uint16_t patternSize[2] = { 2, 2 };
    const uint8_t pattern[4] = { 0, 1, 1, 2 };
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, uint16_t(32803));
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
    TIFFSetField(tiff, TIFFTAG_CFAREPEATPATTERNDIM, patternSize);
    // The repeat is two by two, hence four entries. The count is passed with the array and has to
    // agree with the dimensions above.
    TIFFSetField(tiff, TIFFTAG_CFAPATTERN, 4, pattern);
    // The same row is written for each line, so the raw picture is one even value and cannot be
    // mistaken for the coloured preview.
    std::vector<uint16_t> row(width, 1000);
    for (uint32_t y = 0; y < height; ++y) {
        written = written && TIFFWriteScanline(tiff, row.data(), y, 0) == 1;
    }
    written = written && TIFFWriteDirectory(tiff) == 1;
    TIFFClose(tiff);
    return written;
}

// Averages the three by three pixels around the point, which evens out compression noise.
// Neighbours outside the image are left out: at corner 0,0 four pixels count. With none inside,
// the result is an invalid colour and nothing is divided by zero.
QColor colourNear(const QImage& image, int x, int y)
{
    int red = 0;
    int green = 0;
    int blue = 0;
    int count = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = x + dx;
            const int py = y + dy;
            if (px < 0 || py < 0 || px >= image.width() || py >= image.height()) {
                continue;
            }
            const QRgb pixel = image.pixel(px, py);
            red += qRed(pixel);
            green += qGreen(pixel);
            blue += qBlue(pixel);
            ++count;
        }
    }
    return count == 0 ? QColor() : QColor(red / count, green / count, blue / count);
}

// Each channel may be off by up to 39, which leaves room for JPEG loss and scaling. For red,
// 225,10,12 passes and 215,0,0 does not, as its difference is exactly 40.
bool isMostly(const QColor& colour, Qt::GlobalColor expected)
{
    const QColor target(expected);
    return std::abs(colour.red() - target.red()) < 40 && std::abs(colour.green() - target.green()) < 40
        && std::abs(colour.blue() - target.blue()) < 40;
}
