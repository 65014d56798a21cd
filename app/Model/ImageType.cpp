/*
 * Converts image kinds and save locations between enum values and the integers that stand for
 * them, and turns kinds into file extensions and locations into folder paths. Reading an integer
 * back can fail, so those functions return an optional, while the other direction is a plain cast.
 */
#include "Model/ImageType.h"

#include "base/Paths.h"

std::optional<ImageType> imageTypeFromRawValue(int rawValue)
{
    // The bounds are the first and last enumerators, so 0 to 3 pass while -1 and 4 give nothing; a
    // kind added after jpeg has to move the upper bound.
    if (rawValue < static_cast<int>(ImageType::dng) || rawValue > static_cast<int>(ImageType::jpeg)) {
        return std::nullopt;
    }
    return static_cast<ImageType>(rawValue);
}

int rawValue(ImageType type)
{
    return static_cast<int>(type);
}

QStringList extensionsForImageType(ImageType type)
{
    switch (type) {
    case ImageType::dng:
        return { QStringLiteral("dng") };
    case ImageType::tiff:
        return { QStringLiteral("tif"), QStringLiteral("tiff") };
    case ImageType::png:
        return { QStringLiteral("png") };
    case ImageType::jpeg:
        return { QStringLiteral("jpg"), QStringLiteral("jpeg") };
    }
    // Reached only by a value outside the enum, since each enumerator returns above.
    return {};
}

QStringList extensionsForImageTypes(const std::vector<ImageType>& types)
{
    QStringList extensions;
    for (ImageType type : types) {
        extensions += extensionsForImageType(type);
    }
    return extensions;
}

std::optional<SaveLocation> saveLocationFromRawValue(int rawValue)
{
    if (rawValue < static_cast<int>(SaveLocation::desktop) || rawValue > static_cast<int>(SaveLocation::documents)) {
        return std::nullopt;
    }
    return static_cast<SaveLocation>(rawValue);
}

int rawValue(SaveLocation location)
{
    return static_cast<int>(location);
}

std::optional<QString> folderPath(SaveLocation location)
{
    switch (location) {
    case SaveLocation::desktop: {
        const QString desktop = Paths::desktop();
        return desktop.isEmpty() ? std::nullopt : std::optional<QString>(desktop);
    }
    case SaveLocation::documents: {
        const QString documents = Paths::documents();
        return documents.isEmpty() ? std::nullopt : std::optional<QString>(documents + QStringLiteral("/Pelmora"));
    }
    }
    return std::nullopt;
}
