/*
 * Builds the inputs that reducer tests start from: a complete DataState in memory, and real image
 * files on disk whose tags can then be set. The two file helpers report failure through their bool
 * result, so a test has to check it before relying on the file.
 */
#pragma once

#include "AppLogic/Data/DataState.h"

#include <QImage>
#include <QProcess>
#include <QString>

// A state with the given root folders, active part and settings, and empty other parts.
inline DataState reducerTestState(
    std::vector<FolderItemRef> folders, ActiveDataRef active, SettingsDataRef settings = SettingsData::defaults())
{
    return DataState(std::make_shared<const FoldersData>(std::move(folders)),
        std::make_shared<const GalleryData>(GalleryItemSet {}),
        std::make_shared<const GlobalImagesData>(true, GalleryItemSet {}), std::move(active),
        std::make_shared<const PlacesData>(std::vector<PlaceRef> {}),
        std::make_shared<const PeopleData>(QStringList {}, QStringList {}, QStringList {}, QStringList {}),
        std::move(settings));
}

inline bool writeTestImage(const QString& path, const char* format, int width = 32, int height = 24)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A QImage built from a size starts with uninitialised pixels, so the fill makes the saved
    // picture the same on each run.
    image.fill(Qt::darkCyan);
    return image.save(path, format);
}

// Sets the tags with the exiftool program, in place.
inline bool setTagsWithExiftool(const QString& path, const QStringList& assignments)
{
    QProcess exiftool;
    exiftool.start(QStringLiteral("exiftool"),
        QStringList { QStringLiteral("-q"), QStringLiteral("-overwrite_original") } + assignments
            + QStringList { path });
    // The wait also gives false when the program could not be started or still runs after 60
    // seconds; the exit code counts only once it has finished.
    return exiftool.waitForFinished(60000) && exiftool.exitCode() == 0;
}
