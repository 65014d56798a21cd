/*
 * Checks the folder tree model against real directories in temporary folders. Asking a row whether
 * it has children starts a listing on a worker, and its rows arrive through the main queue, so the
 * tests wait until the row is listed before they read below it. Some tests then change the disk or
 * the list of roots and use persistent indexes to see that surviving rows stay the same rows. The
 * last test uses the folder watcher alone, without a model.
 */
#include "view/FolderTreeModel.h"

#include "CapturedOutput.h"
#include "MainQueueWait.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FolderTreeModelTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        // "9" and "10" tell natural order from text order, ".hidden" has to be left out, and
        // "A/files-only" will hold files but no folder.
        for (const char* name : { "b", "A", "10", "9", ".hidden", "b/inner", "A/files-only" }) {
            ASSERT_TRUE(QDir(folder_.path()).mkpath(QString::fromLatin1(name)));
        }
        for (const char* name : { "p.jpg", "A/files-only/scan.jpg", "A/files-only/notes.txt" }) {
            QFile file(folder_.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        root_ = std::make_shared<FolderItem>();
        root_->setPath(folder_.path());
        // This flag makes the root a stored one; a root without it answers false for
        // StoredRootRole.
        root_->setRealmBacked(true);
        model_.setRootFolders({ root_ });
    }

    // Reads the rows the model has at this moment, so it can be polled inside a wait while folders
    // come and go.
    QStringList childNames(const QModelIndex& parent) const
    {
        QStringList names;
        for (int row = 0; row < model_.rowCount(parent); ++row) {
            names << model_.index(row, 0, parent).data().toString();
        }
        return names;
    }

    // Asks the way a tree view asks about a row it shows, then waits for the listing.
    bool listed(const QModelIndex& index)
    {
        // The answer is dropped on purpose: the call is made because it starts the listing. For a
        // folder already listed it starts no second one, so the helper may be called again.
        model_.hasChildren(index);
        return waitOnMainQueue([&] { return model_.isListed(index); });
    }

    // Gives an invalid index when no row has the name. As a parent, an invalid index means the top
    // level, so a misspelt name would lead to the roots instead of failing by itself.
    QModelIndex child(const QModelIndex& parent, const QString& name) const
    {
        for (int row = 0; row < model_.rowCount(parent); ++row) {
            if (model_.index(row, 0, parent).data().toString() == name) {
                return model_.index(row, 0, parent);
            }
        }
        return {};
    }

    QTemporaryDir folder_;
    FolderItemRef root_;
    FolderTreeModel model_ { programViewServices().folders };
    // Checks the model's signals and indexes during every test of the fixture and aborts the run
    // on the first inconsistency. It is declared after the model so that it is destroyed before
    // it.
    QAbstractItemModelTester tester_ { &model_, QAbstractItemModelTester::FailureReportingMode::Fatal };
};

TEST_F(FolderTreeModelTest, ListsVisibleSubfoldersInNaturalOrderAfterTheCallReturns)
{
    // The helper that asks and waits in one go is not used here, because the state between the two
    // steps is what is checked.
    const QModelIndex root = model_.index(0, 0);
    ASSERT_TRUE(root.isValid());
    EXPECT_EQ(root.data().toString(), QFileInfo(folder_.path()).fileName());
    // The listing is not done within the call: the rows come when the worker is done.
    EXPECT_FALSE(model_.hasChildren(root));
    EXPECT_EQ(model_.rowCount(root), 0);
    ASSERT_TRUE(waitOnMainQueue([&] { return model_.isListed(root); }));
    // As text "10" would come before "9"; natural order compares the numbers. The hidden folder
    // and p.jpg have no row.
    EXPECT_EQ(childNames(root), (QStringList { "9", "10", "A", "b" }));
    EXPECT_TRUE(model_.hasChildren(root));
    EXPECT_TRUE(model_.index(0, 0, root).data(FolderTreeModel::PathRole).toString().startsWith(folder_.path()));
}

TEST_F(FolderTreeModelTest, EachFolderIsListedOnce)
{
    // Every folder of the tree shown and asked about, until nothing is left to list.
    std::vector<QPersistentModelIndex> folders { model_.index(0, 0) };
    // The list grows while it is walked, so the loop counts by index; appending may move the
    // elements and would invalidate iterators. Persistent indexes stay right while listings insert
    // rows elsewhere in the tree.
    for (size_t next = 0; next < folders.size(); ++next) {
        ASSERT_TRUE(listed(folders[next]));
        for (int row = 0; row < model_.rowCount(folders[next]); ++row) {
            folders.emplace_back(model_.index(row, 0, folders[next]));
        }
    }
    drainMainQueue();
    // The root, 9, 10, A, b, A/files-only and b/inner.
    EXPECT_EQ(folders.size(), 7U);
    // One listing for each of the seven folders, including those that turned out to have no
    // sub-folders.
    EXPECT_EQ(model_.listingsStarted(), 7);

    // Asks again in both ways a view can, through hasChildren and through fetchMore. The count has
    // to stay at 7 after three rounds over all folders.
    for (int round = 0; round < 3; ++round) {
        for (const QPersistentModelIndex& folder : folders) {
            model_.hasChildren(folder);
            if (model_.canFetchMore(folder)) {
                model_.fetchMore(folder);
            }
        }
    }
    drainMainQueue();
    EXPECT_EQ(model_.listingsStarted(), 7);
}

