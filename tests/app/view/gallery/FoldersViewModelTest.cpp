/*
 * Checks the view model behind the list of folders in both directions: published folder lists have
 * to reach its tree, and user actions have to come out as intents and usage events. The test
 * context records both, so each test makes a view model from it, acts, and reads the records. The
 * fixture puts the home folder in row 0 and a stored folder in row 1, and the tests rely on that
 * order. Whether a dropped URL is a folder is decided by a service in the context, which one test
 * replaces and another calls directly.
 */
#include "view/FoldersViewModel.h"

#include "GalleryTestStates.h"
#include "MainQueueWait.h"
#include "TestViewContext.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The tests keep their view model in a local variable, so it is gone before the stores it was made
// from.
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
        // Published before a view model exists, so a new one starts with both roots. The home
        // folder lacks the stored flag and therefore cannot be removed.
        stores_.publish(GalleryTestStates::foldersState(stores_.data(), { home_, stored_ }));
    }

    QTemporaryDir folder_;
    FolderItemRef stored_;
    FolderItemRef home_;
    TestViewContext stores_;
};

TEST_F(FoldersViewModelTest, TreeFollowsTheStatesFolderListByIdentity)
{
    const std::unique_ptr<FoldersViewModel> viewModel(FoldersViewModel::make(stores_.context()));
    EXPECT_EQ(viewModel->tree()->rowCount(), 2);
    // The spy is connected after the tree was first filled, so it counts later reloads alone.
    QSignalSpy reloads(viewModel.get(), &FoldersViewModel::rootFoldersReloaded);

    // Another state with the same list object: nothing.
    stores_.publish(stores_.data().copyWith());
    EXPECT_EQ(reloads.count(), 0);
    // A new list object with the same folders: the tree is rebuilt.
    stores_.publish(GalleryTestStates::foldersState(stores_.data(), { home_, stored_ }));
    EXPECT_EQ(reloads.count(), 1);
    stores_.publish(GalleryTestStates::foldersState(stores_.data(), { stored_ }));
    EXPECT_EQ(reloads.count(), 2);
    EXPECT_EQ(viewModel->tree()->rowCount(), 1);
}

TEST_F(FoldersViewModelTest, ActivatingSendsTheIntentEveryTime)
{
    const std::unique_ptr<FoldersViewModel> viewModel(FoldersViewModel::make(stores_.context()));
    const QModelIndex stored = viewModel->tree()->index(1, 0);
    // Activating the same folder twice has to give two intents; the repetition is not filtered
    // out.
    viewModel->activate(stored);
    viewModel->activate(stored);
    ASSERT_EQ(stores_.intents().size(), 2U);
    for (const UserAction& intent : stores_.intents()) {
        // A null result means another kind of intent. The assertion has to stop the test there,
        // before the pointer is used.
        const auto* folder = std::get_if<UserActions::Folder>(&intent);
        ASSERT_NE(folder, nullptr);
        const auto* activate = std::get_if<FolderUserActions::Activate>(&folder->action);
        ASSERT_NE(activate, nullptr);
        // Compares pointers: the intent carries the very record from the state, not an equal one.
        EXPECT_EQ(activate->folder.shared(), stored_);
    }
    EXPECT_TRUE(stores_.usageEvents().isEmpty());
}

TEST_F(FoldersViewModelTest, OnlyAStoredRootCanBeRemoved)
{
    const std::unique_ptr<FoldersViewModel> viewModel(FoldersViewModel::make(stores_.context()));
    EXPECT_FALSE(viewModel->canRemove(viewModel->tree()->index(0, 0)));
    // Removal does its own check, so calling it on the home row without asking canRemove first
    // still sends nothing.
    viewModel->remove(viewModel->tree()->index(0, 0));
    EXPECT_TRUE(stores_.intents().empty());
    ASSERT_TRUE(viewModel->canRemove(viewModel->tree()->index(1, 0)));
    viewModel->remove(viewModel->tree()->index(1, 0));
    ASSERT_EQ(
        stores_.intentNames(), QStringList { QStringLiteral("folder(action: Pelmora.FolderUserAction.deleteRoot)") });
}

TEST_F(FoldersViewModelTest, ChosenFolderIsAddedAndReportedWithoutItsPath)
{
    const std::unique_ptr<FoldersViewModel> viewModel(FoldersViewModel::make(stores_.context()));
    const QUrl chosen = QUrl::fromLocalFile(folder_.path());
    viewModel->addChosenFolder(chosen);
    ASSERT_EQ(stores_.intents().size(), 1U);
    const auto& folder = std::get<UserActions::Folder>(stores_.intents().front());
    EXPECT_EQ(std::get<FolderUserActions::AppendRoot>(folder.action).folderURL, chosen);
    EXPECT_EQ(stores_.usageEvents(), QStringList { QStringLiteral("SideBar-FolderAddedByClick") });
    // The path may travel in the intent, which needs it, but not in the name of a usage event.
    for (const QString& event : stores_.usageEvents()) {
        EXPECT_FALSE(event.contains(folder_.path()));
    }

    // Nothing chosen: nothing sent, nothing reported.
    stores_.clearRecords();
    viewModel->addChosenFolder(QUrl());
    EXPECT_TRUE(stores_.intents().empty());
    EXPECT_TRUE(stores_.usageEvents().isEmpty());
}

