/*
 * Checks the list of root folders, which joins the folders stored in the database with the user's
 * home folder. The fixture supplies a temporary database and real folders on disk, and ScopedHome
 * points HOME at a folder chosen by the test. Folders have to be stored before the list is loaded,
 * and HOME is read from the environment during the load.
 */
#include "AppLogic/Services/RootFolders.h"
#include "base/Paths.h"

#include "TemporaryDatabase.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// HOME set to the value, or unset without one, for the object's lifetime.
class ScopedHome {
public:
    // The old value is read in the initializer list, before the body changes the variable.
    explicit ScopedHome(const std::optional<QByteArray>& value)
        : old_(qgetenv("HOME"))
    {
        if (value) {
            qputenv("HOME", *value);
        } else {
            qunsetenv("HOME");
        }
    }
    ~ScopedHome() { qputenv("HOME", old_); }

private:
    QByteArray old_;
};

// Reduces the items to their last path component and marks those not backed by the database, so
// one list comparison covers both order and origin.
QStringList names(const std::vector<FolderItemRef>& items)
{
    QStringList result;
    for (const FolderItemRef& item : items) {
        result << lastPathComponent(item->path()) + (item->realmBacked() ? "" : "(home)");
    }
    return result;
}

class RootFoldersTest : public testing::Test {
protected:
    // Makes the folder on disk before its bookmark is created from the path, then stores it. The
    // returned item is the one stored, so a test can delete it later.
    FolderItemRef stored(const QString& relativePath)
    {
        QDir(folders_.path()).mkpath(relativePath);
        auto item = std::make_shared<FolderItem>();
        item->setPath(folders_.filePath(relativePath));
        item->setBookmark(createBookmark(QUrl::fromLocalFile(item->path())));
        EXPECT_TRUE(RootFolders::storeRootFolder(*item));
        return item;
    }

    TemporaryDatabase database_;
    QTemporaryDir folders_;
};

}

TEST_F(RootFoldersTest, HomeIsSortedInWithTheStoredFolders)
{
    QDir(folders_.path()).mkpath("zoe");
    ScopedHome home(QFile::encodeName(folders_.filePath("zoe")));
    stored("x/Pictures");
    stored("one/Scans");
    stored("two/Scans");
    stored("Pic10");
    stored("Pic2");
    const std::vector<FolderItemRef> items = RootFolders::loadRootFolders();
    // Sorting goes by the last path component and treats digits as numbers: Pic2 comes before
    // Pic10, although plain text order would put it after. Home, named zoe, takes its place by
    // name and is not fixed at either end.
    EXPECT_EQ(names(items), QStringList({ "Pic2", "Pic10", "Pictures", "Scans", "Scans", "zoe(home)" }));
    EXPECT_EQ(items[3]->path(), folders_.filePath("one/Scans"));
    EXPECT_EQ(items[4]->path(), folders_.filePath("two/Scans"));
    EXPECT_EQ(items[5]->bookmark(), folders_.filePath("zoe").toUtf8());
    EXPECT_FALSE(items[5]->rowId());
}

TEST_F(RootFoldersTest, UnsetOrEmptyHomeGivesNoHomeItem)
{
    const FolderItemRef scans = stored("Scans");
    for (const std::optional<QByteArray>& value : { std::optional<QByteArray>(""), std::optional<QByteArray>() }) {
        ScopedHome home(value);
        const std::vector<FolderItemRef> items = RootFolders::loadRootFolders();
        EXPECT_EQ(names(items), QStringList { "Scans" }) << (value ? "empty" : "unset");
    }
    // HOME is unset just for the time of this lambda, and its one stored folder is removed first,
    // which leaves nothing to list.
    const std::vector<FolderItemRef> none = [&] {
        ScopedHome home(std::nullopt);
        Database::defaultDatabase().write([&] { Database::defaultDatabase().remove(*scans); });
        return RootFolders::loadRootFolders();
    }();
    EXPECT_TRUE(none.empty());
}

TEST_F(RootFoldersTest, StoredAndDeletedFoldersReachTheFile)
{
    const FolderItemRef first = stored("First");
    const FolderItemRef second = stored("Second");
    EXPECT_TRUE(RootFolders::deleteStoredRootFolder(*first));

    // A second Database on the same configuration reads what was really written, not objects the
    // first one holds in memory.
    Database reader(database_.configuration());
    const auto onDisk = reader.objects<FolderItem>();
    ASSERT_EQ(onDisk.size(), 1u);
    EXPECT_EQ(onDisk.front()->path(), second->path());
    EXPECT_TRUE(onDisk.front()->realmBacked());
    EXPECT_EQ(first->path(), folders_.filePath("First")) << "a deleted folder stays readable";
}
