/*
 * Drives the program's main window through one gallery session over scans drawn on the spot in a
 * temporary folder. The steps run in a fixed order, since each starts from the state the last one
 * left: the folder must be in the tree before a sub-folder can be clicked, and its scans in the
 * grid before they can be selected or previewed. Input goes in as mouse and key events on the
 * widgets, apart from the folder dialog, which is filled in directly. Results are read from the
 * item models, the widgets and the shared data store, mostly by waiting on the main queue until
 * they arrive.
 */
#include "RoadSupport.h"

#include "AppLogic/Reducers/DataStore.h"
#include "ui/MainSplitController.h"
#include "ui/PreviewWindow.h"
#include "ui/panels/FoldersPanel.h"
#include "ui/panels/GalleryPanel.h"
#include "view/FolderTreeModel.h"
#include "view/GalleryItemModel.h"

#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>

namespace {

// A scan of a print: a coloured field with a darker band and its number, so each one looks apart.
bool writeScan(const QString& path, int number)
{
    QImage scan(720, 480, QImage::Format_RGB32);
    // The hue moves 47 degrees per number and wraps at 360: scan 1 gets 47, scan 8 gets 376 - 360
    // = 16, and scan 20 gets 940 - 720 = 220. The band below shares the hue but is more saturated
    // and darker.
    scan.fill(QColor::fromHsv((number * 47) % 360, 120, 220));
    QPainter painter(&scan);
    painter.fillRect(0, 360, 720, 120, QColor::fromHsv((number * 47) % 360, 200, 120));
    QFont font = painter.font();
    font.setPixelSize(160);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(scan.rect(), Qt::AlignCenter, QString::number(number));
    // Painting ends before the save, so the painter no longer holds the image when it is written.
    painter.end();
    return scan.save(path, "JPEG");
}

// The row of the tree's model under the parent whose text is the name.
QModelIndex rowNamed(const QAbstractItemModel* model, const QString& name, const QModelIndex& parent = {})
{
    // Looks at direct children only, so a nested folder is found by passing its parent's index;
    // the default parent means the top level.
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data().toString() == name) {
            return index;
        }
    }
    // An invalid index means no such row; callers poll on it until a row appears, or check it to
    // show that a folder is left out.
    return {};
}

// Scrolls first because visualRect answers in viewport coordinates, and a row out of view would
// put the click outside the viewport.
void clickRow(QAbstractItemView* view, const QModelIndex& index, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualRect(index).center());
}

}

