#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The kinds of image file the gallery lists and the flip-photo panel accepts.
enum class ImageType : int {
    dng = 0,
    tiff = 1,
    png = 2,
    jpeg = 3,
};

std::optional<ImageType> imageTypeFromRawValue(int rawValue);
int rawValue(ImageType type);
QStringList extensionsForImageType(ImageType type);
QStringList extensionsForImageTypes(const std::vector<ImageType>& types);

// The folder a saved flip-photo pair goes into.
enum class SaveLocation : int {
    desktop = 0,
    documents = 1,
};

std::optional<SaveLocation> saveLocationFromRawValue(int rawValue);
int rawValue(SaveLocation location);
// The Desktop folder, or "Pelmora" inside the Documents folder; absent when the user has no such
// folder. The folder is not created here.
std::optional<QString> folderPath(SaveLocation location);
