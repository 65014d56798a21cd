/*
 * Decides at construction what closing the splash will mean, and later either asks for the main
 * screen or quits. The decision is not revisited, so a main window that appears afterwards does
 * not change it.
 */
#include "view/SplashViewModel.h"

#include "config/Settings.h"

// A missing current controller counts as no main window, just like a controller of another kind.
SplashViewModel::SplashViewModel(const StateReader<InterfaceState>& interface,
    std::function<void(const InterfaceAction& command)> sendInterface,
    std::function<void(const QString& eventName)> reportUsage, std::function<void()> quitProgram, QObject* parent)
    : QObject(parent)
    , sendInterface_(std::move(sendInterface))
    , reportUsage_(std::move(reportUsage))
    , quitProgram_(std::move(quitProgram))
    , mainWindowBehind_(
          interface.value().currentController && interface.value().currentController->kind() == WindowKind::main)
{
}

QString SplashViewModel::programName()
{
    return Settings::bundleName();
}

QString SplashViewModel::programVersion()
{
    return Settings::bundleShortVersion();
}

void SplashViewModel::backMain()
{
    sendInterface_(InterfaceActions::DisplayMainScreen {});
    reportUsage_(QStringLiteral("Splash-CloseSplash"));
}

void SplashViewModel::splashClosed()
{
    // Only the way back reports a usage event, through backMain(); quitting reports nothing.
    if (mainWindowBehind_) {
        backMain();
    } else {
        quitProgram_();
    }
}
