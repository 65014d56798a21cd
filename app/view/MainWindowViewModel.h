#pragma once

#include "AppLogic/Data/InterfaceState.h"
#include "shell/MenuCommand.h"
#include "view/ListDrafts.h"
#include "view/StateReader.h"

#include <QObject>

#include <memory>

class ApplicationMenuViewModel;
class ToolbarViewModel;
class UnsavedListsViewModel;
struct ViewContext;

// What the main window shows and may send: the window interface of the interface state; the
// intents, interface commands and usage events of its toolbar and menu; the list editors' drafts
// it asks about before it closes. The window and its splits make their view-models from it.
class MainWindowViewModel {
public:
    MainWindowViewModel(StateReader<WindowInterfaceRef> windowInterface, MenuCommandTargets targets,
        std::shared_ptr<ListDrafts> drafts);
    // Over the context's interface state, sinks and drafts.
    static MainWindowViewModel make(const ViewContext& context);

    const StateReader<WindowInterfaceRef>& windowInterface() const { return windowInterface_; }
    UIScene activeScene() const;

    ToolbarViewModel* makeToolbar(QObject* parent = nullptr) const;
    ApplicationMenuViewModel* makeMenu(bool sidebarShownAtStart, QObject* parent = nullptr) const;
    UnsavedListsViewModel unsavedLists() const;

private:
    StateReader<WindowInterfaceRef> windowInterface_;
    MenuCommandTargets targets_;
    std::shared_ptr<ListDrafts> drafts_;
};
