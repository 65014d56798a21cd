#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

// Thumbnail cache entries as PNG files, read and written quickly through libdeflate. Reading gives
// the texts without decoding the pixels. Only what thumbnail caches hold is read (8-bit grey, RGB
// or RGBA, not interlaced, at most 1024 pixels a side); other PNG files give nothing here.
class ThumbnailPng {
public:
    static std::optional<ThumbnailPng> read(const QString& path);
    // An 8-bit RGB (or RGBA, when the image has alpha) PNG of the image with the texts.
    static QByteArray encode(const QImage& image, const QHash<QString, QString>& texts);

    QSize size() const { return size_; }
    // A tEXt, zTXt or iTXt value; empty when the file has none under that key.
    QString text(const QString& key) const { return texts_.value(key); }
    // Samples per pixel: 1 (grey), 2 (grey, alpha), 3 (red, green, blue) or 4 (with alpha).
    int channels() const;
    // The pixels, as RGB32 or ARGB32; a null image when the data is damaged.
    QImage decode() const;
    // Hands the rows of samples (width × channels bytes each) to `row`, top to bottom, without
    // converting them; false, possibly after some rows, when the data is damaged.
    bool readRows(const std::function<void(int y, const uchar* samples)>& row) const;

private:
    QSize size_;
    int colourType_ = 0;
    QHash<QString, QString> texts_;
    // The zlib stream of the pixels: `pixelBytes_` bytes from `pixelsAt_` of `pixels_`, which is the
    // whole file when its pixels are in one IDAT chunk (no copy), else the chunks' data joined.
    QByteArray pixels_;
    size_t pixelsAt_ = 0;
    size_t pixelBytes_ = 0;
};
