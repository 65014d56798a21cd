#pragma once

#include "AppLogic/Actions/InterfaceAction.h"
#include "AppLogic/Actions/UserAction.h"
#include "AppLogic/Data/InterfaceState.h"
#include "AppLogic/Data/ObservableVariable.h"
#include "AppLogic/Data/Store.h"

#include <memory>

// The store of what the interface shows.
using InterfaceStore = Store<InterfaceState, InterfaceAction>;
// The channel of the one command without state.
using StatelessActions = ObservableVariable<InterfaceStatelessAction>;

class ViewController;

// The reducer of the interface store: the main window's scene and sidebar, the gallery's grid
// item size, the switch between the splash window and the main window, and the file manager,
// web and preview effects. Main thread only.
InterfaceState interfaceReducer(const InterfaceAction& action, const InterfaceState& state);

// The command for a toolbar click: the button's scene, or back to the flip-photo scene when that
// scene is shown already; the sidebar button toggles the sidebar.
InterfaceAction sceneActionForToolbarButton(ToolbarButton button, UIScene activeScene);

// "SplashScreenViewController" of the storyboard "Main"; none when it is missing or no view controller.
std::shared_ptr<ViewController> makeSplashScreenController();
// "MainWindowController" of the storyboard "Main"; none when it is missing or no window controller.
std::shared_ptr<WindowController> makeMainWindowController();
void dismissWindowController(WindowController& controller);
void presentWindowController(WindowController& controller);
