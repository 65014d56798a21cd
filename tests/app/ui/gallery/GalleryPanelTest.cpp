#include "ui/panels/GalleryPanel.h"

#include "ui/MainSplitController.h"
#include "ui/PanelFactory.h"
#include "ui/panels/FoldersPanel.h"
#include "ui/widgets/GalleryCell.h"

#include "Model/GalleryItemThumbnailQueue.h"
#include "view/GalleryViewModel.h"

#include "FocusSupport.h"
#include "GalleryTestStates.h"
#include "MainQueueWait.h"
#include "Screenshots.h"
#include "TestViewContext.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRunnable>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Every thumbnail thread held busy from its making until `release`, so that thumbnails can only
// arrive late.
class HeldThumbnailThreads {
public:
    HeldThumbnailThreads()
        : pool_(GalleryItemThumbnailQueue::pool())
        , threads_(pool_.maxThreadCount())
    {
        for (int i = 0; i < threads_; ++i) {
            pool_.start(QRunnable::create([this] {
                started_.release();
                released_.acquire();
            }));
        }
        started_.acquire(threads_);
    }
    ~HeldThumbnailThreads() { release(); }

    void release()
    {
        released_.release(threads_ - releasedCount_);
        releasedCount_ = threads_;
        pool_.waitForDone();
    }

private:
    QThreadPool& pool_;
    const int threads_;
    int releasedCount_ = 0;
    QSemaphore started_;
    QSemaphore released_;
};

const QString activateIntent = QStringLiteral("gallery(action: Pelmora.GallerUserAction.activate)");
const QString openPreviewIntent = QStringLiteral("gallery(action: Pelmora.GallerUserAction.openPreview)");

class GalleryPanelTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        const QList<QColor> colours { Qt::red, Qt::darkGreen, Qt::blue, Qt::darkYellow, Qt::darkCyan, Qt::darkMagenta };
        for (int index = 0; index < colours.size(); ++index) {
            const QString path = folder_.filePath(QStringLiteral("scan-%1.jpg").arg(index + 1));
            ASSERT_TRUE(writeColouredImage(path, colours[index]));
            items_.push_back(std::make_shared<GalleryItem>(QUrl::fromLocalFile(path), nullptr));
        }
        all_ = GalleryItemSet(items_.begin(), items_.end());
        stores_.publish(GalleryTestStates::galleryState(stores_.data(), all_, {}));
    }

    void TearDown() override
    {
        panel_.reset();
        GalleryItemThumbnailQueue::pool().waitForDone();
        drainMainQueue();
    }

    void makePanel()
    {
        viewModel_.reset(GalleryViewModel::make(stores_.context()));
        panel_ = std::make_unique<GalleryPanel>(viewModel_.get());
        panel_->resize(560, 420);
        panel_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel_.get()));
        grid_ = panel_->grid();
        ASSERT_TRUE(waitOnMainQueue([&] { return grid_->model()->rowCount() == int(items_.size()); }));
        stores_.clearRecords();
    }

    QPoint centreOfRow(int row) const { return grid_->visualRect(grid_->model()->index(row, 0)).center(); }
    QColor paintedColourAt(const QPoint& point) const
    {
        return QColor(grid_->viewport()->grab().toImage().pixel(point * grid_->devicePixelRatioF()));
    }
    QString title() const { return panel_->findChild<QLabel*>(QStringLiteral("descriptionTitle"))->text(); }

    QTemporaryDir folder_;
    GalleryItemList items_;
    GalleryItemSet all_;
    TestViewContext stores_;
    std::unique_ptr<GalleryViewModel> viewModel_;
    std::unique_ptr<GalleryPanel> panel_;
    QListView* grid_ = nullptr;
};

