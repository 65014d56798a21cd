#include "view/SplashViewModel.h"

#include "shell/Analytics.h"

SplashViewModel::SplashViewModel(
    InterfaceStore& interfaceStore, std::function<void(const QString& eventName)> reportUsage, QObject* parent)
    : QObject(parent)
    , interfaceStore_(interfaceStore)
    , reportUsage_(std::move(reportUsage))
{
}

SplashViewModel* SplashViewModel::makeForProgram(QObject* parent)
{
    return new SplashViewModel(
        interfaceStore(), [](const QString& eventName) { UsageReporter::trackEvent(eventName); }, parent);
}

void SplashViewModel::backMain()
{
    interfaceStore_.dispatch(InterfaceActions::DisplayMainScreen {});
    reportUsage_(QStringLiteral("Splash-CloseSplash"));
}
