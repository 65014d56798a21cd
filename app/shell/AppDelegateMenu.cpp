/*
 * Each menu method only names its MenuCommand. They all meet in performMenu(), which hands the
 * command to performMenuCommand() with callbacks for user intents, interface actions and usage
 * events.
 */
#include "shell/AppDelegate.h"

#include "AppLogic/Intents/User.h"
#include "base/Analytics.h"
#include "shell/MenuCommand.h"
#include "shell/Stores.h"

void AppDelegate::perform(const UserAction& intent)
{
    // The targets are built for each call and carry this delegate's own logger.
    User::perform(intent, programIntentTargets(logger_));
}

void AppDelegate::performMenu(MenuCommand command)
{
    // The second callback's `command` is an interface action and hides the menu command of the
    // same name.
    performMenuCommand(command,
        { [this](const UserAction& intent) { perform(intent); },
            [](const InterfaceAction& command) { interfaceStore().dispatch(command); },
            [](const QString& eventName) { UsageReporter::trackEvent(eventName); } });
}

void AppDelegate::openManual()
{
    performMenu(MenuCommand::openManual);
}

void AppDelegate::openNew()
{
    performMenu(MenuCommand::openNew);
}

void AppDelegate::openLogsFolder()
{
    performMenu(MenuCommand::openLogsFolder);
}

void AppDelegate::openTutorials()
{
    performMenu(MenuCommand::openTutorials);
}

void AppDelegate::openProductSupportAndFeedback()
{
    performMenu(MenuCommand::openProductSupportAndFeedback);
}

void AppDelegate::checkForUpdates()
{
    performMenu(MenuCommand::checkForUpdates);
}

void AppDelegate::displaySplashScreen()
{
    performMenu(MenuCommand::displaySplashScreen);
}
