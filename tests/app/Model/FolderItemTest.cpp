/*
 * Tests FolderItem on real temporary folders: listing sub-folders, resolving a bookmark to a URL,
 * counting access, and changing the folder an item points to. An item gets its path and bookmark
 * first; the tests then move or delete the folder underneath and check what the item still
 * answers. The last two use a temporary database as well, to tell a stored root folder from a
 * sub-folder that lives only in memory.
 */
#include "Model/FolderItem.h"

#include "CapturedOutput.h"
#include "TemporaryDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QStringList childNames(const FolderItem& item)
{
    QStringList names;
    for (const FolderItemRef& child : item.childItems()) {
        names << lastPathComponent(child->path());
    }
    return names;
}

// The folder has to exist when this is called, because createBookmark gives no bookmark for a
// missing one. The item is not marked as backed by the database; a test that needs that sets it
// itself.
FolderItemRef itemFor(const QString& path)
{
    auto item = std::make_shared<FolderItem>();
    item->setPath(path);
    item->setBookmark(createBookmark(QUrl::fromLocalFile(path)));
    return item;
}

class FolderItemTest : public testing::Test {
protected:
    QTemporaryDir folder_;
};

}

TEST_F(FolderItemTest, ListsVisibleSubFoldersInNaturalOrder)
{
    QDir root(folder_.path());
    // Five folders and a file give four children: ".x" is hidden and "p.jpg" is no folder. Natural
    // order puts "9" before "10", where a plain comparison of characters would put "10" first.
    for (const char* name : { "b", "A", "10", "9", ".x" }) {
        root.mkdir(name);
    }
    QFile file(root.filePath("p.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const FolderItemRef item = itemFor(folder_.path());
    EXPECT_TRUE(item->description().endsWith(", not loaded>"));
    item->loadChildItems();
    EXPECT_EQ(childNames(*item), QStringList({ "9", "10", "A", "b" }));
    EXPECT_EQ(item->description(), "<FolderItem:  " + lastPathComponent(folder_.path()) + ", has 4 child items>");
    for (const FolderItemRef& child : item->childItems()) {
        EXPECT_FALSE(child->realmBacked());
        EXPECT_FALSE(child->rowId());
        EXPECT_EQ(child->bookmark(), child->path().toUtf8());
    }
    EXPECT_EQ(item->accessCount(), 0) << "listing stops the access it started";

    // Holding the old child keeps it alive, so a new item cannot reuse its address and look like
    // the same object.
    const FolderItemRef firstChild = item->childItems().front();
    item->loadChildItems();
    EXPECT_NE(item->childItems().front(), firstChild) << "a second listing builds new items";
}

TEST_F(FolderItemTest, FolderThatCannotBeListedKeepsItsChildren)
{
    QDir(folder_.path()).mkdir("Sub");
    const FolderItemRef item = itemFor(folder_.filePath("Sub"));
    QDir(item->path()).mkdir("Inner");
    item->loadChildItems();
    ASSERT_EQ(childNames(*item), QStringList({ "Inner" }));
    // With the folder gone the second listing fails. The earlier children have to stay, since
    // replacing them with an empty list would make a folder that is briefly unreachable look
    // empty.
    QDir(item->path()).removeRecursively();
    item->loadChildItems();
    EXPECT_EQ(childNames(*item), QStringList({ "Inner" }));
    EXPECT_TRUE(item->loaded());
}

TEST_F(FolderItemTest, MovedFolderFallsBackToItsPathOnce)
{
    QDir(folder_.path()).mkdir("Scans");
    const FolderItemRef item = itemFor(folder_.filePath("Scans"));
    EXPECT_EQ(item->resolvedUrl(), QUrl::fromLocalFile(folder_.filePath("Scans")));
    ASSERT_TRUE(QDir(folder_.path()).rename("Scans", "Moved"));

    QUrl resolved;
    // Starts as true so that the false checked below can only come from requestAccess.
    bool granted = true;
    const std::string output = capturedOutput([&] {
        // The bookmark no longer resolves after the rename, so the item answers with its stored
        // path, even though nothing is there any more.
        resolved = item->resolvedUrl();
        granted = item->requestAccess();
    });
    EXPECT_EQ(resolved, QUrl::fromLocalFile(folder_.filePath("Scans")));
    EXPECT_FALSE(granted);
    EXPECT_NE(output.find("resolve url failed"), std::string::npos) << output;
    EXPECT_NE(output.find("request access failed to folder: \""), std::string::npos) << output;
    // A refused request must not be counted, or a later stopAccess would be expected for it.
    EXPECT_EQ(item->accessCount(), 0);
}

TEST_F(FolderItemTest, ItemWithoutBookmarkUsesItsPath)
{
    FolderItem item;
    item.setPath(folder_.path());
    EXPECT_EQ(item.resolvedUrl(), QUrl::fromLocalFile(folder_.path()));
    EXPECT_EQ(item.url(), QUrl::fromLocalFile(folder_.path()));
    EXPECT_TRUE(item.requestAccess());
    EXPECT_TRUE(item.requestAccess());
    // Requests are counted, not just noted: two requests and one stop leave 2 - 1 = 1, so access
    // is still held.
    item.stopAccess();
    EXPECT_EQ(item.accessCount(), 1);
}

TEST_F(FolderItemTest, BookmarkOfAMissingFolderFails)
{
    std::optional<QByteArray> bookmark;
    const std::string output
        = capturedOutput([&] { bookmark = createBookmark(QUrl::fromLocalFile(folder_.filePath("missing"))); });
    EXPECT_FALSE(bookmark);
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the output begins with the prefix.
    EXPECT_EQ(output.rfind("error: ", 0), 0u) << output;
}

TEST_F(FolderItemTest, UpdateUrlOfAStoredRootWritesTheDatabase)
{
    TemporaryDatabase temporary;
    QDir(folder_.path()).mkdir("New");
    const FolderItemRef item = itemFor(folder_.path());
    Database& database = Database::defaultDatabase();
    item->setRealmBacked(true);
    ASSERT_TRUE(database.write([&] { database.add(*item); }));

    // Called outside any write, because for a stored root updateUrl runs its own transaction. The
    // reader below finds the new path and a renewed bookmark in the one existing row.
    item->updateUrl(QUrl::fromLocalFile(folder_.filePath("New")));

    Database reader(temporary.configuration());
    const auto stored = reader.objects<FolderItem>();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.front()->path(), folder_.filePath("New"));
    EXPECT_EQ(stored.front()->bookmark(), folder_.filePath("New").toUtf8());
}

TEST_F(FolderItemTest, UpdateUrlOfASubFolderStoresNothing)
{
    TemporaryDatabase temporary;
    const FolderItemRef item = itemFor(folder_.path());
    // The item was never marked as backed by the database, so only the object changes: it has the
    // new path but gets no row id, and the table stays empty.
    item->updateUrl(QUrl::fromLocalFile(QDir::tempPath()));
    EXPECT_EQ(item->path(), QDir::tempPath());
    EXPECT_FALSE(item->rowId());
    EXPECT_TRUE(Database::defaultDatabase().objects<FolderItem>().empty());
}