TEST_F(FoldersViewModelTest, DroppedFolderIsAddedWithoutEventAndDroppedFileIsRefused)
{
    const std::unique_ptr<FoldersViewModel> viewModel(FoldersViewModel::make(stores_.context()));
    const QString file = folder_.filePath(QStringLiteral("scan.jpg"));
    ASSERT_TRUE(writeColouredImage(file, Qt::red));
    EXPECT_FALSE(viewModel->canAcceptDrop(QUrl::fromLocalFile(file)));
    // The file is refused here too, not just by the check a view makes beforehand.
    viewModel->addDroppedFolder(QUrl::fromLocalFile(file));
    EXPECT_TRUE(stores_.intents().empty());

    EXPECT_TRUE(viewModel->canAcceptDrop(QUrl::fromLocalFile(folder_.path())));
    viewModel->addDroppedFolder(QUrl::fromLocalFile(folder_.path()));
    EXPECT_EQ(
        stores_.intentNames(), QStringList { QStringLiteral("folder(action: Pelmora.FolderUserAction.appendRoot)") });
    // A dropped folder sends the same kind of intent as a chosen one, but the usage event belongs
    // to choosing.
    EXPECT_TRUE(stores_.usageEvents().isEmpty());
}

// The drop check asks the service the view-model was given, not the disk.
TEST_F(FoldersViewModelTest, DropsAreCheckedByTheGivenService)
{
    const QUrl realFolder = QUrl::fromLocalFile(folder_.path());
    const QUrl missingFolder = QUrl::fromLocalFile(folder_.filePath(QStringLiteral("gone")));
    // Both answers contradict the disk, so a view model that looked at the disk itself would fail
    // both cases.
    const struct {
        const char* name;
        QUrl url;
        bool visible;
    } cases[] = {
        { "a real folder the service calls not visible", realFolder, false },
        { "a missing folder the service calls visible", missingFolder, true },
    };
    for (const auto& each : cases) {
        stores_.clearRecords();
        ViewContext context = stores_.context();
        // The service has to be replaced before the view model is made from this context. The
        // lambda holds its own copy of the answer.
        context.services.isVisibleFolder = [visible = each.visible](const QUrl&) { return visible; };
        const std::unique_ptr<FoldersViewModel> viewModel(FoldersViewModel::make(context));
        EXPECT_EQ(viewModel->canAcceptDrop(each.url), each.visible) << each.name;
        viewModel->addDroppedFolder(each.url);
        EXPECT_EQ(stores_.intents().size(), each.visible ? 1U : 0U) << each.name;
    }
}

TEST_F(FoldersViewModelTest, TheProgramsServiceTakesOnlyAnExistingLocalFolder)
{
    QDir folder(folder_.path());
    ASSERT_TRUE(folder.mkpath(QStringLiteral("Scans/1998")));
    // Dot-named folders are left out of the tree's listings, yet the service accepts one that is
    // given directly.
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".cache")));
    ASSERT_TRUE(writeColouredImage(folder.filePath(QStringLiteral("front.jpg")), Qt::red));
    const struct {
        const char* name;
        QUrl url;
        bool visible;
    } cases[] = {
        { "folder", QUrl::fromLocalFile(folder.filePath(QStringLiteral("Scans"))), true },
        { "nested folder", QUrl::fromLocalFile(folder.filePath(QStringLiteral("Scans/1998"))), true },
        { "dot-named folder", QUrl::fromLocalFile(folder.filePath(QStringLiteral(".cache"))), true },
        { "image file", QUrl::fromLocalFile(folder.filePath(QStringLiteral("front.jpg"))), false },
        { "missing", QUrl::fromLocalFile(folder.filePath(QStringLiteral("Scans/2000"))), false },
        { "remote", QUrl(QStringLiteral("https://example.org/Scans")), false },
        { "empty", QUrl(), false },
    };
    // Called without a view model, so the table tests the program's own check. The remote URL ends
    // in the name of an existing folder and is still refused, as it is not local.
    const auto isVisibleFolder = programViewServices().isVisibleFolder;
    for (const auto& each : cases) {
        EXPECT_EQ(isVisibleFolder(each.url), each.visible) << each.name;
    }
}

TEST_F(FoldersViewModelTest, FoldingReportsItsEventOnly)
{
    const std::unique_ptr<FoldersViewModel> viewModel(FoldersViewModel::make(stores_.context()));
    // Folding leaves the program's state alone, so it is reported but sends no intent.
    viewModel->didFoldAll();
    EXPECT_TRUE(stores_.intents().empty());
    EXPECT_EQ(stores_.usageEvents(), QStringList { QStringLiteral("SideBar-FoldClick") });
}

}
