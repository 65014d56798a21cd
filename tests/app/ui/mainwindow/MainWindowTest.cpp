/*
 * Builds the main window over test stores and checks what a user would see of it: size and place,
 * each scene's panels, the sidebar, keyboard focus and unsaved list text. Scene changes start from
 * a toolbar click or from the store and end with the window's sceneLaidOut signal, and sizes are
 * read after that or after the main queue has been drained. The fixture's tests share the way the
 * window is set up; tests that need the window before it is shown, or several in a row, build
 * their own.
 */
#include "ui/MainWindow.h"
#include "ui/ContentTriadSplitController.h"
#include "ui/MainSplitController.h"
#include "ui/PanelFactory.h"
#include "ui/panels/EmptyPanel.h"
#include "ui/panels/SettingsPanel.h"
#include "ui/panels/TextEditorPanel.h"
#include "ui/panels/ToolbarPanel.h"

#include "SceneTestContext.h"
#include "Screenshots.h"

#include "FocusSupport.h"
#include "MainQueueWait.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The window gets its view model and its panel maker from the same stores, so what a click
        // changes can be read back from the stores.
        window_ = std::make_unique<MainWindow>(stores_.mainWindowViewModel(), PanelFactoy::maker(stores_.context()));
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        // Work queued while the window was being shown is done before a test measures anything.
        drainMainQueue();
    }

    // Clicks the toolbar button and waits until the new scene is laid out.
    void clickToolbar(ToolbarButton button)
    {
        // The spy is in place before the click, so a layout that finishes during the click is
        // counted too. A failed assertion in this helper ends the helper, not the test that called
        // it.
        QSignalSpy laidOut(window_.get(), &MainWindow::sceneLaidOut);
        QTest::mouseClick(window_->toolbar()->button(button), Qt::LeftButton);
        ASSERT_TRUE(waitOnMainQueue([&laidOut] { return laidOut.count() > 0; }, 60000));
    }

    // The scene's panels each fill a pane of their own: present, shown, not overlapping each
    // other or the toolbar.
    void expectPanelsInPlace(UIScene scene)
    {
        // The scene's own description says which panel belongs where. The array has to keep the
        // order of scenePanes(): upper centre, lower centre, right.
        const auto layout = panelsStateForScene(scene);
        const Panel wanted[] = { layout->centerTop(), layout->centerBottom(), layout->right() };
        const std::vector<SplitPane*> panes = window_->scenePanes();
        const QRect toolbar(window_->toolbar()->mapTo(window_.get(), QPoint(0, 0)), window_->toolbar()->size());
        std::vector<QRect> areas;
        for (std::size_t index = 0; index < panes.size(); ++index) {
            QWidget* panel = panes[index]->panelWidget();
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(panes[index]->panel(), wanted[index]);
            EXPECT_TRUE(panel->isVisible());
            // Panel positions are relative to their panes, so they are carried over to window
            // coordinates before they are compared with each other and with the toolbar.
            const QRect area(panel->mapTo(window_.get(), QPoint(0, 0)), panel->size());
            // A pane may have no panel in a scene. It still holds a widget, but the least size of
            // 200 by 200 isn't asked of it.
            if (wanted[index] != Panel::none) {
                EXPECT_GE(area.width(), 200) << caseName(wanted[index]);
                EXPECT_GE(area.height(), 200) << caseName(wanted[index]);
            }
            // A folded pane has an empty area, which doesn't count as lying inside the window and
            // is let through by the second half.
            EXPECT_TRUE(window_->rect().contains(area) || area.isEmpty());
            EXPECT_FALSE(area.intersects(toolbar));
            // Compared with the areas before it, so each pair is looked at once.
            for (const QRect& other : areas) {
                EXPECT_FALSE(area.intersects(other)) << caseName(wanted[index]);
            }
            areas.push_back(area);
        }
    }

    // Declared before the window and therefore destroyed after it: the window works on these
    // stores until it is gone.
    SceneTestContext stores_;
    std::unique_ptr<MainWindow> window_;
};

}