// A user adds a folder of scans, opens it, picks a sub-folder, sees its scans with thumbnails,
// selects several and looks through them in the preview.
TEST(GalleryRoad, AddAFolderBrowseItsScansAndPreviewThem)
{
    QTemporaryDir scans(QDir::homePath() + QStringLiteral("/scans-XXXXXX"));
    const QDir root(scans.filePath(QStringLiteral("Family scans")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("1965 summer")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("1972 winter")));
    ASSERT_TRUE(root.mkpath(QStringLiteral(".hidden")));
    constexpr int summerScans = 8;
    for (int number = 1; number <= summerScans; ++number) {
        ASSERT_TRUE(writeScan(root.filePath(QStringLiteral("1965 summer/scan %1.jpg").arg(number)), number));
    }
    // A single scan here against eight in the summer folder, so the later wait for eight rows
    // can't be met by the wrong folder.
    ASSERT_TRUE(writeScan(root.filePath(QStringLiteral("1972 winter/scan 1.jpg")), 20));

    MainWindow* window = openProgramWindow();
    ASSERT_NE(window, nullptr);
    RoadScreenshots shots(window, QStringLiteral("gallery"));
    shots.step(QStringLiteral("window"));

    auto* folders = window->findChild<FoldersPanel*>(QStringLiteral("folders"));
    auto* gallery = window->findChild<GalleryPanel*>(QStringLiteral("gallery"));
    ASSERT_NE(folders, nullptr);
    ASSERT_NE(gallery, nullptr);
    EXPECT_TRUE(folders->isVisible());
    EXPECT_TRUE(gallery->isVisible());
    EXPECT_GE(folders->width(), MainSplitController::minimumSidebarWidth);
    // The two panels may have different parents, so both positions are mapped to the window before
    // the folders' bottom edge is compared with the gallery's top.
    EXPECT_LE(folders->mapTo(window, QPoint()).y() + folders->height(), gallery->mapTo(window, QPoint()).y())
        << "the folders above the gallery";

    // The add button opens the folder dialog; the user chooses the folder of scans.
    QFileDialog* dialog = nullptr;
    // Set before the click, so that the button gets this dialog and the test keeps a pointer to
    // it. Qt's own dialog is asked for because a native one couldn't be driven from here.
    folders->setFolderDialogMaker([&dialog, &scans](QWidget* parent) {
        dialog = new QFileDialog(parent);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setDirectory(scans.path());
        return dialog;
    });
    QTest::mouseClick(folders->findChild<QToolButton*>(QStringLiteral("addFolderButton")), Qt::LeftButton);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    dialog->selectFile(root.path());
    // QFileDialog declares accept as protected while QDialog has it public; the call is virtual,
    // so the file dialog's version still runs.
    static_cast<QDialog*>(dialog)->accept();

    QTreeView* tree = folders->tree();
    const QAbstractItemModel* model = tree->model();
    ASSERT_TRUE(waitOnMainQueue([&] { return rowNamed(model, QStringLiteral("Family scans")).isValid(); }));
    shots.step(QStringLiteral("folder-added"));

    // Its visible sub-folders are listed once its row is shown; the user opens it with the keyboard.
    const QModelIndex family = rowNamed(model, QStringLiteral("Family scans"));
    // Three sub-folders were made, so a count of two already leaves the hidden one out.
    ASSERT_TRUE(waitOnMainQueue([&] { return model->rowCount(family) == 2; })) << "listed once shown";
    tree->setFocus();
    tree->setCurrentIndex(family);
    QTest::keyClick(tree, Qt::Key_Right);
    EXPECT_TRUE(tree->isExpanded(family));
    EXPECT_FALSE(rowNamed(model, QStringLiteral(".hidden"), family).isValid());
    shots.step(QStringLiteral("folder-expanded"));

    const QModelIndex summer = rowNamed(model, QStringLiteral("1965 summer"), family);
    ASSERT_TRUE(summer.isValid());
    clickRow(tree, summer);
    QListView* grid = gallery->grid();
    const QAbstractItemModel* items = grid->model();
    ASSERT_TRUE(waitOnMainQueue([&] { return items->rowCount() == summerScans; }));
    ASSERT_TRUE(waitOnMainQueue(
        [&] {
            for (int row = 0; row < items->rowCount(); ++row) {
                const QModelIndex index = items->index(row, 0);
                // Cells outside the viewport are passed over, so thumbnails needn't be loaded for
                // scans nobody sees.
                if (grid->visualRect(index).intersects(grid->viewport()->rect())
                    && items->data(index, GalleryItemModel::ThumbnailRole).value<QImage>().isNull()) {
                    return false;
                }
            }
            return true;
        },
        30000))
        << "every visible cell shows its thumbnail";
    grid->viewport()->update();
    shots.step(QStringLiteral("scans-shown"));

    // Several scans selected: the first by a click, two more with Ctrl.
    clickRow(grid, items->index(0, 0));
    clickRow(grid, items->index(1, 0), Qt::ControlModifier);
    clickRow(grid, items->index(2, 0), Qt::ControlModifier);
    auto* title = gallery->findChild<QLabel*>(QStringLiteral("descriptionTitle"));
    ASSERT_TRUE(waitOnMainQueue([&] { return dataStore().state().active()->galleryItems().size() == 3; }));
    EXPECT_EQ(title->text(), QStringLiteral("3 images selected"));
    // In the narrow sidebar the title shows whole and the size slider keeps a usable length.
    EXPECT_GE(title->width(), title->sizeHint().width());
    EXPECT_GE(gallery->findChild<QWidget*>(QStringLiteral("sizeSlider"))->width(), 100);
    EXPECT_EQ(grid->selectionModel()->selectedIndexes().size(), 3);
    shots.step(QStringLiteral("three-selected"));

    // One scan previewed: Space on the grid opens it, the arrows step through, Escape closes it.
    clickRow(grid, items->index(3, 0));
    // A plain click replaces the three selected scans with this one; waiting for the store to
    // agree keeps Space from acting on the old selection.
    ASSERT_TRUE(waitOnMainQueue([&] { return dataStore().state().active()->galleryItems().size() == 1; }));
    EXPECT_EQ(title->text(), QStringLiteral("1 images selected"));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Space);
    ASSERT_TRUE(waitOnMainQueue([&] { return gallery->previewWindow() && gallery->previewWindow()->isVisible(); }));
    PreviewWindow* preview = gallery->previewWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
    ASSERT_TRUE(waitOnMainQueue([&] { return !preview->image().isNull(); }, 20000));
    // Later steps are counted from this index, so the test doesn't depend on where the preview
    // starts numbering.
    const int first = preview->currentIndex();
    RoadScreenshots previewShots(preview, QStringLiteral("gallery-preview"));
    previewShots.step(QStringLiteral("opened"));
    QTest::keyClick(preview, Qt::Key_Right);
    // Index and image are checked together, as the previous scan's image could satisfy the image
    // check alone.
    ASSERT_TRUE(
        waitOnMainQueue([&] { return preview->currentIndex() == first + 1 && !preview->image().isNull(); }, 20000));
    QTest::keyClick(preview, Qt::Key_Right);
    ASSERT_TRUE(
        waitOnMainQueue([&] { return preview->currentIndex() == first + 2 && !preview->image().isNull(); }, 20000));
    QTest::keyClick(preview, Qt::Key_Left);
    ASSERT_TRUE(
        waitOnMainQueue([&] { return preview->currentIndex() == first + 1 && !preview->image().isNull(); }, 20000));
    previewShots.step(QStringLiteral("stepped"));
    // Read before Escape closes the preview. Two steps right and one left end at first + 1, a
    // different scan from the one selected on opening, so the final check can tell whether the
    // selection followed.
    const GalleryItemRef viewed = preview->currentItem();
    QTest::keyClick(preview, Qt::Key_Escape);
    ASSERT_TRUE(waitOnMainQueue([&] { return !preview->isVisible(); }));

    // The last one viewed becomes the selection.
    ASSERT_TRUE(waitOnMainQueue([&] {
        const auto& selected = dataStore().state().active()->galleryItems();
        // Size and membership together mean that the viewed scan is the whole selection, not
        // merely added to the old one.
        return selected.size() == 1 && selected.count(viewed) == 1;
    }));
    shots.step(QStringLiteral("preview-closed"));
}