TEST_F(GalleryPanelTest, ShowsThumbnailsOfTheItemsInOrder)
{
    makePanel();
    ASSERT_TRUE(waitOnMainQueue([&] {
        return hasHueOf(paintedColourAt(centreOfRow(0)), Qt::red) && hasHueOf(paintedColourAt(centreOfRow(2)), Qt::blue)
            && hasHueOf(paintedColourAt(centreOfRow(5)), Qt::darkMagenta);
    }));
    EXPECT_EQ(grid_->model()->index(1, 0).data().toString(), QStringLiteral("scan-2.jpg"));
    EXPECT_EQ(title(), QStringLiteral("0 images selected"));
    saveScreenshot(panel_.get(), QStringLiteral("gallery-thumbnails"));
}

TEST_F(GalleryPanelTest, ClickingSelectsThroughIntentsAndTheTitleFollowsTheState)
{
    makePanel();
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, centreOfRow(1));
    ASSERT_EQ(stores_.intentNames(), QStringList { activateIntent });
    const auto& gallery = std::get<UserActions::Gallery>(stores_.intents().front());
    const auto& selected = std::get<GallerUserActions::Activate>(gallery.action).galleryItems.elements;
    ASSERT_EQ(selected.size(), 1U);
    EXPECT_EQ(selected.front().shared(), items_[1]);

    // The state's selection comes back into the grid without sending anything.
    stores_.clearRecords();
    stores_.publish(GalleryTestStates::galleryState(stores_.data(), all_, { items_[1], items_[3] }));
    EXPECT_EQ(title(), QStringLiteral("2 images selected"));
    ASSERT_TRUE(waitOnMainQueue([&] { return grid_->selectionModel()->selectedIndexes().size() == 2; }));
    EXPECT_TRUE(grid_->selectionModel()->isSelected(grid_->model()->index(3, 0)));
    EXPECT_TRUE(stores_.intents().empty());
    saveScreenshot(panel_.get(), QStringLiteral("gallery-two-selected"));
}

TEST_F(GalleryPanelTest, SelectionFollowsItemsWhenTheirRowsMove)
{
    makePanel();
    stores_.publish(GalleryTestStates::galleryState(stores_.data(), all_, { items_[4] }));
    ASSERT_TRUE(waitOnMainQueue([&] { return grid_->selectionModel()->isSelected(grid_->model()->index(4, 0)); }));
    // The first two items go away: the selected item is now in row 2.
    const GalleryItemSet fewer(items_.begin() + 2, items_.end());
    stores_.publish(GalleryTestStates::galleryState(stores_.data(), fewer, { items_[4] }));
    ASSERT_TRUE(waitOnMainQueue([&] { return grid_->model()->rowCount() == 4; }));
    drainMainQueue();
    const QModelIndexList selected = grid_->selectionModel()->selectedIndexes();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.front().row(), 2);
    EXPECT_TRUE(stores_.intents().empty());
}

TEST_F(GalleryPanelTest, ItemMenuOnlyWithAtMostOneSelectedItem)
{
    makePanel();
    std::unique_ptr<QMenu> menu(panel_->makeItemMenu(centreOfRow(2)));
    ASSERT_NE(menu, nullptr);
    menu->findChild<QAction*>(QStringLiteral("openItemAction"))->trigger();
    menu->findChild<QAction*>(QStringLiteral("showInFileManagerAction"))->trigger();
    EXPECT_EQ(stores_.intentNames(),
        (QStringList { "gallery(action: Pelmora.GallerUserAction.openItemInDefaultApp)",
            "gallery(action: Pelmora.GallerUserAction.showItemInFinder)" }));
    const auto& open = std::get<UserActions::Gallery>(stores_.intents().front());
    EXPECT_EQ(std::get<GallerUserActions::OpenItemInDefaultApp>(open.action).item.shared(), items_[2]);

    // Over empty space the entries do nothing.
    stores_.clearRecords();
    std::unique_ptr<QMenu> empty(
        panel_->makeItemMenu(QPoint(grid_->viewport()->width() - 3, grid_->viewport()->height() - 3)));
    ASSERT_NE(empty, nullptr);
    empty->findChild<QAction*>(QStringLiteral("openItemAction"))->trigger();
    EXPECT_TRUE(stores_.intents().empty());

    stores_.publish(GalleryTestStates::galleryState(stores_.data(), all_, { items_[0], items_[2] }));
    ASSERT_TRUE(waitOnMainQueue([&] { return grid_->selectionModel()->selectedIndexes().size() == 2; }));
    EXPECT_EQ(std::unique_ptr<QMenu>(panel_->makeItemMenu(centreOfRow(2))), nullptr);
}

