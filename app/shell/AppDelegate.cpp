/*
 * Start-up in two steps: the tag tool's sessions first, then logging and all that prints or shows
 * windows. What the tool could not do is kept as a line and written once standard output goes to
 * the log.
 */
#include "shell/AppDelegate.h"

#include "base/MainQueue.h"
#include "config/Settings.h"
#include "metadata/TestExif.h"
#include "shell/FileLogger.h"
#include "shell/Integration.h"
#include "shell/LogDestinations.h"
#include "shell/Stores.h"

#include <cstdio>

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
    // The tag tool started before the output went into the log; a missing exiftool is told there too.
    if (const std::optional<QString> line = TestExif::shared().unavailableLine()) {
        const QByteArray bytes = line->toUtf8();
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
        std::fflush(stdout);
    }
    // Without a usable logs folder the logger has no URL, and the default path stands in.
    configureLogDestinations(logger_.logsFolderURL().value_or(FileLogger::defaultLogsFolder()));
    integration().start();
    interfaceStore().dispatch(InterfaceActions::DisplaySplashScreen {});
    // The main screen is only scheduled here; launching returns while the splash shows.
    MainQueue::asyncAfter(
        Settings::splashScreen().duration, [] { interfaceStore().dispatch(InterfaceActions::DisplayMainScreen {}); });
}
