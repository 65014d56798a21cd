#pragma once

#include "AppLogic/Actions/UserAction.h"
#include "AppLogic/Data/ChangeByIdentity.h"
#include "AppLogic/Data/InterfaceState.h"
#include "view/StateReader.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The scene buttons of the main window: which one is lit, and their clicks as toolbar intents.
class ToolbarViewModel : public QObject {
    Q_OBJECT
public:
    // The window interface, the intent sink of the clicks and the usage reporter.
    ToolbarViewModel(StateReader<WindowInterfaceRef> windowInterface, std::function<void(const UserAction&)> perform,
        std::function<void(const QString& eventName)> reportUsage, QObject* parent = nullptr);

    // The button of the active scene; none in the flip-photo and gallery scenes.
    std::optional<ToolbarButton> activeButton() const { return activeButton_; }

    // Sends the click through the intent entry, then reports the button's usage event (the sidebar
    // button, which no toolbar shows, has none).
    void click(ToolbarButton button);

    // The button whose scene is the given one; none for the flip-photo and gallery scenes.
    static std::optional<ToolbarButton> buttonForScene(UIScene scene);
    // "ToolBar-PeopleClicked" and the like; empty for the sidebar button.
    static QString usageEventForButton(ToolbarButton button);

Q_SIGNALS:
    // For every new window interface, also one for the scene already shown.
    void activeButtonChanged();

private:
    std::function<void(const UserAction&)> perform_;
    std::function<void(const QString& eventName)> reportUsage_;
    ChangeByIdentity<const WindowInterface> interface_;
    std::optional<ToolbarButton> activeButton_;
    DisposeBag disposeBag_;
};