// A real right-click: the press goes to the grid, then the context menu event the window system
// sends after it.
TEST_F(GalleryPanelTest, ARightClickSelectsTheCellOnlyWhenNothingIsSelected)
{
    makePanel();
    struct Case {
        const char* name;
        std::vector<int> selectedRows;
        int clickedRow;
        std::vector<int> selectedAfter;
        QStringList intents;
        bool menu;
    };
    const Case cases[] = {
        { "nothing selected", {}, 4, { 4 }, { activateIntent }, true },
        { "another one selected", { 0 }, 4, { 0 }, {}, true },
        { "several others selected", { 0, 2 }, 4, { 0, 2 }, {}, false },
        { "one of several selected", { 0, 2 }, 2, { 0, 2 }, {}, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GalleryItemSet selected;
        for (int row : c.selectedRows) {
            selected.insert(items_[std::size_t(row)]);
        }
        const auto selectedRows = [this] {
            std::vector<int> rows;
            for (const QModelIndex& index : grid_->selectionModel()->selectedIndexes()) {
                rows.push_back(index.row());
            }
            std::sort(rows.begin(), rows.end());
            return rows;
        };
        stores_.publish(GalleryTestStates::galleryState(stores_.data(), all_, selected));
        ASSERT_TRUE(waitOnMainQueue([&] { return selectedRows() == c.selectedRows; }));
        stores_.clearRecords();

        const QPoint point = centreOfRow(c.clickedRow);
        QTest::mousePress(grid_->viewport(), Qt::RightButton, {}, point);
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, point, grid_->viewport()->mapToGlobal(point));
        QApplication::sendEvent(grid_->viewport(), &menuEvent);
        QTest::mouseRelease(grid_->viewport(), Qt::RightButton, {}, point);

        EXPECT_EQ(selectedRows(), c.selectedAfter);
        EXPECT_EQ(stores_.intentNames(), c.intents);
        auto* menu = panel_->findChild<QMenu*>(QStringLiteral("galleryItemMenu"));
        EXPECT_EQ(menu != nullptr && menu->isVisible(), c.menu);
        if (menu != nullptr) {
            menu->close();
            drainMainQueue();
            delete panel_->findChild<QMenu*>(QStringLiteral("galleryItemMenu"));
        }
    }
}

// An empty grid has no cell to carry the focus: its edge shows it in the highlight colour, with a
// light and with a dark system palette.
TEST_F(GalleryPanelTest, AnEmptyGridShowsTheFocusOnItsEdge)
{
    items_.clear();
    stores_.publish(GalleryTestStates::galleryState(stores_.data(), {}, {}));
    const QPalette system = QApplication::palette();
    const QPalette dark = darkPalette();
    for (const QPalette& palette : { system, dark }) {
        SCOPED_TRACE(palette.color(QPalette::Window).name().toStdString());
        QApplication::setPalette(palette);
        makePanel();
        drainMainQueue();
        ASSERT_EQ(grid_->model()->rowCount(), 0);
        panel_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel_.get()));
        const QColor highlight = grid_->palette().color(QPalette::Highlight);
        EXPECT_EQ(highlight, palette.color(QPalette::Highlight));
        const auto edgeColour = [this] {
            const QImage image = grid_->viewport()->grab().toImage();
            return QColor(image.pixel(image.width() / 2, 1));
        };
        auto* slider = panel_->findChild<QSlider*>(QStringLiteral("sizeSlider"));
        struct Case {
            QWidget* focused;
            bool highlighted;
        };
        for (const Case& c : { Case { grid_, true }, Case { slider, false } }) {
            c.focused->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(waitOnMainQueue([&] { return c.focused->hasFocus(); }));
            EXPECT_EQ(edgeColour() == highlight, c.highlighted) << edgeColour().name().toStdString();
        }
    }
    QApplication::setPalette(system);
}

