#pragma once

#include <QString>

// Why a gallery item could not draw its thumbnail.
struct GalleryItemError {
    enum class Case { failedImageSource };

    Case kind = Case::failedImageSource;
    QString desc;

    static GalleryItemError failedImageSource(QString desc);

    // For example: failedImageSource(desc: "Image source is nil")
    QString printedForm() const;
};
