#include "view/ApplicationMenuViewModel.h"

ApplicationMenuViewModel::ApplicationMenuViewModel(
    const ViewContext& context, bool sidebarShownAtStart, QObject* parent)
    : QObject(parent)
    , context_(context)
    , sidebarShownAtStart_(sidebarShownAtStart)
{
    disposeBag_.insert(context.interface.subscribe([this](const InterfaceState& state) {
        if (!interface_.changed(state.mainWindow) || state.mainWindow->sidebarHidden() == sidebarHidden_) {
            return;
        }
        sidebarHidden_ = state.mainWindow->sidebarHidden();
        Q_EMIT sidebarShownChanged(sidebarShown());
    }));
}

void ApplicationMenuViewModel::perform(MenuCommand command)
{
    performMenuCommand(command, { context_.perform, context_.sendInterface, context_.reportUsage });
}

void ApplicationMenuViewModel::toggleSidebar()
{
    context_.perform(UserActions::Toolbar { ToolbarUserActions::Clicked { ToolbarButton::sidebar } });
}
