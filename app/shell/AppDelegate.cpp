#include "shell/AppDelegate.h"

#include "base/MainQueue.h"
#include "metadata/TestExif.h"
#include "shell/FileLogger.h"
#include "shell/Integration.h"
#include "shell/LogDestinations.h"
#include "shell/Stores.h"
#include "shell/config/Settings.h"

AppDelegate::AppDelegate()
    : AppDelegate(FileLogger::sharedFileLogger())
{
}

AppDelegate::AppDelegate(FileLogger& logger)
    : logger_(logger)
{
}

void AppDelegate::applicationWillFinishLaunching()
{
    TestExif::shared().createTool();
}

void AppDelegate::applicationDidFinishLaunching()
{
    logger_.startLogging();
    configureLogDestinations(logger_.logsFolderURL().value_or(FileLogger::defaultLogsFolder()));
    integration().start();
    interfaceStore().dispatch(InterfaceActions::DisplaySplashScreen {});
    MainQueue::asyncAfter(
        Settings::splashScreen().duration, [] { interfaceStore().dispatch(InterfaceActions::DisplayMainScreen {}); });
}
