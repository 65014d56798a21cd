#pragma once

#include <QColor>
#include <QFileSystemWatcher>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <optional>

// Shows one image file scaled to fit, with an optional border. The file is decoded off the main
// thread through the program's decoders (16-bit TIFF and DNG included) and shown when ready, and
// decoded again when it changes on the disk (a print scanned again into the same file).
class VXImageView : public QWidget {
    Q_OBJECT
public:
    explicit VXImageView(QWidget* parent = nullptr);

    std::optional<QColor> borderColor;
    qreal borderWidth = 0;
    qreal cornerRadius = 0;

    // Shows the file (decoded for the view's size); an empty path shows nothing.
    void setImageFile(const QString& path);
    const QString& imageFile() const { return path_; }
    // The decoded image; null while decoding, without a file, or when the file is no image.
    const QImage& image() const { return image_; }
    // The file could not be read as an image.
    bool failed() const { return failed_; }

    QSize sizeHint() const override;

Q_SIGNALS:
    // The decoding of the current file finished (successfully or not).
    void imageReady();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void decode();
    void watch();

    QString path_;
    QFileSystemWatcher watcher_;
    // A file being written sends several changes; it is decoded once they stop.
    QTimer changed_;
    QImage image_;
    bool failed_ = false;
    std::uint64_t generation_ = 0;
    QSize decodedFor_;
};