TEST_F(MainWindowTest, IsADecoratedWindowOfItsSizeCentredOnTheScreen)
{
    EXPECT_EQ(window_->windowTitle(), "Pelmora");
    EXPECT_EQ(window_->size(), QSize(1164, 736));
    EXPECT_FALSE(window_->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window_->isWindow());
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Two pixels of tolerance: odd sizes and integer centres can't meet exactly.
    EXPECT_LE(std::abs(window_->geometry().center().x() - available.center().x()), 2);
    EXPECT_LE(std::abs(window_->geometry().center().y() - available.center().y()), 2);
}

TEST_F(MainWindowTest, TheToolbarReachesEverySceneWithItsPanelsInPlace)
{
    expectPanelsInPlace(UIScene::flipImage);
    saveScreenshot(window_.get(), "window-flipImage");
    // The steps build on each other, each starting in the scene the one before it left. Settings
    // stands there twice: the first click opens it and the second returns to the flip photos.
    const std::pair<ToolbarButton, UIScene> steps[] = {
        { ToolbarButton::people, UIScene::people },
        { ToolbarButton::gedcom, UIScene::gedcom },
        { ToolbarButton::relationships, UIScene::relationships },
        { ToolbarButton::places, UIScene::places },
        { ToolbarButton::settings, UIScene::settings },
        { ToolbarButton::settings, UIScene::flipImage },
    };
    for (const auto& [button, scene] : steps) {
        clickToolbar(button);
        ASSERT_EQ(stores_.activeScene(), scene);
        expectPanelsInPlace(scene);
        const std::string_view name = caseName(scene);
        // The name is a string view, which need not end with a zero, so its length is passed
        // along.
        saveScreenshot(window_.get(), "window-" + QString::fromLatin1(name.data(), static_cast<int>(name.size())));
    }
}

TEST_F(MainWindowTest, TheFlipPhotoSceneGivesTheCentre800AndTheDescription254AndThePlacesMapHalf)
{
    // The panes are fetched once and measured again after each scene change: scenes swap the
    // panels inside them, not the panes.
    const std::vector<SplitPane*> panes = window_->scenePanes();
    EXPECT_EQ(panes[0]->width(), 800);
    EXPECT_EQ(panes[1]->height(), 254);
    clickToolbar(ToolbarButton::places);
    const int contentWidth = panes[0]->width() + panes[2]->width();
    // Halving drops the odd pixel: of 1157 the half is 578, and 577 to 579 pass.
    EXPECT_LE(std::abs(panes[2]->width() - contentWidth / 2), 1);
    clickToolbar(ToolbarButton::people);
    EXPECT_EQ(panes[2]->width(), 353);
}

TEST(MainWindowSidebar, OpensBesideTheSceneWhenTheScreenHasRoomOnLaptopScreensAtItsLeastWidthElseFolded)
{
    struct Case {
        int availableWidth;
        int sidebar;
        int window;
    };
    // The scene's own 1164 pixels and the handle make 1170, and what the screen has beyond that
    // goes to the sidebar. At 1400 this is 230, so the sidebar gets 230 and the window fills the
    // 1400. Above the full width the window stops growing, as the 1920 row shows.
    const int handle = 6;
    const int least = MainSplitController::minimumSidebarWidth;
    // The rows sit on the borders between the rules: exactly enough for the full sidebar, exactly
    // enough for the least one, one pixel less, and then 1280 against 1279. From 1280 up to that
    // border the sidebar keeps its least width and the window takes the whole screen; at 1279 the
    // sidebar is folded and the window opens at 1164, even where the screen is narrower.
    const Case cases[] = {
        { 1920, MainSplitController::sidebarWidth, 1164 + handle + MainSplitController::sidebarWidth },
        { 1164 + handle + MainSplitController::sidebarWidth, MainSplitController::sidebarWidth,
            1164 + handle + MainSplitController::sidebarWidth },
        { 1400, 1400 - 1164 - handle, 1400 },
        { 1164 + handle + least, least, 1164 + handle + least },
        // Laptop screens, and 2560 pixels at 200 %: the scene gives up width to the sidebar.
        { 1164 + handle + least - 1, least, 1164 + handle + least - 1 },
        { 1366, least, 1366 },
        { 1280, least, 1280 },
        { 1279, 0, 1164 },
        { 800, 0, 1164 },
    };
    for (const Case& sample : cases) {
        SCOPED_TRACE(sample.availableWidth);
        EXPECT_EQ(MainWindow::sidebarWidthFor(sample.availableWidth, handle), sample.sidebar);
        // The expected sidebar is passed in, not the one just computed, so a mistake in the first
        // function doesn't carry over into this check.
        EXPECT_EQ(MainWindow::openingWidthFor(sample.availableWidth, sample.sidebar, handle), sample.window);
    }
}