TEST_F(GalleryPanelTest, SpaceOpensThePreviewOnlyFromTheFocusedGridWithoutCtrlOrAlt)
{
    makePanel();
    grid_->setFocus();
    ASSERT_TRUE(waitOnMainQueue([&] { return grid_->hasFocus(); }));
    struct Case {
        Qt::KeyboardModifiers modifiers;
        bool opens;
    };
    for (const Case& tried : { Case { Qt::NoModifier, true }, Case { Qt::ShiftModifier, true },
             Case { Qt::ControlModifier, false }, Case { Qt::AltModifier, false }, Case { Qt::MetaModifier, false } }) {
        SCOPED_TRACE(int(tried.modifiers));
        stores_.clearRecords();
        QTest::keyClick(grid_, Qt::Key_Space, tried.modifiers);
        EXPECT_EQ(stores_.intentNames().contains(openPreviewIntent), tried.opens);
    }
    // Another control has the focus: the space is its own.
    auto* slider = panel_->findChild<QSlider*>(QStringLiteral("sizeSlider"));
    slider->setFocus();
    ASSERT_TRUE(waitOnMainQueue([&] { return slider->hasFocus(); }));
    stores_.clearRecords();
    QTest::keyClick(slider, Qt::Key_Space);
    EXPECT_FALSE(stores_.intentNames().contains(openPreviewIntent));
}

TEST_F(GalleryPanelTest, HideTaggedAndSizeSliderSendTheirIntentsAndEvents)
{
    makePanel();
    auto* hideTagged = panel_->findChild<QToolButton*>(QStringLiteral("hideTaggedButton"));
    auto* slider = panel_->findChild<QSlider*>(QStringLiteral("sizeSlider"));
    ASSERT_NE(hideTagged, nullptr);
    ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(hideTagged->isChecked());
    EXPECT_EQ(slider->value(), 150);

    QTest::mouseClick(hideTagged, Qt::LeftButton);
    // The button shows the state, not the click.
    EXPECT_TRUE(hideTagged->isChecked());
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_PageUp);
    EXPECT_EQ(stores_.intentNames(),
        (QStringList { "gallery(action: Pelmora.GallerUserAction.didClickHideTaggedButton)",
            "gallery(action: Pelmora.GallerUserAction.didChangeGridSlider(value: 160))" }));
    const auto& size = std::get<UserActions::Gallery>(stores_.intents().back());
    EXPECT_EQ(std::get<GallerUserActions::DidChangeGridSlider>(size.action).value, 160);
    EXPECT_EQ(stores_.usageEvents(), (QStringList { "Gallery_HideTagged", "Gallery_GridSliderChanged" }));

    // The new size arrives from the state: cells and slider follow.
    InterfaceState interface = initialInterfaceState();
    interface.gallery = std::make_shared<const GalleryInterface>(110);
    stores_.publish(interface);
    EXPECT_EQ(slider->value(), 110);
    EXPECT_EQ(grid_->visualRect(grid_->model()->index(0, 0)).width(), 110);
    stores_.publish(GalleryTestStates::galleryState(stores_.data(), all_, {}, false));
    EXPECT_FALSE(hideTagged->isChecked());
    saveScreenshot(panel_.get(), QStringLiteral("gallery-small-cells"));
}

namespace {

    void sendSliderMouse(QSlider* slider, QEvent::Type type, const QPoint& position, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, position, slider->mapToGlobal(position), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(slider, &event);
    }

    QPoint sliderHandleCentre(QSlider* slider)
    {
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = slider->orientation();
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = slider->sliderPosition();
        option.sliderValue = slider->value();
        return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
    }

}

