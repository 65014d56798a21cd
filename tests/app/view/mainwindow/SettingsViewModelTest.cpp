/*
 * Checks what the settings view-model reads when it is made and the exact order of steps that
 * saving and cancelling cause. The context records intents, interface commands and usage events in
 * one list, so a single comparison covers both content and order.
 */
#include "view/SettingsViewModel.h"

#include "SceneTestContext.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Takes the available types, the copy choice and the recent tags from the defaults, so a test
// varies only the date format and the save location.
std::shared_ptr<const SettingsData> settingsWith(bool useDate, SaveLocation location)
{
    const auto defaults = SettingsData::defaults();
    return std::make_shared<const SettingsData>(
        std::make_shared<const ImageFileSettingsData>(
            defaults->imageFile()->availableTypes(), defaults->imageFile()->shouldMakeCopy(), useDate, location),
        false, nullptr, defaults->recentTags());
}

// Goes through printedForm so that the expected line is worded by the same printer as the recorded
// one.
QString settingsIntent(SettingsUserAction action)
{
    return "intent " + printedForm(UserAction { UserActions::Settings { std::move(action) } });
}

}

TEST(SettingsViewModel, ReadsTheSettingsOnceWhenMade)
{
    SceneTestContext stores(settingsWith(true, SaveLocation::documents));
    const std::unique_ptr<SettingsViewModel> made(SettingsViewModel::make(stores.context()));
    SettingsViewModel& viewModel = *made;
    EXPECT_TRUE(viewModel.usesDateFormat());
    EXPECT_EQ(viewModel.saveLocation(), SaveLocation::documents);
}

TEST(SettingsViewModel, SaveSendsRenamingThenLocationThenFinishEditingThenItsEvent)
{
    SceneTestContext stores;
    stores.showScene(UIScene::settings);
    const std::unique_ptr<SettingsViewModel> made(SettingsViewModel::make(stores.context()));
    SettingsViewModel& viewModel = *made;
    // Showing the settings scene has already left a step in the record, which would otherwise come
    // first in the comparison.
    stores.clearRecords();
    viewModel.save(false, SaveLocation::desktop);
    // The interface line sits between the last intent and the event because the context answers
    // FinishEditing while the intent is being sent. The view-model reports its event only after
    // that call returns.
    const QStringList expected {
        settingsIntent(SettingsUserActions::UpdateRenameUsingDateFormat { false }),
        settingsIntent(SettingsUserActions::UpdateSaveImageLocation { SaveLocation::desktop }),
        settingsIntent(SettingsUserActions::FinishEditing {}),
        "interface updateScreen(forScene: Pelmora.UIScene.flipImage)",
        "event Settings-SavedSettings",
    };
    EXPECT_EQ(stores.steps().join('\n').toStdString(), expected.join('\n').toStdString());
}

TEST(SettingsViewModel, CancelOpensTheSupportPageAndSendsNoIntent)
{
    // The variable is process-wide, so it is set just for this test and removed again right after
    // cancel() has used it.
    qputenv("PELMORA_PRODUCT_SUPPORT_URL", "https://support.example.org/pelmora");
    SceneTestContext stores;
    stores.showScene(UIScene::settings);
    // Keeping this pointer alive makes the last check reliable: an equal pointer means that no
    // scene or sidebar command replaced the window interface.
    const auto window = stores.interface().mainWindow;
    const std::unique_ptr<SettingsViewModel> made(SettingsViewModel::make(stores.context()));
    SettingsViewModel& viewModel = *made;
    stores.clearRecords();
    viewModel.cancel();
    qunsetenv("PELMORA_PRODUCT_SUPPORT_URL");
    const QStringList expected {
        "interface "
            + printedForm(InterfaceAction {
                InterfaceActions::App { AppActions::OpenUrl { QUrl("https://support.example.org/pelmora") } } }),
        "event Settings-Canceled",
    };
    EXPECT_EQ(stores.steps().join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_EQ(stores.interface().mainWindow, window);
}
