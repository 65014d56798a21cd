#pragma once

#include "AppLogic/Actions/InterfaceAction.h"
#include "AppLogic/Actions/UserAction.h"

#include <QString>

#include <functional>

// The commands of the application menu.
enum class MenuCommand {
    openManual,
    openNew,
    openLogsFolder,
    openTutorials,
    openProductSupportAndFeedback,
    checkForUpdates,
    displaySplashScreen,
};

// Where a menu command goes: the intent entry, the interface store's commands (the splash command
// goes there directly) and the usage reporter.
struct MenuCommandTargets {
    std::function<void(const UserAction& intent)> perform;
    std::function<void(const InterfaceAction& command)> sendInterface;
    std::function<void(const QString& eventName)> reportUsage;
};

// Sends the command's intent (or, for the splash, its interface command), then the menu item's
// usage event: "MenuItem-OpenUserManual" for both the manual and what's new, none for the logs
// folder. Main thread only.
void performMenuCommand(MenuCommand command, const MenuCommandTargets& targets);
