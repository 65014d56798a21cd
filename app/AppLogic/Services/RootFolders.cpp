/*
 * Builds the list of root folders from the home variable and the stored records, and adds or
 * deletes those records. An item's realmBacked mark tells whether there is a record to delete, so
 * storing sets it together with the add.
 */
#include "AppLogic/Services/RootFolders.h"

#include "AppLogic/Data/DataState.h"
#include "Model/Database.h"
#include "base/Paths.h"

std::vector<FolderItemRef> RootFolders::loadRootFolders()
{
    std::vector<FolderItemRef> items;
    if (const std::optional<QString> homePath = Paths::homeVariable()) {
        const QUrl home = QUrl::fromLocalFile(*homePath);
        auto homeItem = std::make_shared<FolderItem>();
        homeItem->setPath(home.toLocalFile());
        homeItem->setBookmark(createBookmark(home));
        items.push_back(std::move(homeItem));
    }
    for (FolderItemRef& stored : Database::defaultDatabase().objects<FolderItem>()) {
        items.push_back(std::move(stored));
    }
    FoldersData::sortRootFolders(items);
    return items;
}

bool RootFolders::storeRootFolder(FolderItem& item)
{
    Database& database = Database::defaultDatabase();
    const bool wasRealmBacked = item.realmBacked();
    const bool stored = database.write([&] {
        // Set before the add, which reads the item's values for the new row.
        item.setRealmBacked(true);
        database.add(item);
    });
    // A failed write restores the item's row id but knows nothing of this mark, so it is put back
    // here.
    if (!stored) {
        item.setRealmBacked(wasRealmBacked);
    }
    return stored;
}

bool RootFolders::deleteStoredRootFolder(FolderItem& item)
{
    // An item without a record counts as deleted, and the database is not touched.
    if (!item.realmBacked()) {
        return true;
    }
    Database& database = Database::defaultDatabase();
    return database.write([&] { database.remove(item); });
}
