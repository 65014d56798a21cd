#pragma once

#include "AppLogic/Services/FolderFiles.h"
#include "AppLogic/Services/FolderListing.h"
#include "AppLogic/Services/ListFiles.h"
#include "base/GedcomImport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What the view-models reach of the disk, each a small function interface that does its reading
// at the edge: the view-models only compute from what comes back, and send.
// `programViewServices` makes the program's.

// The sub-folders of the folder tree.
struct FolderListingService {
    using Listed = std::optional<std::vector<ListedFolder>>;
    // Lists the visible sub-folders, with their bookmarks, of the folder the bookmark names (else of
    // the path) off the main thread; `done` runs on the main thread after the call has returned,
    // with none when the folder can't be read.
    std::function<void(
        const std::optional<QByteArray>& bookmark, const QString& path, std::function<void(Listed listed)> done)>
        list;
    // Watches a folder while the handle lives; `changed` runs on the main thread whenever its
    // entries change.
    std::function<std::shared_ptr<void>(const QString& path, std::function<void()> changed)> watch;
};

struct ViewServices {
    FolderListingService folders;
    // What the disk says of a local file offered as a front or back scan, with the enabled
    // extensions and the settings' pixel limit.
    std::function<ScanFileStatus(const QUrl& file, const QStringList& extensions, int64_t pixelLimit)> checkScanFile;
    // The time of last change and the size of a local file, which tell when it has changed.
    std::function<FileStamp(const QUrl& file)> fileStamp;
    // Whether the URL names a folder that may become a root folder.
    std::function<bool(const QUrl& url)> isVisibleFolder;
    // Reads a GEDCOM file off the main thread; `done` runs on the main thread after the call has
    // returned, with the names read or why none were.
    std::function<void(const QString& path, std::function<void(const GedcomImport& imported)> done)> readGedcomFile;
    // The text of a list file in the settings folder, read as the list files read it.
    std::function<ListFiles::FileText(const QString& fileName)> readListFile;
};

// The program's: the files on the disk, and a folder watcher of their own.
ViewServices programViewServices();