// A 1280 pixels window with its sidebar: the flip photos give up width, within their least, so
// that the inspector is whole without a sideways scroll.
namespace {

// Whether a line edit of that width draws its whole hint: one far wider draws the same start.
bool showsItsWholeHint(const QLineEdit& field)
{
    // A second field with the same font and hint but no text, so the comparison works even when
    // the real field has been typed in.
    QLineEdit probe;
    probe.setFont(field.font());
    probe.setPlaceholderText(field.placeholderText());
    probe.resize(field.size());
    // The last four pixels are left out because the narrow field has its right border there and
    // the wide one has not. For a field of 200 pixels, the first 196 of both pictures are
    // compared; a shortened or cut hint makes them differ.
    const QRect start(0, 0, field.width() - 4, field.height());
    const QImage atItsWidth = probe.grab(start).toImage();
    probe.resize(field.width() + 400, field.height());
    return probe.grab(start).toImage() == atItsWidth;
}

}

TEST_F(MainWindowTest, InA1280WindowWithTheSidebarTheInspectorIsWhole)
{
    MainSplitController* splits = window_->splits();
    // The default window has no room for both sidebar and scene, so it is widened before the
    // sidebar is given its width.
    window_->resize(1280, 800);
    splits->setSidebarWidth(MainSplitController::minimumSidebarWidth);
    drainMainQueue();
    ASSERT_TRUE(splits->sidebar()->isVisible());
    const std::vector<SplitPane*> panes = window_->scenePanes();
    auto* inspector = panes[2]->panelWidget();
    ASSERT_NE(inspector, nullptr);
    ASSERT_EQ(inspector->objectName(), "imageInspector");
    auto* scroll = inspector->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // A viewport of no width would have no meaningful scroll state, so the layout is awaited
    // before the scroll bar is asked about.
    ASSERT_TRUE(waitOnMainQueue([&] { return scroll->viewport()->width() > 0; }));
    drainMainQueue();
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    // Goes further than the hidden scroll bar: the content's least width really has to fit into
    // what is visible.
    EXPECT_GE(scroll->viewport()->width(), scroll->widget()->minimumSizeHint().width());
    auto* search = inspector->findChild<QLineEdit*>("locationSearchField");
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(showsItsWholeHint(*search)) << search->width();
    // The flip photos may lie anywhere from 400 to 800: they are what gives way, while the
    // description below keeps its 254.
    EXPECT_LE(panes[0]->width(), 800);
    EXPECT_GE(panes[0]->width(), 400);
    EXPECT_EQ(panes[1]->height(), 254);
    // The sidebar's area is taken in window coordinates, like those of the panes, so that overlap
    // between different parents can be seen.
    const QRect sidebarArea(splits->sidebar()->mapTo(window_.get(), QPoint()), splits->sidebar()->size());
    for (SplitPane* pane : panes) {
        const QRect area(pane->mapTo(window_.get(), QPoint()), pane->size());
        EXPECT_TRUE(window_->rect().contains(area)) << pane->slot().toStdString();
        EXPECT_FALSE(area.intersects(sidebarArea)) << pane->slot().toStdString();
    }
    saveScreenshot(window_.get(), "window-1280-with-sidebar");

    // Wider again, the flip photos take their 800 back.
    window_->resize(1600, 800);
    // The same panes are measured again, which shows that the narrowing above followed from the
    // room and was not kept.
    drainMainQueue();
    EXPECT_EQ(panes[0]->width(), 800);
}

