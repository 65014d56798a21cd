#pragma once

#include "AppLogic/Data/Storyboard.h"
#include "AppLogic/Reducers/InterfaceReducer.h"

#include <functional>
#include <memory>

// Makes, shows and takes away the windows that the interface state names, and keeps the
// controller of the window on screen for as long as the state names that window: the switch that
// replaces it lets it go. Main thread only.
class WindowPresenter {
public:
    // Each makes a new controller; none when the window cannot be made.
    using Maker = std::function<std::shared_ptr<WindowController>()>;
    struct Makers {
        Maker splash;
        Maker main;
    };

    // `onScreen` stands for the window of the first state, which shows nothing.
    explicit WindowPresenter(
        Makers makers, std::shared_ptr<WindowController> onScreen = std::make_shared<WindowController>());
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    // Makes the window of the presented kind; when made, dismisses the controller on screen,
    // presents the new one and keeps it in the old one's place. False, with nothing done, when it
    // cannot be made.
    bool switchWindow(const InterfaceEffects::SwitchWindow& change);

    // The controller of the window on screen.
    const std::shared_ptr<WindowController>& controller() const { return controller_; }
    // The window on screen as the state names it; none before the first switch.
    const ShownWindowRef& shown() const { return shown_; }

private:
    Makers makers_;
    std::shared_ptr<WindowController> controller_;
    ShownWindowRef shown_;
};
