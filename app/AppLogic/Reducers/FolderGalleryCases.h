#pragma once

#include "AppLogic/Data/DataState.h"
#include "AppLogic/Reducers/DataServices.h"

#include <QStringList>
#include <QUrl>

#include <vector>

// The image files of the folder itself (no sub-folders, no hidden files) whose lower-case
// extension is one of the extensions; only regular files count.
GalleryItemSet scanGalleryItems(const FolderItemRef& folder, const QStringList& extensions);

// Ends the access to the active folder and empties the gallery and the active part.
DataState deactivateActiveFolder(const DataState& state);

// The items without the very item, in their order, with its record deleted when it is stored.
// When the record cannot be deleted (printed), the items stay as they are.
std::vector<FolderItemRef> removeRootFolder(
    const FolderItemRef& item, const std::vector<FolderItemRef>& items, const RootFolderService& rootFolders);

// The items with a new stored root folder for the URL, sorted. None, with a printed line, when
// the folder is in the list already or cannot be stored.
std::optional<std::vector<FolderItemRef>> addRootFolder(
    const QUrl& url, const std::vector<FolderItemRef>& items, const RootFolderService& rootFolders);

// May the file be picked as a front or back scan: a regular file with one of the extensions.
bool isSupportedImageFile(const QUrl& url, const QStringList& extensions);

// May the URL become a root folder: an existing folder.
bool isVisibleFolder(const QUrl& url);