// However the first scene's panels, the window's showing and its sizing follow each other, and
// when the inspector needs more width later (a larger font), once the layout has settled the
// inspector is whole and the flip photos keep their least width.
TEST(MainWindowFit, TheInspectorIsWholeWhicheverOrderTheLayoutTakes)
{
    // The first three differ in when the size is set and when the queue runs around show(); the
    // last starts like the second and then enlarges the inspector's font.
    enum class Order { panelsWhileHidden, shownFirst, sizedAfterShowing, inspectorGrowsLater };
    // Used as a wait condition, so a scene whose panel or scroll area isn't there yet counts as
    // not fitting and doesn't crash the test. The viewport needs a width above zero for the same
    // reason: an unfinished layout must not pass.
    const auto fitsWhole = [](MainWindow& window) {
        QWidget* inspector = window.scenePanes()[2]->panelWidget();
        auto* scroll = inspector != nullptr ? inspector->findChild<QScrollArea*>() : nullptr;
        return scroll != nullptr && scroll->viewport()->width() > 0
            && scroll->viewport()->width() >= scroll->widget()->minimumSizeHint().width()
            && !scroll->horizontalScrollBar()->isVisible();
    };
    for (const Order order :
        { Order::panelsWhileHidden, Order::shownFirst, Order::sizedAfterShowing, Order::inspectorGrowsLater }) {
        SCOPED_TRACE(static_cast<int>(order));
        SceneTestContext stores;
        MainWindow window(stores.mainWindowViewModel(), PanelFactoy::maker(stores.context()));
        // Resize comes first, then the sidebar, so that its least width is taken out of the 1280
        // pixels.
        const auto sizeForLaptop = [&window] {
            window.resize(1280, 736);
            window.splits()->setSidebarWidth(MainSplitController::minimumSidebarWidth);
        };
        if (order != Order::sizedAfterShowing) {
            sizeForLaptop();
        }
        // Running the queue now lets the panels arrive while the window is hidden. In the other
        // orders they can arrive after the window is shown.
        if (order == Order::panelsWhileHidden) {
            drainMainQueue();
        }
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The layout is first allowed to settle at the opening size, so the new size has to
        // correct a finished layout.
        if (order == Order::sizedAfterShowing) {
            drainMainQueue();
            sizeForLaptop();
        }
        ASSERT_TRUE(waitOnMainQueue([&] { return fitsWhole(window); }));
        const std::vector<SplitPane*> panes = window.scenePanes();
        if (order == Order::inspectorGrowsLater) {
            // The inspector already fits at this moment, so fitting alone would end the wait at
            // once. The width from before proves that the pane really grew: at 10 points the font
            // becomes 13 and the content needs more room.
            const int before = panes[2]->width();
            QFont larger = panes[2]->panelWidget()->font();
            larger.setPointSizeF(larger.pointSizeF() * 1.3);
            panes[2]->panelWidget()->setFont(larger);
            ASSERT_TRUE(waitOnMainQueue([&] { return panes[2]->width() > before && fitsWhole(window); }, 3000));
        }
        // The wait may have caught a good moment between two layout passes. What is still queued
        // is run and the result is checked again.
        drainMainQueue();
        EXPECT_TRUE(fitsWhole(window));
        // Two lower limits apply and the larger one counts: the controller's own and what the
        // pane's content needs.
        EXPECT_GE(panes[0]->width(),
            std::max(ContentTriadSplitController::leastFixedWidth, panes[0]->minimumSizeHint().width()));
        EXPECT_LE(panes[0]->width(), 800);
    }
}

