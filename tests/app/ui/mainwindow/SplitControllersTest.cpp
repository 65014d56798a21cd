/*
 * Checks how the content area and its centre column follow the scene: which panels are replaced,
 * which stay, and what sizes the panes get. A scene change goes through the stores and reaches the
 * splitters only on a later turn of the main queue, so the tests drain the queue before looking.
 * RecordingPanels supplies plain widgets and counts them, which shows whether a panel was kept or
 * made anew.
 */
#include "ui/CenterSplitViewController.h"
#include "ui/ContentTriadSplitController.h"

#include "RecordingPanels.h"
#include "SceneTestContext.h"

#include "MainQueueWait.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The content area with the centre column in it, over stores of the test's own.
class SplitControllersTest : public testing::Test {
protected:
    // Leaves the queue undrained, so a test starts with empty panes and can watch the first state
    // arrive.
    void SetUp() override
    {
        content_ = std::make_unique<ContentTriadSplitController>(
            stores_.mainWindowViewModel().windowInterface(), panels_.maker());
        content_->resize(1160, 680);
    }

    void showContent()
    {
        content_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(content_.get()));
    }

    // Without the drain, the checks that follow would still see the previous scene's panels and
    // sizes.
    void showScene(UIScene scene)
    {
        stores_.showScene(scene);
        drainMainQueue();
    }

    // These look the widget up at each call, so a test that wants to compare before and after must
    // keep the earlier pointer itself.
    CenterSplitViewController* column() const { return content_->centerColumn(); }
    QWidget* top() const { return column()->topPane()->panelWidget(); }
    QWidget* bottom() const { return column()->bottomPane()->panelWidget(); }
    QWidget* right() const { return content_->rightPane()->panelWidget(); }

    // Members are destroyed in reverse order, so the content area goes first. The maker it was
    // given holds a pointer to panels_, which must outlive it.
    SceneTestContext stores_;
    RecordingPanels panels_;
    std::unique_ptr<ContentTriadSplitController> content_;
};

}

TEST_F(SplitControllersTest, TheFirstStateFillsAllThreePanesOneTurnLater)
{
    EXPECT_EQ(top(), nullptr);
    EXPECT_EQ(right(), nullptr);
    drainMainQueue();
    EXPECT_EQ(column()->topPane()->panel(), Panel::flipImage);
    EXPECT_EQ(column()->bottomPane()->panel(), Panel::languageTagging);
    EXPECT_EQ(content_->rightPane()->panel(), Panel::imageInspector);
    EXPECT_EQ(panels_.made.size(), 3u);
    ASSERT_NE(top(), nullptr);
    EXPECT_EQ(top()->objectName(), "flipImage");
}

TEST_F(SplitControllersTest, TheSameWindowInterfaceAgainChangesNothing)
{
    showContent();
    drainMainQueue();
    const std::vector<QWidget*> before { top(), bottom(), right() };
    // The user drags the divider; a command that keeps the window interface leaves it there.
    content_->setSizes({ 700, 456 });
    // Reads the sizes back instead of reusing 700 and 456, because a splitter may adjust what it
    // is given.
    const QList<int> dragged = content_->sizes();
    stores_.sendInterface(InterfaceActions::Gallery { GalleryInterfaceActions::ChangeGridItem { 80 } });
    drainMainQueue();
    EXPECT_EQ((std::vector<QWidget*> { top(), bottom(), right() }), before);
    // The count backs up the pointer comparison: a new panel could happen to get the address of a
    // deleted one.
    EXPECT_EQ(panels_.made.size(), 3u);
    EXPECT_EQ(content_->sizes(), dragged);
}

TEST_F(SplitControllersTest, PeopleToGedcomNamesMakesANewTopEditorAndKeepsTheEmptyPanel)
{
    showContent();
    showScene(UIScene::people);
    // A QPointer turns null when its widget is deleted, which the end of the test relies on.
    QPointer<QWidget> peopleEditor = top();
    QWidget* empty = bottom();
    ASSERT_EQ(column()->bottomPane()->panel(), Panel::none);

    showScene(UIScene::gedcom);
    EXPECT_EQ(column()->topPane()->panel(), Panel::gedcomEditor);
    EXPECT_NE(top(), peopleEditor.data());
    EXPECT_EQ(top()->objectName(), "gedcomEditor");
    EXPECT_EQ(bottom(), empty);
    EXPECT_EQ(panels_.count(Panel::none), 1);
    // Deferred deletes wait for the event loop; this runs them now, so that the old editor's end
    // can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(peopleEditor.isNull());
}

