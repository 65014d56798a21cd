/*
 * Checks the cache's own PNG reading and writing against Qt's. Pictures written by Qt are read
 * through ThumbnailPng, which gives the size and texts after read() and the pixels from a separate
 * decode(); input that can't be a cache entry has to be refused at one of these two steps. In the
 * other direction, encoded bytes are read back both by Qt and by ThumbnailPng. Pixel comparisons
 * first convert both sides to ARGB32, as images of different formats don't compare equal.
 */
#include "Model/ThumbnailPng.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A picture with gradients and edges, so that every PNG row filter gets used.
QImage picture(QImage::Format format)
{
    // The alpha set below runs from 128 to 255 and survives only in formats that have it: RGB32
    // and grey drop it in the final conversion.
    QImage image(301, 203, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, qRgba((x * 7) & 255, (y * 5 + x) & 255, (x ^ y) & 255, 128 + (x + y) % 128));
        }
    }
    QPainter painter(&image);
    painter.fillRect(40, 30, 100, 60, QColor(10, 200, 30, 255));
    painter.end();
    return image.convertToFormat(format);
}

QString writePng(const QTemporaryDir& folder, const QString& name, const QImage& image, int quality)
{
    const QString path = folder.filePath(name);
    QImageWriter writer(path, "png");
    // PNG is lossless, so the quality only picks the compression effort: 0 compresses hardest and
    // 100 stores the pixels uncompressed. The pixels have to come out the same at either end.
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image));
    return path;
}

}

TEST(ThumbnailPng, PixelsAndTextsAsQtReadsThem)
{
    QTemporaryDir folder;
    struct Case {
        const char* name;
        QImage::Format format;
        int quality;
    };
    const std::vector<Case> cases {
        { "rgb.png", QImage::Format_RGB32, 85 },
        { "rgba.png", QImage::Format_ARGB32, 0 },
        { "grey.png", QImage::Format_Grayscale8, 50 },
        { "stored.png", QImage::Format_RGB32, 100 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = picture(c.format);
        image.setText("Thumb::URI", "file:///home/someone/Pictures/a%20rather%20long%20folder%20name/IMG_0001.jpg");
        image.setText("Thumb::MTime", "1600000000");
        // The snowman is outside Latin-1, the character set of PNG's plain text chunks, so this
        // text needs the UTF-8 kind of chunk.
        image.setText("Comment", QString::fromUtf8("Schnee \xE2\x98\x83 im M\xC3\xA4rz"));
        const QString path = writePng(folder, QLatin1String(c.name), image, c.quality);

        const std::optional<ThumbnailPng> png = ThumbnailPng::read(path);
        ASSERT_TRUE(png.has_value());
        EXPECT_EQ(png->size(), image.size());
        EXPECT_EQ(png->text("Thumb::URI"), image.text("Thumb::URI"));
        EXPECT_EQ(png->text("Thumb::MTime"), "1600000000");
        EXPECT_EQ(png->text("Comment"), image.text("Comment"));
        // QString compares null and empty as equal, so this accepts either for a key the file
        // lacks.
        EXPECT_EQ(png->text("Missing"), QString());
        const QImage expected = QImage(path).convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(png->decode().convertToFormat(QImage::Format_ARGB32), expected);
    }
}

TEST(ThumbnailPng, RejectsWhatNoCacheEntryIs)
{
    QTemporaryDir folder;
    const QString good = writePng(folder, "good.png", picture(QImage::Format_RGB32), 85);
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = goodFile.readAll();
    // The file is closed when the lambda returns, so its bytes are on disk before read() opens the
    // path.
    const auto write = [&](const QString& name, const QByteArray& contents) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return file.fileName();
    };

    EXPECT_FALSE(ThumbnailPng::read(write("empty.png", {})).has_value());
    EXPECT_FALSE(ThumbnailPng::read(write("text.png", "not a png at all")).has_value());
    EXPECT_FALSE(ThumbnailPng::read(folder.filePath("missing.png")).has_value());
    // One pixel over 1024, the largest cache edge, and only in width: one side too long is enough
    // to be refused.
    QImage big(1025, 10, QImage::Format_RGB32);
    big.fill(Qt::gray);
    EXPECT_FALSE(ThumbnailPng::read(writePng(folder, "big.png", big, 85)).has_value());
    QImage deep(10, 10, QImage::Format_RGBA64);
    deep.fill(Qt::gray);
    EXPECT_FALSE(ThumbnailPng::read(writePng(folder, "deep.png", deep, 85)).has_value());

    // Cut in the pixel data: read, but the pixels don't decode.
    const std::optional<ThumbnailPng> truncated
        = ThumbnailPng::read(write("truncated.png", bytes.left(bytes.size() - 400)));
    // Both outcomes pass: read() may refuse the file, or accept it and leave the failure to
    // decode().
    if (truncated) {
        EXPECT_TRUE(truncated->decode().isNull());
    }
    // A chunk length pointing past the end.
    QByteArray overlong = bytes;
    // Byte 8 follows the signature and is the high byte of the first chunk's big-endian length: 13
    // becomes 0x7F00000D, over two billion.
    overlong[8] = '\x7F';
    EXPECT_FALSE(ThumbnailPng::read(write("overlong.png", overlong)).has_value());
}

TEST(ThumbnailPng, EncodedEntriesAreValidPngsThatReadBackExactly)
{
    QTemporaryDir folder;
    const QHash<QString, QString> texts {
        { "Thumb::URI", "file:///home/someone/Pictures/a%20rather%20long%20folder%20name/IMG_0001.jpg" },
        { "Thumb::MTime", "1600000000" },
        { "Comment", QString::fromUtf8("Schnee \xE2\x98\x83 im M\xC3\xA4rz") },
    };
    for (const QImage::Format format : { QImage::Format_RGB32, QImage::Format_ARGB32 }) {
        SCOPED_TRACE(format == QImage::Format_RGB32 ? "RGB" : "RGBA");
        const QImage image = picture(format);
        const QByteArray encoded = ThumbnailPng::encode(image, texts);
        ASSERT_FALSE(encoded.isEmpty());

        // libpng, behind Qt's reader, checks every chunk's CRC: other programs read the entry.
        const QImage byQt = QImage::fromData(encoded, "png");
        ASSERT_FALSE(byQt.isNull());
        EXPECT_EQ(byQt.convertToFormat(QImage::Format_ARGB32), image.convertToFormat(QImage::Format_ARGB32));
        EXPECT_EQ(byQt.text("Thumb::URI"), texts["Thumb::URI"]);
        EXPECT_EQ(byQt.text("Comment"), texts["Comment"]);

        QFile file(folder.filePath("entry.png"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(encoded);
        // Closing flushes the buffered bytes; without it read() could find a shorter file.
        file.close();
        const std::optional<ThumbnailPng> png = ThumbnailPng::read(file.fileName());
        ASSERT_TRUE(png.has_value());
        for (auto text = texts.cbegin(); text != texts.cend(); ++text) {
            EXPECT_EQ(png->text(text.key()), text.value());
        }
        EXPECT_EQ(png->decode().convertToFormat(QImage::Format_ARGB32), image.convertToFormat(QImage::Format_ARGB32));
    }
}