// When the window first shows, a control has the keyboard focus and shows it: the first scene
// button, the window's focus child from the start, framed in the highlight colour, with a light
// and with a dark system palette; Tab takes the frame on to the next control.
TEST(MainWindowFocus, AtStartAControlHasTheFocusAndShowsIt)
{
    // The palette belongs to the whole application and is put back at the end, so that later tests
    // in the process don't run in the dark one.
    const QPalette system = QApplication::palette();
    const QPalette dark = darkPalette();
    // Looks at one pixel, in the middle of the second row from the top: there the frame crosses
    // the picture, away from the corners. The colour comes from the widget's own palette, so the
    // check holds for both palettes.
    const auto framed = [](QWidget* widget) {
        const QImage image = widget->grab().toImage();
        return QColor(image.pixel(image.width() / 2, 1)) == widget->palette().color(QPalette::Highlight);
    };
    for (const QPalette& palette : { system, dark }) {
        SCOPED_TRACE(palette.color(QPalette::Window).name().toStdString());
        // Set before the window is built, so every widget starts out with it. Each palette gets a
        // new window because the focus at the start is what is tested.
        QApplication::setPalette(palette);
        SceneTestContext stores;
        MainWindow window(stores.mainWindowViewModel(), PanelFactoy::maker(stores.context()));
        // Already before the window is made active, which a desktop does in its own time.
        EXPECT_EQ(window.focusWidget(), window.toolbar()->button(ToolbarButton::relationships));
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        drainMainQueue();
        // Now the application's focus is asked, which exists once the window is active; the check
        // before show() could use the window's own remembered focus child.
        QWidget* first = QApplication::focusWidget();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first, window.toolbar()->button(ToolbarButton::relationships));
        EXPECT_TRUE(framed(first));
        // One Tab has to do both: remove the frame from the first button and draw it on the next
        // control.
        QTest::keyClick(first, Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        ASSERT_NE(next, first);
        EXPECT_FALSE(framed(first));
        EXPECT_TRUE(framed(next)) << next->objectName().toStdString();
    }
    QApplication::setPalette(system);
}

// In every scene, every control that Tab reaches, from the scene buttons through the sidebar to
// the scene's panels, looks different while it has the focus.
TEST(MainWindowFocus, EveryControlTabReachesShowsTheFocus)
{
    SceneTestContext stores;
    MainWindow window(stores.mainWindowViewModel(), PanelFactoy::maker(stores.context()));
    // Room for the full sidebar and a handle of 6 on top of the default size, so that the scene
    // isn't squeezed and the sidebar's controls take part in the round.
    window.resize(MainWindow::defaultSize + QSize(MainSplitController::sidebarWidth + 6, 0));
    window.splits()->setSidebarWidth(MainSplitController::sidebarWidth);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    drainMainQueue();
    for (const UIScene scene :
        { UIScene::flipImage, UIScene::people, UIScene::gedcom, UIScene::places, UIScene::settings }) {
        SCOPED_TRACE(caseName(scene));
        // The window starts in one of these scenes. Where nothing has to change, no switch is made
        // and no layout signal is awaited.
        if (scene != stores.activeScene()) {
            QSignalSpy laidOut(&window, &MainWindow::sceneLaidOut);
            stores.showScene(scene);
            ASSERT_TRUE(waitOnMainQueue([&laidOut] { return laidOut.count() > 0; }, 60000));
        }
        QWidget* const first = window.toolbar()->button(ToolbarButton::relationships);
        // Every round begins at the same button, with the focus given as if by Tab. The round is
        // started once the button really has it.
        first->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitOnMainQueue([first] { return first->hasFocus(); }));
        const TabRound round = tabRound(first, 100);
        ASSERT_TRUE(round.stuck.isEmpty()) << round.stuck.toStdString();
        EXPECT_EQ(round.last, first) << "Tab comes round again";
        // A lower bound on the stops, so that a round which skips the sidebar or the panels
        // doesn't pass just because nothing in it was unmarked.
        EXPECT_GE(round.reached.size(), 7) << round.reached.join(' ').toStdString();
        EXPECT_TRUE(round.unmarked.isEmpty())
            << round.unmarked.join(' ').toStdString() << " of " << round.reached.join(' ').toStdString();
    }
}

