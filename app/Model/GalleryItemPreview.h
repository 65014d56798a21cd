#pragma once

#include <QUrl>

// What the preview window shows for a gallery item: the image file.
class GalleryItemPreview {
public:
    explicit GalleryItemPreview(QUrl previewItemURL);

    const QUrl& previewItemURL() const { return previewItemURL_; }

private:
    const QUrl previewItemURL_;
};
