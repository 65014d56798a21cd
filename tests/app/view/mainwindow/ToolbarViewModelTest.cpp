/*
 * Checks which toolbar button is lit for a scene, when the view-model announces a change, and what
 * a click sends. The context answers clicks with scene commands as they are sent, so a click
 * passes through intent, command and usage event in one call.
 */
#include "view/ToolbarViewModel.h"

#include "SceneTestContext.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

TEST(ToolbarViewModel, LightsTheButtonOfTheActiveSceneOnly)
{
    SceneTestContext stores;
    const std::unique_ptr<ToolbarViewModel> viewModel(stores.mainWindowViewModel().makeToolbar());
    // The context opens on the flip photos, which have no button of their own.
    EXPECT_EQ(viewModel->activeButton(), std::nullopt);
    const std::pair<UIScene, std::optional<ToolbarButton>> cases[] = {
        { UIScene::people, ToolbarButton::people },
        { UIScene::gedcom, ToolbarButton::gedcom },
        { UIScene::relationships, ToolbarButton::relationships },
        { UIScene::places, ToolbarButton::places },
        { UIScene::settings, ToolbarButton::settings },
        { UIScene::gallery, std::nullopt },
        { UIScene::flipImage, std::nullopt },
    };
    // One view-model runs through all the scenes in turn, so each step also shows that the button
    // lit before goes out. The gallery, coming after the settings, has to clear the button
    // altogether.
    for (const auto& [scene, button] : cases) {
        stores.showScene(scene);
        EXPECT_EQ(viewModel->activeButton(), button) << caseName(scene);
    }
}

TEST(ToolbarViewModel, TellsOfEveryNewWindowInterfaceButNotOfTheSameOneAgain)
{
    SceneTestContext stores;
    const std::unique_ptr<ToolbarViewModel> viewModel(stores.mainWindowViewModel().makeToolbar());
    QSignalSpy changed(viewModel.get(), &ToolbarViewModel::activeButtonChanged);
    stores.showScene(UIScene::people);
    // Showing the same scene again still makes a new window interface object, so it counts as a
    // second change although the lit button is the same.
    stores.showScene(UIScene::people);
    EXPECT_EQ(changed.count(), 2);
    // This command keeps the window interface object, so the count stays at 2.
    stores.sendInterface(InterfaceActions::Gallery { GalleryInterfaceActions::ChangeGridItem { 90 } });
    EXPECT_EQ(changed.count(), 2);
}

TEST(ToolbarViewModel, AClickSendsTheToolbarIntentThenItsUsageEvent)
{
    SceneTestContext stores;
    const std::unique_ptr<ToolbarViewModel> viewModel(stores.mainWindowViewModel().makeToolbar());
    const std::pair<ToolbarButton, QString> cases[] = {
        { ToolbarButton::relationships, "ToolBar-RelationshipClicked" },
        { ToolbarButton::people, "ToolBar-PeopleClicked" },
        { ToolbarButton::gedcom, "ToolBar-GedComClicked" },
        { ToolbarButton::places, "ToolBar-PlacesClicked" },
        { ToolbarButton::settings, "ToolBar-SettingsClicked" },
    };
    for (const auto& [button, event] : cases) {
        stores.clearRecords();
        viewModel->click(button);
        // The steps are the intent, the command it caused and the event. Asserting the size first
        // keeps the indexing below in range.
        ASSERT_EQ(stores.steps().size(), 3);
        EXPECT_EQ(stores.steps()[0],
            "intent " + printedForm(UserAction { UserActions::Toolbar { ToolbarUserActions::Clicked { button } } }));
        // The command at index 1 is left unchecked here, as it depends on the scene that the
        // previous click left active.
        EXPECT_EQ(stores.steps()[2], "event " + event);
    }
    // No toolbar shows the sidebar button; its click has no usage event.
    stores.clearRecords();
    // The sidebar click therefore leaves two steps instead of three.
    viewModel->click(ToolbarButton::sidebar);
    EXPECT_EQ(stores.steps().join(", ").toStdString(),
        "intent toolbar(action: Pelmora.ToolbarUserAction.clicked(button: Pelmora.ToolbarButton.sidebar)), "
        "interface toggleSidebar");
}