TEST_F(SplitControllersTest, PeopleToFlipPhotosReplacesTheCentreAndKeepsTheInspectorSizedAgain)
{
    showContent();
    showScene(UIScene::people);
    QWidget* inspector = right();
    // Records the people width first, so the checks below show that the kept inspector is sized
    // again and not just left alone.
    EXPECT_EQ(content_->rightPane()->width(), 353);

    showScene(UIScene::flipImage);
    EXPECT_EQ(column()->topPane()->panel(), Panel::flipImage);
    EXPECT_EQ(column()->bottomPane()->panel(), Panel::languageTagging);
    EXPECT_EQ(right(), inspector);
    EXPECT_EQ(panels_.count(Panel::imageInspector), 1);
    EXPECT_TRUE(content_->thicknessApplied());
    EXPECT_EQ(column()->width(), 800);
    EXPECT_EQ(column()->bottomPane()->height(), 254);
}

TEST_F(SplitControllersTest, TextTypedIntoAPanelThatStaysSurvivesSceneChanges)
{
    showContent();
    drainMainQueue();
    auto* field = right()->findChild<QLineEdit*>("inspectorField");
    ASSERT_NE(field, nullptr);
    content_->activateWindow();
    field->setFocus();
    QTest::keyClicks(field, "Aunt Maud, 1952");

    // Goes through scenes with other centre panels and ends at the flip photos, where the test
    // began. Comparing the field's address as well as its text rules out a new field filled with a
    // copy.
    for (UIScene scene : { UIScene::people, UIScene::settings, UIScene::gedcom, UIScene::flipImage }) {
        showScene(scene);
        ASSERT_EQ(right()->findChild<QLineEdit*>("inspectorField"), field) << caseName(scene);
        EXPECT_EQ(field->text(), "Aunt Maud, 1952") << caseName(scene);
    }
    EXPECT_TRUE(field->isVisible());
    // The next keys go to whichever widget has the focus, not to the field directly, so they
    // arrive only if the focus survived as well.
    EXPECT_EQ(QApplication::focusWidget(), field);
    // Typing goes on where it stopped.
    QTest::keyClicks(QApplication::focusWidget(), " (Brighton)");
    EXPECT_EQ(field->text(), "Aunt Maud, 1952 (Brighton)");
}

TEST_F(SplitControllersTest, SizesWaitUntilTheContentAreaHasAWidth)
{
    // With no width there is nothing to divide: the panels are put in place, but the sizes are
    // held back and thicknessApplied() stays false.
    content_->resize(0, 0);
    showScene(UIScene::people);
    ASSERT_EQ(content_->rightPane()->panel(), Panel::imageInspector);
    EXPECT_FALSE(content_->thicknessApplied());
    for (int size : content_->sizes()) {
        EXPECT_GE(size, 0);
    }

    content_->resize(1160, 680);
    showContent();
    EXPECT_TRUE(content_->thicknessApplied());
    EXPECT_EQ(content_->rightPane()->width(), 353);
    // The people scene's empty bottom pane takes no height, so the top gets everything but the
    // divider.
    EXPECT_EQ(column()->topPane()->height(), column()->height() - column()->handleWidth());
}

TEST_F(SplitControllersTest, EachSceneGetsTheSizesOfItsLayout)
{
    showContent();
    // The width the two panes share, without the divider. With a divider of 4, for example, 1160
    // leaves 1156: the flip photos give the inspector 356, and places gives 578 to each side.
    const int inner = content_->width() - content_->handleWidth();
    struct Case {
        UIScene scene;
        int centreWidth;
        int rightWidth;
        int bottomHeight;
    };
    // Bottom heights alternate between 254 and 0, so a pane that was collapsed must also open
    // again. For places the right side is computed as the remainder, which gives it the odd pixel
    // when inner is odd.
    const Case cases[] = {
        { UIScene::flipImage, 800, inner - 800, 254 },
        { UIScene::people, inner - 353, 353, 0 },
        { UIScene::places, inner / 2, inner - inner / 2, 254 },
        { UIScene::settings, inner - 353, 353, 0 },
    };
    // The same content area is used throughout, so each scene has to replace the sizes left by the
    // one before.
    for (const Case& expected : cases) {
        showScene(expected.scene);
        EXPECT_EQ(column()->width(), expected.centreWidth) << caseName(expected.scene);
        EXPECT_EQ(content_->rightPane()->width(), expected.rightWidth) << caseName(expected.scene);
        EXPECT_EQ(column()->bottomPane()->height(), expected.bottomHeight) << caseName(expected.scene);
    }
}

// The sidebar flag shows and hides the window's folders and gallery; the scene's panes stay.
TEST_F(SplitControllersTest, TheSidebarToggleLeavesTheScenePanesInPlace)
{
    showContent();
    drainMainQueue();
    const int rightWidth = content_->rightPane()->width();
    // Two toggles bring the sidebar to its other state and back, so the panes are checked in both.
    for (int toggle = 0; toggle < 2; ++toggle) {
        stores_.sendInterface(InterfaceActions::ToggleSidebar {});
        drainMainQueue();
        EXPECT_EQ(column()->width(), 800);
        EXPECT_EQ(content_->rightPane()->width(), rightWidth);
        EXPECT_TRUE(column()->isVisible());
    }
}