// A drag over many pixels sends its first size at once, then one per interval at most (here, with
// no event loop turning during the drag, none), and the last on release.
TEST_F(GalleryPanelTest, DraggingTheSizeSliderSendsAFewSizesNotOnePerPixel)
{
    makePanel();
    auto* slider = panel_->findChild<QSlider*>(QStringLiteral("sizeSlider"));
    ASSERT_NE(slider, nullptr);
    const QPoint grab = sliderHandleCentre(slider);
    const auto sentSizes = [this] {
        QList<int> sizes;
        for (const UserAction& intent : stores_.intents()) {
            const auto& gallery = std::get<UserActions::Gallery>(intent);
            sizes << std::get<GallerUserActions::DidChangeGridSlider>(gallery.action).value;
        }
        return sizes;
    };

    sendSliderMouse(slider, QEvent::MouseButtonPress, grab, Qt::LeftButton);
    ASSERT_TRUE(slider->isSliderDown());
    for (int step = 1; step <= 40; ++step) {
        sendSliderMouse(slider, QEvent::MouseMove, grab - QPoint(step, 0), Qt::LeftButton);
    }
    const int draggedTo = slider->value();
    ASSERT_LT(draggedTo, 150 - 10);
    ASSERT_EQ(sentSizes().size(), 1);
    sendSliderMouse(slider, QEvent::MouseButtonRelease, grab - QPoint(40, 0), Qt::NoButton);
    const QList<int> sizes = sentSizes();
    ASSERT_EQ(sizes.size(), 2);
    EXPECT_LT(sizes.front(), 150);
    EXPECT_EQ(sizes.back(), draggedTo);
    EXPECT_EQ(stores_.usageEvents(), (QStringList { "Gallery_GridSliderChanged", "Gallery_GridSliderChanged" }));

    // A drag held still: the last size goes out once the interval is over, and the release adds nothing.
    stores_.clearRecords();
    const QPoint second = sliderHandleCentre(slider);
    sendSliderMouse(slider, QEvent::MouseButtonPress, second, Qt::LeftButton);
    for (int step = 1; step <= 20; ++step) {
        sendSliderMouse(slider, QEvent::MouseMove, second + QPoint(step, 0), Qt::LeftButton);
    }
    ASSERT_TRUE(waitOnMainQueue([&] { return sentSizes().size() == 2; }));
    EXPECT_EQ(sentSizes().back(), slider->value());
    sendSliderMouse(slider, QEvent::MouseButtonRelease, second + QPoint(20, 0), Qt::NoButton);
    drainMainQueue();
    EXPECT_EQ(sentSizes().size(), 2);
}

