#pragma once

#include "AppLogic/Data/ChangeByIdentity.h"
#include "AppLogic/Data/InterfaceState.h"
#include "shell/MenuCommand.h"
#include "view/StateReader.h"

#include <memory>

#include <QObject>

// The commands of the application menu: each sends its intent (the splash its interface command)
// and then the menu item's usage event. Also whether the window's sidebar shows: as the window
// opened (shown where the screen has room for it), turned over by each toggle of the window
// interface's sidebar flag.
class ApplicationMenuViewModel : public QObject {
    Q_OBJECT
public:
    // The window interface and where the menu's commands go.
    ApplicationMenuViewModel(StateReader<WindowInterfaceRef> windowInterface, MenuCommandTargets targets,
        bool sidebarShownAtStart = true, QObject* parent = nullptr);

    void perform(MenuCommand command);

    bool sidebarShown() const { return sidebarShownAtStart_ != sidebarHidden_; }
    // Sends the sidebar toggle, as the toolbar's sidebar button would; no usage event.
    void toggleSidebar();

Q_SIGNALS:
    void sidebarShownChanged(bool shown);

private:
    MenuCommandTargets targets_;
    bool sidebarShownAtStart_;
    bool sidebarHidden_ = false;
    ChangeByIdentity<const WindowInterface> interface_;
    DisposeBag disposeBag_;
};
