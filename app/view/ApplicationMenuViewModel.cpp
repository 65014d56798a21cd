/*
 * Passes menu commands on to their targets and derives the sidebar's visibility from the window
 * interface.
 */
#include "view/ApplicationMenuViewModel.h"

ApplicationMenuViewModel::ApplicationMenuViewModel(StateReader<WindowInterfaceRef> windowInterface,
    MenuCommandTargets targets, bool sidebarShownAtStart, QObject* parent)
    : QObject(parent)
    , targets_(std::move(targets))
    , sidebarShownAtStart_(sidebarShownAtStart)
{
    disposeBag_.insert(windowInterface.subscribe([this](const WindowInterfaceRef& interface) {
        if (!interface_.changed(interface) || interface->sidebarHidden() == sidebarHidden_) {
            return;
        }
        // Stored before the signal, since sidebarShown() reads it. A window that opened without
        // its sidebar has sidebarShownAtStart_ false, so a hidden flag of true then means shown.
        sidebarHidden_ = interface->sidebarHidden();
        Q_EMIT sidebarShownChanged(sidebarShown());
    }));
}

void ApplicationMenuViewModel::perform(MenuCommand command)
{
    performMenuCommand(command, targets_);
}

void ApplicationMenuViewModel::toggleSidebar()
{
    targets_.perform(UserActions::Toolbar { ToolbarUserActions::Clicked { ToolbarButton::sidebar } });
}