TEST_F(MainWindowTest, TheSidebarHoldsTheFoldersAboveTheGalleryBesideTheSceneAndComesFirstInTheTabOrder)
{
    MainSplitController* splits = window_->splits();
    EXPECT_FALSE(splits->sidebar()->isVisible()) << "no room on the small offscreen screen";
    // The window grows by exactly the sidebar and its handle, so the scene keeps its width and the
    // 800 and 254 below still apply.
    window_->resize(MainWindow::defaultSize + QSize(MainSplitController::sidebarWidth + splits->handleWidth(), 0));
    splits->setSidebarWidth(MainSplitController::sidebarWidth);
    drainMainQueue();
    QWidget* folders = splits->foldersPane()->panelWidget();
    QWidget* gallery = splits->galleryPane()->panelWidget();
    ASSERT_NE(folders, nullptr);
    ASSERT_NE(gallery, nullptr);
    EXPECT_EQ(folders->objectName(), "folders");
    EXPECT_EQ(gallery->objectName(), "gallery");
    EXPECT_EQ(splits->sizes().front(), MainSplitController::sidebarWidth);
    const QRect foldersArea(folders->mapTo(window_.get(), QPoint()), folders->size());
    const QRect galleryArea(gallery->mapTo(window_.get(), QPoint()), gallery->size());
    // A rectangle's bottom is its last row inside, so two panels that touch satisfy this.
    EXPECT_LE(foldersArea.bottom(), galleryArea.top());
    EXPECT_GE(galleryArea.height(), foldersArea.height());
    const std::vector<SplitPane*> panes = window_->scenePanes();
    EXPECT_EQ(panes[0]->width(), 800) << "the flip-photo scene keeps its centre";
    EXPECT_EQ(panes[1]->height(), 254);
    for (SplitPane* pane : panes) {
        const QRect area(pane->mapTo(window_.get(), QPoint()), pane->size());
        EXPECT_FALSE(area.intersects(foldersArea));
        EXPECT_FALSE(area.intersects(galleryArea));
        EXPECT_TRUE(window_->rect().contains(area));
    }
    saveScreenshot(window_.get(), "window-with-sidebar");

    // Tab goes from the toolbar to the folders, then the gallery, then the scene's panels.
    std::vector<QWidget*> chain;
    QWidget* start = window_->toolbar()->findChildren<QToolButton*>().front();
    // The focus chain is a ring through all of the window's widgets, so the walk ends when the
    // next one would be the start. The limit of 500 ends it even if the start is never met again.
    for (QWidget* widget = start; chain.size() < 500; widget = widget->nextInFocusChain()) {
        // The chain also holds widgets that Tab passes over, so those without Tab focus, hidden or
        // disabled are left out.
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(window_.get()) && widget->isEnabled()) {
            chain.push_back(widget);
        }
        if (widget->nextInFocusChain() == start) {
            break;
        }
    }
    // Gives the position of the first control that is the area or lies within it. An area without
    // any gives the length of the chain and so counts as coming after everything; the strict
    // comparisons for toolbar and folders need a real position.
    const auto firstIn = [&chain](QWidget* area) {
        const auto found = std::find_if(chain.begin(), chain.end(),
            [area](QWidget* widget) { return widget == area || area->isAncestorOf(widget); });
        return found - chain.begin();
    };
    const auto tree = firstIn(folders);
    const auto grid = firstIn(gallery);
    EXPECT_LT(firstIn(window_->toolbar()), tree);
    EXPECT_LT(tree, grid);
    for (SplitPane* pane : panes) {
        EXPECT_LT(grid, firstIn(pane)) << pane->slot().toStdString();
    }
}

TEST(PanelFactoy, MakesANewPanelForEveryCallNamedByItsIdentifier)
{
    SceneTestContext stores;
    const Panel all[] = { Panel::none, Panel::locationSearch, Panel::imageInspector, Panel::folders, Panel::map,
        Panel::settings, Panel::languageTagging, Panel::gallery, Panel::flipImage, Panel::textEditor,
        Panel::placesEditor, Panel::peopleEditor, Panel::relationshipsEditor, Panel::gedcomEditor };
    for (Panel panel : all) {
        // The panels have no parent here, so the test owns and deletes them. Both are alive at the
        // same time, which is why different addresses prove different objects.
        std::unique_ptr<QWidget> first(PanelFactoy::makePanel(panel, stores.context()));
        std::unique_ptr<QWidget> second(PanelFactoy::makePanel(panel, stores.context()));
        ASSERT_NE(first, nullptr);
        EXPECT_NE(first.get(), second.get());
        EXPECT_EQ(first->objectName(), panelStoryboardIdentifier(panel)) << caseName(panel);
    }
    std::unique_ptr<QWidget> settings(PanelFactoy::makePanel(Panel::settings, stores.context()));
    EXPECT_NE(dynamic_cast<SettingsPanel*>(settings.get()), nullptr);
    // The identifier names a kind of panel, not a single list: the GEDCOM editor is called
    // "textEditor". Finding an editor by object name alone can therefore give several.
    EXPECT_EQ(panelStoryboardIdentifier(Panel::gedcomEditor), "textEditor");
    EXPECT_EQ(panelStoryboardIdentifier(Panel::map), "map");
}

