#pragma once

#include "AppLogic/Actions/InterfaceAction.h"
#include "AppLogic/Actions/UserAction.h"
#include "AppLogic/Data/InterfaceState.h"
#include "AppLogic/Data/ObservableVariable.h"
#include "AppLogic/Data/Store.h"

#include <QUrl>

#include <functional>
#include <memory>

// The store of what the interface shows.
using InterfaceStore = Store<InterfaceState, InterfaceAction>;
// The channel of the one command without state.
using StatelessActions = ObservableVariable<InterfaceStatelessAction>;

// What the interface reducer's commands reach outside the state: each a small function interface.
// `shell/Stores` makes the program's (`programInterfaceServices`); tests make their own.
struct InterfaceServices {
    // Reports a command as an action event, before the reducer prints it.
    std::function<void(const InterfaceAction& action)> trackAction;
    // The splash window with its content, on the main screen; none when either cannot be made.
    std::function<std::shared_ptr<WindowController>()> makeSplashWindow;
    // The main window's controller; none when it cannot be made.
    std::function<std::shared_ptr<WindowController>()> makeMainWindow;
    std::function<void(const QUrl& url)> revealInFileManager;
    std::function<void(const QUrl& url)> openUrl;
    // Brings the preview panel up with its data reloaded, when there is one.
    std::function<void()> openPreview;
    // Puts the preview panel away, when it is open.
    std::function<void()> closePreview;
};

// The reducer of the interface store: the main window's scene and sidebar, the gallery's grid
// item size, the switch between the splash window and the main window, and the file manager,
// web and preview effects, which reach the world through the services: a command's effects run
// in order after its state is computed and before that state is printed. Main thread only.
InterfaceStore::Reducer makeInterfaceReducer(InterfaceServices services);

// The command for a toolbar click: the button's scene, or back to the flip-photo scene when that
// scene is shown already; the sidebar button toggles the sidebar.
InterfaceAction sceneActionForToolbarButton(ToolbarButton button, UIScene activeScene);