TEST_F(FolderTreeModelTest, FolderWithOnlyFilesIsNotExpandable)
{
    const QModelIndex root = model_.index(0, 0);
    ASSERT_TRUE(listed(root));
    const QModelIndex folderA = child(root, QStringLiteral("A"));
    ASSERT_TRUE(listed(folderA));
    const QModelIndex filesOnly = child(folderA, QStringLiteral("files-only"));
    ASSERT_TRUE(filesOnly.isValid());
    // An unlisted folder can also answer that it has no children, as the root does in the first
    // test. The false below therefore says something about the folder only once its listing is
    // done.
    ASSERT_TRUE(listed(filesOnly));
    EXPECT_FALSE(model_.hasChildren(filesOnly));
    EXPECT_EQ(model_.rowCount(filesOnly), 0);
}

TEST_F(FolderTreeModelTest, FoldersMadeOrRemovedOutsideTheProgramAppearAndGo)
{
    const QModelIndex root = model_.index(0, 0);
    ASSERT_TRUE(listed(root));
    const QModelIndex folderB = child(root, QStringLiteral("b"));
    ASSERT_TRUE(listed(folderB));
    // Removing "10" moves "b" from row 3 to row 2. A plain index would be stale after that, while
    // the persistent one follows the row.
    const QPersistentModelIndex keptB(folderB);

    ASSERT_TRUE(QDir(folder_.path()).mkdir(QStringLiteral("Scans 1998")));
    // Nothing asks the model for a new listing here: the wait only reads names, so the row has to
    // come from the model noticing the change on disk.
    ASSERT_TRUE(waitOnMainQueue([&] { return childNames(root).contains(QStringLiteral("Scans 1998")); }));
    EXPECT_EQ(childNames(root), (QStringList { "9", "10", "A", "b", "Scans 1998" }));

    ASSERT_TRUE(QDir(folder_.filePath(QStringLiteral("10"))).removeRecursively());
    ASSERT_TRUE(waitOnMainQueue([&] { return !childNames(root).contains(QStringLiteral("10")); }));
    EXPECT_EQ(childNames(root), (QStringList { "9", "A", "b", "Scans 1998" }));
    // The rows that stayed are the same rows, with what was listed below them.
    ASSERT_TRUE(keptB.isValid());
    EXPECT_EQ(childNames(keptB), QStringList { "inner" });

    // The change is now one level further down, which shows that a listed sub-folder is followed
    // as well as the root.
    ASSERT_TRUE(QDir(folder_.filePath(QStringLiteral("b"))).mkdir(QStringLiteral("deeper")));
    ASSERT_TRUE(waitOnMainQueue([&] { return childNames(keptB).contains(QStringLiteral("deeper")); }));
}

TEST_F(FolderTreeModelTest, OnlyStoredRootsAreRemovable)
{
    auto home = std::make_shared<FolderItem>();
    home->setPath(folder_.filePath(QStringLiteral("A")));
    // Replaces the fixture's single root. Roots appear in the order given, so the one without the
    // stored flag is row 0 and the stored one row 1.
    model_.setRootFolders({ home, root_ });
    const QModelIndex homeRow = model_.index(0, 0);
    const QModelIndex storedRow = model_.index(1, 0);
    EXPECT_FALSE(homeRow.data(FolderTreeModel::StoredRootRole).toBool());
    EXPECT_TRUE(storedRow.data(FolderTreeModel::StoredRootRole).toBool());
    ASSERT_TRUE(listed(storedRow));
    // The role belongs to the root itself and is not inherited by the folders below it.
    EXPECT_FALSE(model_.index(0, 0, storedRow).data(FolderTreeModel::StoredRootRole).toBool());
}

TEST_F(FolderTreeModelTest, UnreadableFolderListsNothing)
{
    // A folder that cannot be listed gives no value, which a caller can tell apart from an empty
    // list.
    EXPECT_FALSE(listVisibleSubfolders(folder_.filePath(QStringLiteral("missing"))).has_value());
    const std::optional<QStringList> listed = listVisibleSubfolders(folder_.path());
    ASSERT_TRUE(listed.has_value());
    EXPECT_FALSE(listed->join(QLatin1Char(' ')).contains(QStringLiteral(".hidden")));
    EXPECT_FALSE(listed->join(QLatin1Char(' ')).contains(QStringLiteral("p.jpg")));
}

