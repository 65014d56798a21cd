#include "shell/AppDelegate.h"

#include "shell/Stores.h"
#include "AppLogic/Intents/User.h"
#include "base/Analytics.h"

void AppDelegate::perform(const UserAction& intent)
{
    User::perform(intent, programIntentTargets(logger_));
}

void AppDelegate::openManual()
{
    perform(UserActions::OpenUserManual {});
    UsageReporter::trackEvent(QStringLiteral("MenuItem-OpenUserManual"));
}

void AppDelegate::openNew()
{
    perform(UserActions::OpenWhatsNew {});
    UsageReporter::trackEvent(QStringLiteral("MenuItem-OpenUserManual"));
}

void AppDelegate::openLogsFolder()
{
    perform(UserActions::OpenLogsFolder {});
}

void AppDelegate::openTutorials()
{
    perform(UserActions::OpenTutorial {});
    UsageReporter::trackEvent(QStringLiteral("MenuItem-OpenTutorial"));
}

void AppDelegate::openProductSupportAndFeedback()
{
    perform(UserActions::OpenProductSupportAndFeedback {});
    UsageReporter::trackEvent(QStringLiteral("MenuItem-OpenFeedback"));
}

void AppDelegate::checkForUpdates()
{
    perform(UserActions::CheckForUpdates {});
    UsageReporter::trackEvent(QStringLiteral("MenuItem-UpdatedCheck"));
}

void AppDelegate::displaySplashScreen()
{
    interfaceStore().dispatch(InterfaceActions::DisplaySplashScreen {});
    UsageReporter::trackEvent(QStringLiteral("MenuItem-OpenSplashScreen"));
}
