/*
 * Checks when a scene layout view-model swaps its panels and when it announces them. The new
 * panels can be read at once, but the signal comes through the main queue, so the tests drain that
 * queue before counting deliveries.
 */
#include "view/SceneLayoutViewModel.h"

#include "SceneTestContext.h"

#include "MainQueueWait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The layouts a view-model delivered.
struct DeliveredPanels {
    // The connection captures this and has no receiver object to end it, so the struct must stay
    // at its address and outlive any further signal.
    explicit DeliveredPanels(SceneLayoutViewModel& viewModel)
    {
        QObject::connect(&viewModel, &SceneLayoutViewModel::panelsChanged,
            [this](const std::shared_ptr<const PanelsState>& panels) { delivered.push_back(panels); });
    }
    int count() const { return static_cast<int>(delivered.size()); }

    // Holding the pointers lets a test compare object identity, not just the number of deliveries.
    std::vector<std::shared_ptr<const PanelsState>> delivered;
};

class SceneLayoutViewModelTest : public testing::Test {
protected:
    SceneTestContext stores_;
};

}

TEST_F(SceneLayoutViewModelTest, TheFirstStateCountsAsNewAndItsPanelsFollowOneTurnLater)
{
    SceneLayoutViewModel viewModel(stores_.mainWindowViewModel().windowInterface());
    DeliveredPanels panels(viewModel);
    ASSERT_NE(viewModel.panels(), nullptr);
    EXPECT_EQ(viewModel.panels()->centerTop(), Panel::flipImage);
    EXPECT_EQ(panels.count(), 0);

    drainMainQueue();
    ASSERT_EQ(panels.count(), 1);
    EXPECT_EQ(panels.delivered[0], viewModel.panels());
}

TEST_F(SceneLayoutViewModelTest, TheSameWindowInterfaceAgainChangesNothingAndTheSameSceneAgainIsNew)
{
    SceneLayoutViewModel viewModel(stores_.mainWindowViewModel().windowInterface());
    drainMainQueue();
    DeliveredPanels panels(viewModel);
    const auto before = viewModel.panels();

    // A command that keeps the window interface object publishes the same object again.
    stores_.sendInterface(InterfaceActions::Gallery { GalleryInterfaceActions::ChangeGridItem { 90 } });
    drainMainQueue();
    EXPECT_EQ(panels.count(), 0);
    EXPECT_EQ(viewModel.panels(), before);

    // The flip photos are already the active scene, yet the command builds a new window interface
    // object. Identity decides here, so the panels are rebuilt.
    stores_.showScene(UIScene::flipImage);
    EXPECT_NE(viewModel.panels(), before);
    drainMainQueue();
    EXPECT_EQ(panels.count(), 1);
}

TEST_F(SceneLayoutViewModelTest, PanelsQueuedForAViewModelThatIsGoneAreDropped)
{
    auto viewModel = std::make_unique<SceneLayoutViewModel>(stores_.mainWindowViewModel().windowInterface());
    bool delivered = false;
    QObject::connect(viewModel.get(), &SceneLayoutViewModel::panelsChanged, [&delivered] { delivered = true; });
    stores_.showScene(UIScene::places);
    // The panels for the places scene are still queued at this point. Draining before the reset
    // would deliver them and defeat the test.
    viewModel.reset();
    drainMainQueue();
    EXPECT_FALSE(delivered);
    // The store no longer calls it.
    stores_.showScene(UIScene::people);
    // No expectation follows: the check is that publishing and draining run through without
    // reaching the destroyed view-model.
    drainMainQueue();
}