TEST_F(GalleryPanelTest, LateThumbnailOfTheItemARowShowedBeforeIsNotPainted)
{
    // Every thumbnail thread is held, so the first item's thumbnail can only arrive late.
    HeldThumbnailThreads held;
    makePanel();
    grid_->viewport()->grab();

    // The first row now shows a file that can't be read.
    const QString broken = folder_.filePath(QStringLiteral("scan-0.jpg"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no image");
    file.close();
    auto unreadable = std::make_shared<GalleryItem>(QUrl::fromLocalFile(broken), nullptr);
    GalleryItemSet shown(items_.begin() + 1, items_.end());
    shown.insert(unreadable);
    stores_.publish(GalleryTestStates::galleryState(stores_.data(), shown, {}));
    ASSERT_TRUE(waitOnMainQueue([&] { return viewModel_->grid()->rowOf(unreadable.get()) == 0; }));
    grid_->viewport()->grab();

    held.release();
    ASSERT_TRUE(waitOnMainQueue([&] { return items_[0]->thumbnail().has_value(); }));
    drainMainQueue();
    const QColor painted = paintedColourAt(centreOfRow(0));
    EXPECT_FALSE(hasHueOf(painted, Qt::red));
    EXPECT_TRUE(isGrey(painted));
    saveScreenshot(panel_.get(), QStringLiteral("gallery-unreadable-first-row"));
}

// Until its thumbnail arrives a cell shows a placeholder: the Midlight colour with a Mid edge, at the
// unselected cells' opacity over the grid's background, exactly as a see-through fill would blend
// them; a selected cell's placeholder is opaque.
TEST_F(GalleryPanelTest, PlaceholdersShowTheColoursOfASeeThroughFill)
{
    HeldThumbnailThreads held;
    stores_.publish(GalleryTestStates::galleryState(stores_.data(), all_, { items_[2] }));
    makePanel();
    ASSERT_TRUE(waitOnMainQueue([&] { return grid_->selectionModel()->isSelected(grid_->model()->index(2, 0)); }));

    const QPalette palette = grid_->palette();
    const auto blended = [&](double opacity, bool withEdge) {
        QImage reference(1, 1, QImage::Format_ARGB32_Premultiplied);
        reference.fill(palette.color(QPalette::Base));
        QPainter painter(&reference);
        painter.setOpacity(opacity);
        painter.fillRect(reference.rect(), palette.color(QPalette::Midlight));
        if (withEdge) {
            painter.fillRect(reference.rect(), palette.color(QPalette::Mid));
        }
        painter.end();
        return reference.pixelColor(0, 0);
    };
    const QImage painted = grid_->viewport()->grab().toImage();
    const qreal scale = painted.devicePixelRatio();
    const auto pixelAt
        = [&](const QPoint& point) { return painted.pixelColor(int(point.x() * scale), int(point.y() * scale)); };
    const struct {
        int row;
        double opacity;
    } cases[] = { { 0, GalleryCell::unselectedOpacity }, { 4, GalleryCell::unselectedOpacity }, { 2, 1.0 } };
    for (const auto& each : cases) {
        const QRect cell = grid_->visualRect(grid_->model()->index(each.row, 0)).adjusted(3, 3, -3, -3);
        EXPECT_EQ(pixelAt(cell.center()), blended(each.opacity, false)) << "row " << each.row;
        if (each.opacity < 1.0) {
            EXPECT_EQ(pixelAt(QPoint(cell.left(), cell.center().y())), blended(each.opacity, true))
                << "row " << each.row;
        }
    }
    saveScreenshot(panel_.get(), QStringLiteral("gallery-placeholders"));
    held.release();
}
}

namespace {

TEST(GalleryPanelFactoryTest, FactoryMakesTheFoldersAndGalleryPanels)
{
    TestViewContext stores;
    const ViewContext context = stores.context();
    const std::unique_ptr<QWidget> folders(PanelFactoy::makePanel(Panel::folders, context));
    const std::unique_ptr<QWidget> gallery(PanelFactoy::makePanel(Panel::gallery, context));
    EXPECT_NE(qobject_cast<FoldersPanel*>(folders.get()), nullptr);
    EXPECT_NE(qobject_cast<GalleryPanel*>(gallery.get()), nullptr);
    EXPECT_EQ(folders->objectName(), QStringLiteral("folders"));
    EXPECT_EQ(gallery->objectName(), QStringLiteral("gallery"));
    EXPECT_NE(gallery->findChild<QListView*>(QStringLiteral("imagesCollection")), nullptr);
    EXPECT_NE(folders->findChild<QTreeView*>(QStringLiteral("foldersList")), nullptr);
}

}

// The panel fits the narrowest sidebar: the title wraps beside the toggle, neither covers the
// other and the whole title is shown.
TEST_F(GalleryPanelTest, TheTitleKeepsClearOfTheToggleInTheNarrowestSidebar)
{
    makePanel();
    EXPECT_LE(panel_->minimumSizeHint().width(), MainSplitController::minimumSidebarWidth);
    panel_->resize(MainSplitController::minimumSidebarWidth, 420);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto* label = panel_->findChild<QLabel*>(QStringLiteral("descriptionTitle"));
    auto* toggle = panel_->findChild<QToolButton*>(QStringLiteral("hideTaggedButton"));
    EXPECT_FALSE(label->geometry().intersects(toggle->geometry()));
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    EXPECT_LE(toggle->geometry().right(), panel_->width());
    saveScreenshot(panel_.get(), QStringLiteral("gallery-narrowest"));
}
