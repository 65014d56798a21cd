/*
 * Tests the folder side bar on real folders in a temporary directory, from gestures on the panel
 * to the intents and usage events that the context records. The fixture publishes a state with two
 * roots, makes the view model from the context and the panel from the view model. Sub-folders are
 * listed asynchronously, so tests wait on the main queue before they read child rows. New root
 * lists enter by publishing another state, as in the last test.
 */
#include "ui/panels/FoldersPanel.h"

#include "view/FoldersViewModel.h"

#include "GalleryTestStates.h"
#include "MainQueueWait.h"
#include "Screenshots.h"
#include "TestViewContext.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace {

class FoldersPanelTest : public testing::Test {
protected:
    // gtest skips the test body after a fatal failure here, so the tests may use the tree and the
    // button without checking them again.
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        root_ = folder_.filePath(QStringLiteral("Scans"));
        // Under Scans three folders are to be listed: 1998, 1999 and Family. The hidden .cache and
        // the image written below must not appear, which is why the tests wait for a row count of
        // 3.
        for (const char* name : { "Scans/1998", "Scans/1999", "Scans/Family", "Scans/.cache", "Home/Pictures" }) {
            ASSERT_TRUE(QDir(folder_.path()).mkpath(QString::fromLatin1(name)));
        }
        ASSERT_TRUE(writeColouredImage(folder_.filePath(QStringLiteral("Scans/front.jpg")), Qt::red));
        home_ = std::make_shared<FolderItem>();
        home_->setPath(folder_.filePath(QStringLiteral("Home")));
        stored_ = std::make_shared<FolderItem>();
        stored_->setPath(root_);
        // This flag is what separates the two roots: the remove menu is offered for a root that
        // has it and not for the other.
        stored_->setRealmBacked(true);
        // The order gives the rows used throughout: 0 is home_, 1 is stored_.
        stores_.publish(GalleryTestStates::foldersState(stores_.data(), { home_, stored_ }));

        // make() returns a plain pointer, which viewModel_ takes over. The panel is given the same
        // pointer without owning it.
        viewModel_.reset(FoldersViewModel::make(stores_.context()));
        panel_ = std::make_unique<FoldersPanel>(viewModel_.get());
        panel_->resize(280, 360);
        panel_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel_.get()));
        tree_ = panel_->tree();
        foldButton_ = panel_->findChild<QToolButton*>(QStringLiteral("foldButton"));
        ASSERT_NE(foldButton_, nullptr);
    }

    QModelIndex row(int index, const QModelIndex& parent = {}) const { return tree_->model()->index(index, 0, parent); }
    // In the viewport's coordinates, which is what clicks on the viewport and makeFolderMenu() are
    // given here.
    QPoint centreOf(const QModelIndex& index) const { return tree_->visualRect(index).center(); }

    // Members are destroyed in reverse order: the panel first, then the view model it points to,
    // then the context and last the folders on disk. Keep the declarations in this order.
    QTemporaryDir folder_;
    QString root_;
    FolderItemRef home_;
    FolderItemRef stored_;
    TestViewContext stores_;
    std::unique_ptr<FoldersViewModel> viewModel_;
    std::unique_ptr<FoldersPanel> panel_;
    QTreeView* tree_ = nullptr;
    QToolButton* foldButton_ = nullptr;
};

TEST_F(FoldersPanelTest, ClickingAFolderActivatesItAlsoWhenItIsSelectedAlready)
{
    QTest::mouseClick(tree_->viewport(), Qt::LeftButton, {}, centreOf(row(1)));
    // The second click leaves the selection as it is, so a panel that reacts only to a changed
    // selection would send one intent too few.
    QTest::mouseClick(tree_->viewport(), Qt::LeftButton, {}, centreOf(row(1)));
    const QString activate = QStringLiteral("folder(action: Pelmora.FolderUserAction.activate)");
    EXPECT_EQ(stores_.intentNames(), (QStringList { activate, activate }));
    // The keyboard moves the selection and activates the next folder.
    QTest::keyClick(tree_, Qt::Key_Up);
    // Two clicks and one key. Up moves from row 1 to row 0, so the last intent has to carry the
    // very same item object as home_.
    ASSERT_EQ(stores_.intents().size(), 3U);
    const auto& folder = std::get<UserActions::Folder>(stores_.intents().back());
    EXPECT_EQ(std::get<FolderUserActions::Activate>(folder.action).folder.shared(), home_);
}

