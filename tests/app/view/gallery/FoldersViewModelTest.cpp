#include "view/FoldersViewModel.h"

#include "GalleryTestStates.h"
#include "MainQueueWait.h"
#include "TestViewContext.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FoldersViewModelTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        stored_ = std::make_shared<FolderItem>();
        stored_->setPath(folder_.path());
        stored_->setRealmBacked(true);
        home_ = std::make_shared<FolderItem>();
        home_->setPath(QDir::homePath());
        stores_.publish(GalleryTestStates::foldersState(stores_.data(), { home_, stored_ }));
    }

    QTemporaryDir folder_;
    FolderItemRef stored_;
    FolderItemRef home_;
    TestViewContext stores_;
};

TEST_F(FoldersViewModelTest, TreeFollowsTheStatesFolderListByIdentity)
{
    FoldersViewModel viewModel(stores_.context());
    EXPECT_EQ(viewModel.tree()->rowCount(), 2);
    QSignalSpy reloads(&viewModel, &FoldersViewModel::rootFoldersReloaded);

    // Another state with the same list object: nothing.
    stores_.publish(stores_.data().copyWith());
    EXPECT_EQ(reloads.count(), 0);
    // A new list object with the same folders: the tree is rebuilt.
    stores_.publish(GalleryTestStates::foldersState(stores_.data(), { home_, stored_ }));
    EXPECT_EQ(reloads.count(), 1);
    stores_.publish(GalleryTestStates::foldersState(stores_.data(), { stored_ }));
    EXPECT_EQ(reloads.count(), 2);
    EXPECT_EQ(viewModel.tree()->rowCount(), 1);
}

TEST_F(FoldersViewModelTest, ActivatingSendsTheIntentEveryTime)
{
    FoldersViewModel viewModel(stores_.context());
    const QModelIndex stored = viewModel.tree()->index(1, 0);
    viewModel.activate(stored);
    viewModel.activate(stored);
    ASSERT_EQ(stores_.intents().size(), 2U);
    for (const UserAction& intent : stores_.intents()) {
        const auto* folder = std::get_if<UserActions::Folder>(&intent);
        ASSERT_NE(folder, nullptr);
        const auto* activate = std::get_if<FolderUserActions::Activate>(&folder->action);
        ASSERT_NE(activate, nullptr);
        EXPECT_EQ(activate->folder.shared(), stored_);
    }
    EXPECT_TRUE(stores_.usageEvents().isEmpty());
}

TEST_F(FoldersViewModelTest, OnlyAStoredRootCanBeRemoved)
{
    FoldersViewModel viewModel(stores_.context());
    EXPECT_FALSE(viewModel.canRemove(viewModel.tree()->index(0, 0)));
    viewModel.remove(viewModel.tree()->index(0, 0));
    EXPECT_TRUE(stores_.intents().empty());
    ASSERT_TRUE(viewModel.canRemove(viewModel.tree()->index(1, 0)));
    viewModel.remove(viewModel.tree()->index(1, 0));
    ASSERT_EQ(
        stores_.intentNames(), QStringList { QStringLiteral("folder(action: Pelmora.FolderUserAction.deleteRoot)") });
}

TEST_F(FoldersViewModelTest, ChosenFolderIsAddedAndReportedWithoutItsPath)
{
    FoldersViewModel viewModel(stores_.context());
    const QUrl chosen = QUrl::fromLocalFile(folder_.path());
    viewModel.addChosenFolder(chosen);
    ASSERT_EQ(stores_.intents().size(), 1U);
    const auto& folder = std::get<UserActions::Folder>(stores_.intents().front());
    EXPECT_EQ(std::get<FolderUserActions::AppendRoot>(folder.action).folderURL, chosen);
    EXPECT_EQ(stores_.usageEvents(), QStringList { QStringLiteral("SideBar-FolderAddedByClick") });
    for (const QString& event : stores_.usageEvents()) {
        EXPECT_FALSE(event.contains(folder_.path()));
    }

    // Nothing chosen: nothing sent, nothing reported.
    stores_.clearRecords();
    viewModel.addChosenFolder(QUrl());
    EXPECT_TRUE(stores_.intents().empty());
    EXPECT_TRUE(stores_.usageEvents().isEmpty());
}

TEST_F(FoldersViewModelTest, DroppedFolderIsAddedWithoutEventAndDroppedFileIsRefused)
{
    FoldersViewModel viewModel(stores_.context());
    const QString file = folder_.filePath(QStringLiteral("scan.jpg"));
    ASSERT_TRUE(writeColouredImage(file, Qt::red));
    EXPECT_FALSE(FoldersViewModel::canAcceptDrop(QUrl::fromLocalFile(file)));
    viewModel.addDroppedFolder(QUrl::fromLocalFile(file));
    EXPECT_TRUE(stores_.intents().empty());

    EXPECT_TRUE(FoldersViewModel::canAcceptDrop(QUrl::fromLocalFile(folder_.path())));
    viewModel.addDroppedFolder(QUrl::fromLocalFile(folder_.path()));
    EXPECT_EQ(
        stores_.intentNames(), QStringList { QStringLiteral("folder(action: Pelmora.FolderUserAction.appendRoot)") });
    EXPECT_TRUE(stores_.usageEvents().isEmpty());
}

TEST_F(FoldersViewModelTest, FoldingReportsItsEventOnly)
{
    FoldersViewModel viewModel(stores_.context());
    viewModel.didFoldAll();
    EXPECT_TRUE(stores_.intents().empty());
    EXPECT_EQ(stores_.usageEvents(), QStringList { QStringLiteral("SideBar-FoldClick") });
}

}
