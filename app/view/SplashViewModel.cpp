#include "view/SplashViewModel.h"

#include "base/Analytics.h"

#include <QCoreApplication>

SplashViewModel::SplashViewModel(InterfaceStore& interfaceStore,
    std::function<void(const QString& eventName)> reportUsage, std::function<void()> quitProgram, QObject* parent)
    : QObject(parent)
    , interfaceStore_(interfaceStore)
    , reportUsage_(std::move(reportUsage))
    , quitProgram_(std::move(quitProgram))
    , mainWindowBehind_(interfaceStore.state().currentController
          && interfaceStore.state().currentController->className() == QStringLiteral("MainWindowController"))
{
}

SplashViewModel* SplashViewModel::makeForProgram(QObject* parent)
{
    return new SplashViewModel(
        interfaceStore(), [](const QString& eventName) { UsageReporter::trackEvent(eventName); },
        [] { QCoreApplication::quit(); }, parent);
}

void SplashViewModel::backMain()
{
    interfaceStore_.dispatch(InterfaceActions::DisplayMainScreen {});
    reportUsage_(QStringLiteral("Splash-CloseSplash"));
}

void SplashViewModel::splashClosed()
{
    if (mainWindowBehind_) {
        backMain();
    } else {
        quitProgram_();
    }
}
