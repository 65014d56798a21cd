#pragma once

#include "AppLogic/Actions/InterfaceAction.h"
#include "AppLogic/Actions/UserAction.h"
#include "AppLogic/Data/InterfaceState.h"
#include "AppLogic/Data/ObservableVariable.h"
#include "AppLogic/Data/Store.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <variant>
#include <vector>

// The store of what the interface shows.
using InterfaceStore = Store<InterfaceState, InterfaceAction>;
// The channel of the one command without state.
using StatelessActions = ObservableVariable<InterfaceStatelessAction>;

// What a command asks to be done outside the state.
namespace InterfaceEffects {

// The window `presented` names, made now, replaces the one on screen: `dismissed` names that one.
struct SwitchWindow {
    ShownWindowRef dismissed;
    ShownWindowRef presented;
};

}

// A window switch, or one of the file manager, web and preview effects that `AppAction` names.
using InterfaceEffect = std::variant<InterfaceEffects::SwitchWindow, AppAction>;

// The next state and the effects the command asks for, in the order they are to run.
struct InterfaceReduction {
    InterfaceState state;
    std::vector<InterfaceEffect> effects;
};

// The reduction of one command: computes only. The window commands name a new `ShownWindow`
// (a new object each time a window is to be made) and the switch to it; a main window already on
// screen stays, with no effect: the splash's button and the start-up's delayed command both ask
// for the main window, and the second must not build another one over the first.
InterfaceReduction reduceInterface(const InterfaceAction& action, const InterfaceState& state);

// What the interface reducer's effects reach outside the state: each a small function interface.
// `shell/Stores` makes the program's (`programInterfaceServices`); tests make their own.
struct InterfaceServices {
    // Reports a command as an action event, before the reducer prints it.
    std::function<void(const InterfaceAction& action)> trackAction;
    // Makes the window of the switch's presented kind, then dismisses the window on screen and
    // presents the new one; false, with nothing done, when the window cannot be made (no screen,
    // no controller).
    std::function<bool(const InterfaceEffects::SwitchWindow& change)> switchWindow;
    std::function<void(const QUrl& url)> revealInFileManager;
    std::function<void(const QUrl& url)> openUrl;
    // Brings the preview panel up with its data reloaded, when there is one.
    std::function<void()> openPreview;
    // Puts the preview panel away, when it is open.
    std::function<void()> closePreview;
};

// The reducer of the interface store: `reduceInterface` in a frame that reports and prints the
// command, runs the reduction's effects through the services in order, and prints and returns the
// new state. A window switch whose window cannot be made leaves the state as it was given. Main
// thread only.
InterfaceStore::Reducer makeInterfaceReducer(InterfaceServices services);

// The command for a toolbar click: the button's scene, or back to the flip-photo scene when that
// scene is shown already; the sidebar button toggles the sidebar.
InterfaceAction sceneActionForToolbarButton(ToolbarButton button, UIScene activeScene);