TEST_F(FoldersPanelTest, ExpandingShowsVisibleSubfoldersAndTheFoldButtonFoldsAll)
{
    EXPECT_FALSE(foldButton_->isVisible());
    const QModelIndex scans = row(1);
    // The row can be expanded only once its sub-folders are known, and they are read in the
    // background.
    ASSERT_TRUE(waitOnMainQueue([&] { return tree_->model()->hasChildren(scans); }));
    tree_->setFocus();
    tree_->setCurrentIndex(scans);
    // Making the row current may already have sent an intent. It is cleared so that the last check
    // can show that expanding and folding send none.
    stores_.clearRecords();
    QTest::keyClick(tree_, Qt::Key_Right);
    ASSERT_TRUE(tree_->isExpanded(scans));
    ASSERT_TRUE(waitOnMainQueue([&] { return tree_->model()->rowCount(scans) == 3; }));
    EXPECT_EQ(row(0, scans).data().toString(), QStringLiteral("1998"));
    EXPECT_EQ(row(2, scans).data().toString(), QStringLiteral("Family"));
    EXPECT_TRUE(foldButton_->isVisible());
    // Sub-folders with nothing below them have no disclosure.
    ASSERT_TRUE(waitOnMainQueue([&] { return viewModel_->tree()->isListed(row(0, scans)); }));
    EXPECT_FALSE(tree_->model()->hasChildren(row(0, scans)));
    saveScreenshot(panel_.get(), QStringLiteral("folders-expanded"));

    QTest::mouseClick(foldButton_, Qt::LeftButton);
    EXPECT_FALSE(tree_->isExpanded(scans));
    EXPECT_FALSE(foldButton_->isVisible());
    EXPECT_EQ(stores_.usageEvents(), QStringList { QStringLiteral("SideBar-FoldClick") });
    EXPECT_TRUE(stores_.intents().empty());
}

TEST_F(FoldersPanelTest, RemoveMenuOnlyOnAStoredRoot)
{
    // The caller owns the returned menu, so each one is put into a unique_ptr even where none is
    // expected.
    EXPECT_EQ(std::unique_ptr<QMenu>(panel_->makeFolderMenu(centreOf(row(0)))), nullptr);
    // A point near the lower edge of the viewport, below the rows, where there is no folder.
    EXPECT_EQ(std::unique_ptr<QMenu>(panel_->makeFolderMenu(QPoint(10, tree_->viewport()->height() - 5))), nullptr);

    const QModelIndex scans = row(1);
    tree_->expand(scans);
    ASSERT_TRUE(waitOnMainQueue([&] { return tree_->model()->rowCount(scans) == 3; }));
    // Lets the tree lay out the rows that have just arrived; centreOf() needs their final places.
    QApplication::processEvents();
    // The stored root's own sub-folder has no menu either, since only roots can be removed.
    EXPECT_EQ(std::unique_ptr<QMenu>(panel_->makeFolderMenu(centreOf(row(0, scans)))), nullptr);

    std::unique_ptr<QMenu> menu(panel_->makeFolderMenu(centreOf(scans)));
    ASSERT_NE(menu, nullptr);
    auto* remove = menu->findChild<QAction*>(QStringLiteral("deleteFolderAction"));
    ASSERT_NE(remove, nullptr);
    remove->trigger();
    ASSERT_EQ(stores_.intents().size(), 1U);
    const auto& folder = std::get<UserActions::Folder>(stores_.intents().front());
    EXPECT_EQ(std::get<FolderUserActions::DeleteRoot>(folder.action).folder.shared(), stored_);
}

TEST_F(FoldersPanelTest, AddDialogIsNonModalAndOnlyAChosenFolderIsSentAndReported)
{
    QFileDialog* made = nullptr;
    panel_->setFolderDialogMaker([&](QWidget* parent) {
        made = new QFileDialog(parent);
        // Qt's own dialog is a widget that the test can photograph, fill and close, which a native
        // one is not.
        made->setOption(QFileDialog::DontUseNativeDialog);
        made->setDirectory(folder_.path());
        return made;
    });
    auto* add = panel_->findChild<QToolButton*>(QStringLiteral("addFolderButton"));
    ASSERT_NE(add, nullptr);

    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isVisible());
    EXPECT_FALSE(made->isModal());
    EXPECT_EQ(made->fileMode(), QFileDialog::Directory);
    saveScreenshot(made, QStringLiteral("folders-add-dialog"));
    made->reject();
    // Gives a queued answer the chance to arrive, so that the empty lists below mean that a
    // cancelled dialog sends nothing.
    drainMainQueue();
    EXPECT_TRUE(stores_.intents().empty());
    EXPECT_TRUE(stores_.usageEvents().isEmpty());

    QTest::mouseClick(add, Qt::LeftButton);
    made->selectFile(root_);
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so it still
    // runs the file dialog's version.
    static_cast<QDialog*>(made)->accept();
    ASSERT_EQ(stores_.intents().size(), 1U);
    const auto& folder = std::get<UserActions::Folder>(stores_.intents().front());
    EXPECT_EQ(std::get<FolderUserActions::AppendRoot>(folder.action).folderURL, QUrl::fromLocalFile(root_));
    EXPECT_EQ(stores_.usageEvents(), QStringList { QStringLiteral("SideBar-FolderAddedByClick") });
}

