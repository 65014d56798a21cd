#include "view/ApplicationMenuViewModel.h"

#include "SceneTestContext.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

// The sidebar shows as the window opened it until a toggle turns it over; each toggle of the
// window interface's flag turns it again, and nothing else does.
TEST(ApplicationMenuViewModel, TheSidebarFollowsTheWindowInterfaceFromHowTheWindowOpened)
{
    for (const bool shownAtStart : { true, false }) {
        SCOPED_TRACE(shownAtStart ? "room for the sidebar" : "no room for the sidebar");
        SceneTestContext stores;
        const std::unique_ptr<ApplicationMenuViewModel> viewModel(stores.mainWindowViewModel().makeMenu(shownAtStart));
        QSignalSpy changed(viewModel.get(), &ApplicationMenuViewModel::sidebarShownChanged);
        EXPECT_EQ(viewModel->sidebarShown(), shownAtStart);

        stores.sendInterface(InterfaceActions::ToggleSidebar {});
        EXPECT_EQ(viewModel->sidebarShown(), !shownAtStart);
        // A scene change keeps the flag: no signal.
        stores.showScene(UIScene::people);
        stores.sendInterface(InterfaceActions::ToggleSidebar {});
        EXPECT_EQ(viewModel->sidebarShown(), shownAtStart);

        ASSERT_EQ(changed.count(), 2);
        EXPECT_EQ(changed[0][0].toBool(), !shownAtStart);
        EXPECT_EQ(changed[1][0].toBool(), shownAtStart);
    }
}

// A window made while the flag is already set (a second main window) starts from it.
TEST(ApplicationMenuViewModel, AWindowMadeAfterAToggleStartsFromTheFlag)
{
    SceneTestContext stores;
    stores.sendInterface(InterfaceActions::ToggleSidebar {});
    EXPECT_FALSE(
        std::unique_ptr<ApplicationMenuViewModel>(stores.mainWindowViewModel().makeMenu(true))->sidebarShown());
    EXPECT_TRUE(
        std::unique_ptr<ApplicationMenuViewModel>(stores.mainWindowViewModel().makeMenu(false))->sidebarShown());
}

TEST(ApplicationMenuViewModel, TheSidebarToggleSendsTheToolbarsSidebarIntentWithoutUsageEvent)
{
    SceneTestContext stores;
    const std::unique_ptr<ApplicationMenuViewModel> viewModel(stores.mainWindowViewModel().makeMenu(true));
    viewModel->toggleSidebar();
    EXPECT_EQ(stores.steps().join(", ").toStdString(),
        "intent toolbar(action: Pelmora.ToolbarUserAction.clicked(button: Pelmora.ToolbarButton.sidebar)), "
        "interface toggleSidebar");
    EXPECT_FALSE(viewModel->sidebarShown());
}
