/*
 * Drives a real toolbar panel with simulated mouse and key presses over recorded stores, and
 * checks that the lit buttons follow the active scene. The fixture shows the panel and waits for
 * its exposure before a test starts. Clicks go by object name, travel through the view model to
 * the stores, and come back as the active scene, the recorded steps and the buttons' checked
 * state.
 */
#include "ui/panels/ToolbarPanel.h"
#include "view/ToolbarViewModel.h"

#include "SceneTestContext.h"
#include "Screenshots.h"

#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class ToolbarPanelTest : public testing::Test {
protected:
    void SetUp() override
    {
        panel_ = std::make_unique<ToolbarPanel>(stores_.mainWindowViewModel().makeToolbar());
        panel_->resize(700, panel_->sizeHint().height());
        panel_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel_.get()));
    }

    // The names of the lit buttons.
    QStringList litButtons() const
    {
        QStringList lit;
        for (QToolButton* button : panel_->findChildren<QToolButton*>()) {
            if (button->isChecked()) {
                lit << button->objectName();
            }
        }
        return lit;
    }

    void click(const char* name)
    {
        auto* button = panel_->findChild<QToolButton*>(QString::fromLatin1(name));
        // The assertion returns from this helper alone; the calling test goes on to its own
        // checks.
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Declared before the panel, so it is destroyed after it: the panel's view model comes from
    // these stores.
    SceneTestContext stores_;
    std::unique_ptr<ToolbarPanel> panel_;
};

}

TEST_F(ToolbarPanelTest, LightsOnlyTheActiveScenesButtonAndASecondClickReturnsToTheFlipPhotos)
{
    EXPECT_TRUE(litButtons().isEmpty());
    const std::tuple<const char*, UIScene, const char*> steps[] = {
        { "peopleButton", UIScene::people, "ToolBar-PeopleClicked" },
        { "treeButton", UIScene::gedcom, "ToolBar-GedComClicked" },
        { "relationshipsButton", UIScene::relationships, "ToolBar-RelationshipClicked" },
        { "placesButton", UIScene::places, "ToolBar-PlacesClicked" },
        { "settingsButton", UIScene::settings, "ToolBar-SettingsClicked" },
    };
    for (const auto& [name, scene, event] : steps) {
        stores_.clearRecords();
        click(name);
        EXPECT_EQ(stores_.activeScene(), scene) << name;
        EXPECT_EQ(litButtons(), QStringList { QString::fromLatin1(name) });
        // The usage event has to be the last step, after whatever the scene change itself
        // recorded.
        EXPECT_EQ(stores_.steps().last(), QString("event ") + event);
    }
    saveScreenshot(panel_.get(), "toolbar-settings");

    // The loop ended on the settings scene, so this is the second click on a lit button.
    click("settingsButton");
    EXPECT_EQ(stores_.activeScene(), UIScene::flipImage);
    EXPECT_TRUE(litButtons().isEmpty());
    saveScreenshot(panel_.get(), "toolbar-flipImage");
}

TEST_F(ToolbarPanelTest, AClickThatChangesNoSceneLeavesNoButtonToggled)
{
    TestViewContext idle;
    ToolbarViewModel* viewModel = idle.mainWindowViewModel().makeToolbar();
    ToolbarPanel panel(viewModel);
    panel.show();
    auto* people = panel.findChild<QToolButton*>("peopleButton");
    // A checkable Qt button toggles itself when clicked. Here no scene follows, so the panel has
    // to undo that toggle.
    QTest::mouseClick(people, Qt::LeftButton);
    EXPECT_FALSE(people->isChecked());
}

TEST_F(ToolbarPanelTest, TheButtonsWorkFromTheKeyboard)
{
    auto* places = panel_->findChild<QToolButton*>("placesButton");
    panel_->activateWindow();
    places->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(places->hasFocus());
    QTest::keyClick(places, Qt::Key_Space);
    EXPECT_EQ(stores_.activeScene(), UIScene::places);
    // Tab has to move on from the places button to the settings button, which pins their focus
    // order.
    QTest::keyClick(places, Qt::Key_Tab);
    EXPECT_TRUE(panel_->findChild<QToolButton*>("settingsButton")->hasFocus());
}