TEST_F(FoldersPanelTest, DroppedFolderBecomesARootAndADroppedFileIsRefused)
{
    // Sends the enter and the drop event and returns whether the enter was accepted. The events
    // only point to the MIME data, which therefore has to live until both are handled.
    const auto drop = [&](const QString& path) {
        QMimeData mime;
        mime.setUrls({ QUrl::fromLocalFile(path) });
        const QPoint at = panel_->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(panel_.get(), &enter);
        // Sent even if the enter event was refused, so the drop handler has to turn a file away by
        // itself.
        QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(panel_.get(), &dropped);
        return enter.isAccepted();
    };
    EXPECT_FALSE(drop(folder_.filePath(QStringLiteral("Scans/front.jpg"))));
    EXPECT_TRUE(stores_.intents().empty());

    EXPECT_TRUE(drop(folder_.filePath(QStringLiteral("Home/Pictures"))));
    ASSERT_EQ(stores_.intents().size(), 1U);
    const auto& folder = std::get<UserActions::Folder>(stores_.intents().front());
    EXPECT_EQ(std::get<FolderUserActions::AppendRoot>(folder.action).folderURL,
        QUrl::fromLocalFile(folder_.filePath(QStringLiteral("Home/Pictures"))));
    // The usage event tested above belongs to the dialog; a dropped folder sends its intent
    // without one.
    EXPECT_TRUE(stores_.usageEvents().isEmpty());
}

TEST_F(FoldersPanelTest, ANewFolderListKeepsWhatIsExpandedAndTheFoldButtonOnlyWhileSomethingIs)
{
    const QModelIndex scans = row(1);
    tree_->expand(scans);
    ASSERT_TRUE(waitOnMainQueue([&] { return foldButton_->isVisible(); }));
    // Follows its row when rows are inserted or removed around it, and becomes invalid when the
    // row goes or the model is reset. It thus also checks that the model changes its rows in
    // place.
    const QPersistentModelIndex expandedScans(scans);

    // A root added, then another removed: the expanded root stays open where it now is.
    const QString addedPath = folder_.filePath(QStringLiteral("Added"));
    ASSERT_TRUE(QDir().mkpath(addedPath + QStringLiteral("/inner")));
    auto added = std::make_shared<FolderItem>();
    added->setPath(addedPath);
    added->setRealmBacked(true);
    // scansRow is the row expected for the expanded root, with -1 for a root that is gone.
    struct Step {
        const char* name;
        std::vector<FolderItemRef> roots;
        int scansRow;
        bool foldButton;
    };
    // Each step starts from the list the previous one left. Removing home_ moves the expanded root
    // from row 1 to row 0, and once it is removed itself nothing is expanded, so the fold button
    // has to hide.
    const Step steps[] = {
        { "the same list again", { home_, stored_ }, 1, true },
        { "a root added", { home_, stored_, added }, 1, true },
        { "a root removed", { stored_, added }, 0, true },
        { "the expanded root removed", { added }, -1, false },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        stores_.publish(GalleryTestStates::foldersState(stores_.data(), step.roots));
        drainMainQueue();
        ASSERT_EQ(tree_->model()->rowCount(), int(step.roots.size()));
        EXPECT_EQ(foldButton_->isVisible(), step.foldButton);
        if (step.scansRow >= 0) {
            ASSERT_TRUE(expandedScans.isValid());
            EXPECT_EQ(expandedScans.row(), step.scansRow);
            EXPECT_TRUE(tree_->isExpanded(expandedScans));
            // The sub-folders must still be there as well, not only the mark that the row is
            // expanded.
            EXPECT_EQ(tree_->model()->rowCount(expandedScans), 3);
        } else {
            EXPECT_FALSE(expandedScans.isValid());
        }
    }
}

}