TEST_F(MainWindowTest, TypedListTextOutlivesSceneChangesAndClosingAsksWhatBecomesOfIt)
{
    // Several editors can share the object name, so the visible one is taken. It returns null when
    // none is shown, and callers assert on that.
    const auto shownEditor = [this] {
        for (auto* editor : window_->findChildren<TextEditorPanel*>("textEditor")) {
            if (editor->isVisible()) {
                return editor;
            }
        }
        return static_cast<TextEditorPanel*>(nullptr);
    };
    clickToolbar(ToolbarButton::people);
    TextEditorPanel* editor = shownEditor();
    ASSERT_NE(editor, nullptr);
    auto* text = editor->findChild<QPlainTextEdit*>("textEditorView");
    auto* save = editor->findChild<QPushButton*>("saveButton");
    EXPECT_FALSE(save->property("unsaved").toBool());
    QTest::mouseClick(text->viewport(), Qt::LeftButton);
    QTest::keyClicks(text, "Ann Lee");
    QTest::keyClick(text, Qt::Key_Return);
    // No Return after this name: the line still being typed has to survive as well.
    QTest::keyClicks(text, "Bob Stone");
    EXPECT_TRUE(save->property("unsaved").toBool());
    EXPECT_TRUE(save->font().bold());

    clickToolbar(ToolbarButton::places);
    clickToolbar(ToolbarButton::people);
    // The editor is looked up again because the one from before may have been replaced when the
    // scenes changed.
    editor = shownEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->findChild<QPlainTextEdit*>("textEditorView")->toPlainText(), "Ann Lee\nBob Stone");
    EXPECT_TRUE(editor->findChild<QPushButton*>("saveButton")->property("unsaved").toBool());
    saveScreenshot(window_.get(), "window-people-draft-kept");

    // Closing asks; Cancel keeps the window and the text, Save writes the list, then the window goes.
    QList<QStringList> asked;
    // The question below holds this variable by reference, so each close gets the answer set just
    // before it.
    UnsavedListsAnswer answer = UnsavedListsAnswer::cancel;
    window_->setUnsavedListsQuestion([&](QWidget*, const QStringList& lists) {
        asked << lists;
        return answer;
    });
    QSignalSpy closed(window_.get(), &MainWindow::closed);
    // Cancel makes close() return false, and the closed signal must not be sent.
    EXPECT_FALSE(window_->close());
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(asked, QList<QStringList> { { "People List" } });
    EXPECT_EQ(closed.count(), 0);

    // Forgets what typing and changing scenes recorded, so that the list below holds the intents
    // of this close and no others.
    stores_.clearRecords();
    answer = UnsavedListsAnswer::save;
    EXPECT_TRUE(window_->close());
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(closed.count(), 1);
    // The order matters: the typed text is handed over first and then saved. The other way round,
    // the list would be saved without it.
    EXPECT_EQ(stores_.steps().filter("intent "),
        (QStringList { "intent people(action: Pelmora.PeopleUserAction.updatePeople(peopleText: Optional(\"Ann "
                       "Lee\\nBob Stone\")))",
            "intent people(action: Pelmora.PeopleUserAction.savePeople)" }));

    // Discard lets the text go: the next close asks nothing.
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    clickToolbar(ToolbarButton::relationships);
    editor = shownEditor();
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(editor->findChild<QPlainTextEdit*>("textEditorView")->viewport(), Qt::LeftButton);
    QTest::keyClicks(editor->findChild<QPlainTextEdit*>("textEditorView"), "aunt");
    stores_.clearRecords();
    answer = UnsavedListsAnswer::discard;
    EXPECT_TRUE(window_->close());
    // Asked once each for cancel, save and discard.
    EXPECT_EQ(asked.size(), 3);
    EXPECT_EQ(asked.last(), QStringList { "Relationship Manager" });
    // Discard sends no intent at all: neither the text nor a save reaches the stores.
    EXPECT_TRUE(stores_.steps().filter("intent ").isEmpty());
    window_->show();
    EXPECT_TRUE(window_->close());
    // Still three: with the draft gone, the window closes without a question.
    EXPECT_EQ(asked.size(), 3);
}
