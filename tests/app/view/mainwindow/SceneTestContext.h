#pragma once

#include "AppLogic/Reducers/InterfaceReducer.h"

#include "TestViewContext.h"

#include <variant>

// The shared test context that answers as the program does: a toolbar click becomes the command for
// the button and the active scene, finishing the settings returns to the flip photos, and every
// interface command publishes the interface state again, with the window interface changed by the
// scene and sidebar commands only.
class SceneTestContext : public TestViewContext {
public:
    explicit SceneTestContext(SettingsDataRef settings = SettingsData::defaults())
        : TestViewContext(emptyDataState(std::move(settings)))
    {
        onPerform = [this](const UserAction& intent) { answer(intent); };
        onInterface = [this](const InterfaceAction& command) { publish(reduced(command, interface())); };
    }

    void showScene(UIScene scene) { sendInterface(InterfaceActions::UpdateScreen { scene }); }

private:
    void answer(const UserAction& intent)
    {
        if (const auto* toolbar = std::get_if<UserActions::Toolbar>(&intent)) {
            const auto& clicked = std::get<ToolbarUserActions::Clicked>(toolbar->action);
            sendInterface(sceneActionForToolbarButton(clicked.button, activeScene()));
        } else if (const auto* settings = std::get_if<UserActions::Settings>(&intent); settings != nullptr
                   && std::holds_alternative<SettingsUserActions::FinishEditing>(settings->action)) {
            sendInterface(InterfaceActions::UpdateScreen { UIScene::flipImage });
        }
    }

    static InterfaceState reduced(const InterfaceAction& command, const InterfaceState& state)
    {
        InterfaceState next = state;
        if (const auto* update = std::get_if<InterfaceActions::UpdateScreen>(&command)) {
            next.mainWindow
                = std::make_shared<const WindowInterface>(update->forScene, state.mainWindow->sidebarHidden());
        } else if (std::holds_alternative<InterfaceActions::ToggleSidebar>(command)) {
            next.mainWindow = std::make_shared<const WindowInterface>(
                state.mainWindow->activeScene(), !state.mainWindow->sidebarHidden());
        }
        return next;
    }
};
