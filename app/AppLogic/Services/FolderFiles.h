#pragma once

#include "Model/FolderItem.h"
#include "Model/GalleryItem.h"

#include <QString>
#include <QStringList>
#include <QUrl>

// The folders and image files on the disk that the folder list and the gallery show.
class FolderFiles {
public:
    FolderFiles() = delete;

    // The image files of the folder itself (no sub-folders, no hidden files) whose lower-case
    // extension is one of the extensions; only regular files count.
    static GalleryItemSet scanGalleryItems(const FolderItemRef& folder, const QStringList& extensions);

    // Two paths name the same folder when they resolve to the same place.
    static QString folderKey(const QString& path);

    // A new folder item for the URL, with its bookmark; not stored.
    static FolderItemRef makeFolderItem(const QUrl& url);

    // May the file be picked as a front or back scan: a regular file with one of the extensions.
    static bool isSupportedImageFile(const QUrl& url, const QStringList& extensions);

    // May the URL become a root folder: an existing folder.
    static bool isVisibleFolder(const QUrl& url);
};
