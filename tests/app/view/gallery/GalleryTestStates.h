#pragma once

#include "AppLogic/Data/DataState.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

// The data states of the gallery's and folders' view-model and panel tests.
struct GalleryTestStates {
    // The state with these gallery items and this selection in the active folder.
    static DataState galleryState(const DataState& base, const GalleryItemSet& items, const GalleryItemSet& selected,
        bool taggedHidden = true, const GalleryItemSet& tagged = {})
    {
        return base.copyWith({
            .gallery = std::make_shared<const GalleryData>(items),
            .globalImages = std::make_shared<const GlobalImagesData>(taggedHidden, tagged),
            .active = std::make_shared<const ActiveData>(base.active()->folder(), selected, nullptr, nullptr, nullptr),
        });
    }

    static DataState foldersState(const DataState& base, std::vector<FolderItemRef> folders)
    {
        return base.copyWith({ .folders = std::make_shared<const FoldersData>(std::move(folders)) });
    }
};

// A JPEG or PNG of one colour at the path.
inline bool writeColouredImage(const QString& path, const QColor& colour, int width = 320, int height = 240)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path);
}

// Whether a painted colour is of the hue of a strong colour (cells are painted partly see-through).
inline bool hasHueOf(const QColor& painted, const QColor& expected)
{
    const int difference = std::abs(painted.hsvHue() - expected.hsvHue());
    return painted.hsvSaturation() > 100 && std::min(difference, 360 - difference) < 20;
}

// Whether a painted colour is a grey, as the placeholder of a cell without thumbnail.
inline bool isGrey(const QColor& painted)
{
    return painted.hsvSaturation() < 30;
}
