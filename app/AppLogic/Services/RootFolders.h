#pragma once

#include "Model/FolderItem.h"

#include <vector>

// The root folders of the folder list: the home folder and the folders the user added, which
// are stored in the default database.
class RootFolders {
public:
    RootFolders() = delete;

    // The home folder (not stored) and every stored root folder, in root folder order.
    static std::vector<FolderItemRef> loadRootFolders();
    // Marks the item as a stored root folder and adds it, in one write; false when that failed.
    static bool storeRootFolder(FolderItem& item);
    // Deletes a stored root folder's record; the item keeps its values. False when that failed.
    static bool deleteStoredRootFolder(FolderItem& item);
};
