/*
 * Drives the settings panel through its real widgets and checks what reaches the stores. The
 * fixture opens the panel over known settings and then clears the records, so steps() lists only
 * what a test's own clicks and keys caused. Expected intents are built with the same printing
 * function as the recorded form, and the order of the steps is part of what is checked.
 */
#include "ui/panels/SettingsPanel.h"
#include "view/SettingsViewModel.h"

#include "SceneTestContext.h"
#include "Screenshots.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Builds settings that differ from the defaults only where the tests look: the image types, the
// copy flag and the recent tags are carried over.
std::shared_ptr<const SettingsData> settingsWith(bool useDate, SaveLocation location)
{
    const auto defaults = SettingsData::defaults();
    return std::make_shared<const SettingsData>(
        std::make_shared<const ImageFileSettingsData>(
            defaults->imageFile()->availableTypes(), defaults->imageFile()->shouldMakeCopy(), useDate, location),
        false, nullptr, defaults->recentTags());
}

// Wraps the action just as a sent one is wrapped, so that the text can be compared with a recorded
// step.
QString settingsIntent(SettingsUserAction action)
{
    return "intent " + printedForm(UserAction { UserActions::Settings { std::move(action) } });
}

// A settings panel over stored settings that name files by date and save into Documents.
class SettingsPanelTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The scene comes first, so the panel is built over stores already in the settings scene,
        // and the records are cleared last. A failed ASSERT in SetUp keeps the test body from
        // running.
        stores_.showScene(UIScene::settings);
        panel_ = std::make_unique<SettingsPanel>(SettingsViewModel::make(stores_.context()));
        panel_->resize(800, 480);
        panel_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel_.get()));
        stores_.clearRecords();
    }

    // A wrong name or widget type is reported as a test failure with the name, and null is
    // returned.
    template <class Widget>
    Widget* find(const char* name) const
    {
        auto* widget = panel_->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Clicks a radio button on its indicator.
    void choose(const char* name)
    {
        QRadioButton* button = find<QRadioButton>(name);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }

    // Declared before the panel so that it is destroyed after it: the panel's view model is made
    // from this context.
    SceneTestContext stores_ { settingsWith(true, SaveLocation::documents) };
    std::unique_ptr<SettingsPanel> panel_;
};

}

TEST_F(SettingsPanelTest, ShowsTheStoredSettings)
{
    EXPECT_TRUE(find<QRadioButton>("useDateRadioButton")->isChecked());
    EXPECT_FALSE(find<QRadioButton>("keepOriginalRadioButton")->isChecked());
    EXPECT_TRUE(find<QRadioButton>("saveToDocumentsButton")->isChecked());
    EXPECT_FALSE(find<QRadioButton>("saveToDesktopButton")->isChecked());
    saveScreenshot(panel_.get(), "settings");
}

TEST_F(SettingsPanelTest, SaveSendsItsThreeIntentsInOrderThenItsEvent)
{
    // Both clicks move away from the stored values, so the false and desktop expected below can
    // only come from the panel's current choices.
    choose("keepOriginalRadioButton");
    choose("saveToDesktopButton");
    // Each pair is one group: the other button of the pair went off.
    EXPECT_FALSE(find<QRadioButton>("useDateRadioButton")->isChecked());
    EXPECT_FALSE(find<QRadioButton>("saveToDocumentsButton")->isChecked());
    saveScreenshot(panel_.get(), "settings-changed");

    QTest::mouseClick(find<QPushButton>("saveButton"), Qt::LeftButton);
    const QStringList expected {
        settingsIntent(SettingsUserActions::UpdateRenameUsingDateFormat { false }),
        settingsIntent(SettingsUserActions::UpdateSaveImageLocation { SaveLocation::desktop }),
        settingsIntent(SettingsUserActions::FinishEditing {}),
        "interface updateScreen(forScene: Pelmora.UIScene.flipImage)",
        "event Settings-SavedSettings",
    };
    // Joined into one text, so a missing, extra or misplaced step fails and the message shows both
    // sequences whole.
    EXPECT_EQ(stores_.steps().join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_EQ(stores_.activeScene(), UIScene::flipImage);
}

TEST_F(SettingsPanelTest, SaveFromTheKeyboardSendsTheShownChoices)
{
    // The window has to be active for the button to get the keyboard focus.
    panel_->activateWindow();
    find<QPushButton>("saveButton")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(find<QPushButton>("saveButton"), Qt::Key_Space);
    ASSERT_GE(stores_.steps().size(), 2);
    // Nothing was changed beforehand, yet both values are sent: saving doesn't depend on an edit.
    EXPECT_EQ(stores_.steps()[0], settingsIntent(SettingsUserActions::UpdateRenameUsingDateFormat { true }));
    EXPECT_EQ(
        stores_.steps()[1], settingsIntent(SettingsUserActions::UpdateSaveImageLocation { SaveLocation::documents }));
}

TEST_F(SettingsPanelTest, CancelOpensTheSupportPageAndChangesNothing)
{
    choose("keepOriginalRadioButton");
    QTest::mouseClick(find<QPushButton>("cancelButton"), Qt::LeftButton);
    // Exactly two steps means that the changed radio button led to no settings intent.
    ASSERT_EQ(stores_.steps().size(), 2);
    EXPECT_TRUE(stores_.steps()[0].startsWith("interface app(action: Pelmora.AppAction.openUrl(url: "));
    EXPECT_EQ(stores_.steps()[1], "event Settings-Canceled");
    EXPECT_EQ(stores_.activeScene(), UIScene::settings);
    // The unsaved choice stays on the panel; cancelling doesn't put the stored one back.
    EXPECT_TRUE(find<QRadioButton>("keepOriginalRadioButton")->isChecked());
    EXPECT_TRUE(find<QRadioButton>("saveToDocumentsButton")->isChecked());
}
