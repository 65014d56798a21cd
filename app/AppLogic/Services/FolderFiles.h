#pragma once

#include "Model/FolderItem.h"
#include "Model/GalleryItem.h"
#include "Model/ScanFileCheck.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <optional>

// What the disk says of a local file offered as a front or back scan.
struct ScanFileStatus {
    enum class Kind {
        // A folder, whatever its name.
        folder,
        // Nothing is there.
        missing,
        // There is something, but no regular file with one of the extensions.
        notAnEnabledImage,
        // An image file by its name that can't be used as a scan: `problem` says why.
        unusable,
        usable,
    };
    Kind kind = Kind::missing;
    std::optional<ScanFileProblem> problem;
};

// What tells a changed file: its time of last change and its size; both unset when it is gone.
struct FileStamp {
    QDateTime modified;
    qint64 size = -1;
    bool operator==(const FileStamp&) const = default;
};

// The folders and image files on the disk that the folder list and the gallery show.
class FolderFiles {
public:
    FolderFiles() = delete;

    // The image files of the folder itself (no sub-folders, no hidden files) whose lower-case
    // extension is one of the extensions; only regular files count. In natural order of their URL
    // texts (sortGalleryItems), never null.
    static GalleryItemListRef scanGalleryItems(const FolderItemRef& folder, const QStringList& extensions);

    // Two paths name the same folder when they resolve to the same place.
    static QString folderKey(const QString& path);

    // A new folder item for the URL, with its bookmark; not stored.
    static FolderItemRef makeFolderItem(const QUrl& url);

    // May the file be picked as a front or back scan: a regular file with one of the extensions.
    static bool isSupportedImageFile(const QUrl& url, const QStringList& extensions);

    // Looks at the local file before it is taken as a front or back scan: what is there, and for a
    // regular file with one of the extensions whether it is a single scan within `pixelLimit`
    // pixels (see `scanFileProblem`).
    static ScanFileStatus checkScanFile(const QUrl& url, const QStringList& extensions, int64_t pixelLimit);

    // The stamp of the local file as it is now.
    static FileStamp fileStamp(const QUrl& url);

    // May the URL become a root folder: an existing folder.
    static bool isVisibleFolder(const QUrl& url);
};
