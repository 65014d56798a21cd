/*
 * Passes one window-interface reader, one set of command sinks and the shared drafts on to the
 * view-models it creates for the toolbar, the menu and the unsaved lists. It keeps no copy of the
 * state, so what it answers is read at the time of the call.
 */
#include "view/MainWindowViewModel.h"

#include "view/ApplicationMenuViewModel.h"
#include "view/ToolbarViewModel.h"
#include "view/UnsavedListsViewModel.h"
#include "view/ViewContext.h"

MainWindowViewModel::MainWindowViewModel(
    StateReader<WindowInterfaceRef> windowInterface, MenuCommandTargets targets, std::shared_ptr<ListDrafts> drafts)
    : windowInterface_(std::move(windowInterface))
    , targets_(std::move(targets))
    , drafts_(std::move(drafts))
{
}

MainWindowViewModel MainWindowViewModel::make(const ViewContext& context)
{
    // The three sinks are matched by position: intents, interface commands, usage events. They
    // must follow the order that MenuCommandTargets expects.
    return MainWindowViewModel(context.interface.select([](const InterfaceState& state) { return state.mainWindow; }),
        { context.perform, context.sendInterface, context.reportUsage }, context.listDrafts);
}

UIScene MainWindowViewModel::activeScene() const
{
    // Asks the reader afresh on each call, so no subscription is needed to see a scene change.
    return windowInterface_.value()->activeScene();
}

ToolbarViewModel* MainWindowViewModel::makeToolbar(QObject* parent) const
{
    return new ToolbarViewModel(windowInterface_, targets_.perform, targets_.reportUsage, parent);
}

ApplicationMenuViewModel* MainWindowViewModel::makeMenu(bool sidebarShownAtStart, QObject* parent) const
{
    return new ApplicationMenuViewModel(windowInterface_, targets_, sidebarShownAtStart, parent);
}

UnsavedListsViewModel MainWindowViewModel::unsavedLists() const
{
    return UnsavedListsViewModel(drafts_, targets_.perform);
}