// A listing of many sub-folders makes their bookmarks on the worker and logs one line, not one
// per sub-folder.
TEST_F(FolderTreeModelTest, AListingLogsOneLineAndBookmarksEverySubfolder)
{
    QTemporaryDir many;
    ASSERT_TRUE(many.isValid());
    for (int index = 0; index < 40; ++index) {
        ASSERT_TRUE(QDir(many.path()).mkdir(QStringLiteral("roll %1").arg(index)));
    }
    auto root = std::make_shared<FolderItem>();
    root->setPath(many.path());
    model_.setRootFolders({ root });
    const QModelIndex listedRoot = model_.index(0, 0);
    bool done = false;
    // The capture returns the printed text, so the result of the wait is carried out through a
    // variable.
    const QString output = QString::fromStdString(capturedOutput([&] { done = listed(listedRoot); }));
    ASSERT_TRUE(done);
    ASSERT_EQ(model_.rowCount(listedRoot), 40);
    // Listings of the sub-folders themselves may follow while the root's is awaited: each its one line.
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // All 40 sub-folders are new because this root has not been listed before.
    const QString rootLine = QStringLiteral("listed 40 sub-folders, 40 new, of: \"%1\"").arg(many.path());
    EXPECT_EQ(lines.count(rootLine), 1) << output.left(400).toStdString();
    for (const QString& line : lines) {
        EXPECT_TRUE(line.startsWith(QStringLiteral("listed "))) << line.toStdString();
    }
    // At most 41 lines: one for the root and one for each of the 40 sub-folders.
    EXPECT_LE(lines.size(), 41) << output.left(400).toStdString();
    for (int row = 0; row < 40; ++row) {
        const FolderItemRef child = model_.folderAt(model_.index(row, 0, listedRoot));
        ASSERT_NE(child, nullptr);
        // The services used here make a bookmark that is the path in UTF-8, so it can be compared
        // without resolving it.
        EXPECT_EQ(child->bookmark(), std::optional<QByteArray>(child->path().toUtf8()));
    }
}

// Roots that stay keep their rows and what was listed below them when roots come and go.
TEST_F(FolderTreeModelTest, RootsThatStayKeepTheirRowsWhenOthersComeAndGo)
{
    const QPersistentModelIndex kept(model_.index(0, 0));
    ASSERT_TRUE(listed(kept));
    auto other = std::make_shared<FolderItem>();
    other->setPath(folder_.filePath(QStringLiteral("A")));
    // The state may hand the same folder as a new record.
    auto sameRoot = std::make_shared<FolderItem>();
    sameRoot->setPath(root_->path());
    sameRoot->setRealmBacked(true);
    // The kept row is both the place where the first root must stand after the step and the
    // position of its record in the step's list.
    struct Step {
        const char* name;
        std::vector<FolderItemRef> roots;
        int keptRow;
    };
    const Step steps[] = {
        { "one added after it", { root_, other }, 0 },
        { "one added before it", { other, root_ }, 1 },
        { "its own record anew", { other, sameRoot }, 1 },
        { "the others gone", { sameRoot }, 0 },
    };
    // The steps build on one another: each list replaces the one set by the step before. In the
    // third only the record changes, from root_ to sameRoot, while the rows stay as they were.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        model_.setRootFolders(step.roots);
        ASSERT_EQ(model_.rowCount(), int(step.roots.size()));
        ASSERT_TRUE(kept.isValid());
        EXPECT_EQ(kept.row(), step.keptRow);
        EXPECT_EQ(childNames(kept), (QStringList { "9", "10", "A", "b" }));
        EXPECT_TRUE(model_.isListed(kept));
        // The row is the old one, but the record behind it has to be the one handed in last.
        EXPECT_EQ(model_.folderAt(kept), step.roots[size_t(step.keptRow)]);
    }
}

// A folder watched twice stays watched while either watch lives, and a watch may outlive its
// watcher.
TEST(FolderWatcherTest, AFolderStaysWatchedUntilItsLastWatchGoes)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto watcher = std::make_shared<FolderWatcher>();
    int firstChanges = 0;
    int secondChanges = 0;
    // The returned handle is the watch itself: the folder is watched for this callback as long as
    // the handle lives.
    std::shared_ptr<void> first = watcher->watch(folder.path(), [&firstChanges] { ++firstChanges; });
    std::shared_ptr<void> second = watcher->watch(folder.path(), [&secondChanges] { ++secondChanges; });

    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("one")));
    // Waits for more than zero calls instead of exactly one, as the number of notifications for
    // one new folder is not fixed here.
    ASSERT_TRUE(waitOnMainQueue([&] { return firstChanges > 0 && secondChanges > 0; }));

    first.reset();
    // The second count serves as the clock: once it has risen, the change has been delivered, and
    // an unchanged first count shows that the dropped watch is silent.
    const int firstBefore = firstChanges;
    const int secondBefore = secondChanges;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("two")));
    ASSERT_TRUE(waitOnMainQueue([&] { return secondChanges > secondBefore; }));
    EXPECT_EQ(firstChanges, firstBefore);

    // The watcher goes first on purpose, so the remaining watch has to end without it.
    watcher.reset();
    second.reset();
}

}
