/*
 * Fills the service table with plain functions and one folder watcher.
 */
#include "view/ViewServices.h"

#include "AppLogic/Services/GedcomFiles.h"

#include <utility>

ViewServices programViewServices()
{
    // Each call makes a new watcher. The lambda below owns a share of it, so it lives as long as
    // some copy of the watch function does.
    const auto watcher = std::make_shared<FolderWatcher>();
    return ViewServices {
        .folders = {
            .list = &listSubfoldersOffMainThread,
            .watch = [watcher](const QString& path,
                         std::function<void()> changed) { return watcher->watch(path, std::move(changed)); },
        },
        .checkScanFile = &FolderFiles::checkScanFile,
        .fileStamp = &FolderFiles::fileStamp,
        .isVisibleFolder = &FolderFiles::isVisibleFolder,
        .readGedcomFile = &readGedcomFileOffMainThread,
        .readListFile = &ListFiles::readFile,
    };
}
