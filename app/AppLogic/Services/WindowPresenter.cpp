/*
 * Replaces the window controller on screen, changing nothing until the new one has been made.
 */
#include "AppLogic/Services/WindowPresenter.h"

#include <utility>

WindowPresenter::WindowPresenter(Makers makers, std::shared_ptr<WindowController> onScreen)
    : makers_(std::move(makers))
    , controller_(std::move(onScreen))
{
}

bool WindowPresenter::switchWindow(const InterfaceEffects::SwitchWindow& change)
{
    if (!change.presented || change.presented->kind() == WindowKind::plain) {
        return false;
    }
    const Maker& make = change.presented->kind() == WindowKind::splash ? makers_.splash : makers_.main;
    // A maker that was not set counts as one that failed.
    std::shared_ptr<WindowController> made = make ? make() : nullptr;
    if (!made) {
        return false;
    }
    // The members already name the new window when the old one is dismissed, and this local keeps
    // the old controller alive until the switch is over.
    const std::shared_ptr<WindowController> dismissed = std::exchange(controller_, std::move(made));
    shown_ = change.presented;
    if (dismissed) {
        dismissed->dismiss();
    }
    controller_->present();
    return true;
}
