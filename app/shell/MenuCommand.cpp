/*
 * Maps each menu command to one call on the targets, followed by a usage report where there is an
 * event name. Six commands pass through the send helper as user intents; the splash command calls
 * the interface target directly.
 */
#include "shell/MenuCommand.h"

void performMenuCommand(MenuCommand command, const MenuCommandTargets& targets)
{
    const auto send = [&targets](const UserAction& intent, const QString& usageEvent) {
        // The targets used must hold functions, because calling an empty std::function throws.
        targets.perform(intent);
        // An empty name marks a command that is performed but not reported, as for openLogsFolder.
        if (!usageEvent.isEmpty()) {
            targets.reportUsage(usageEvent);
        }
    };
    switch (command) {
    case MenuCommand::openManual:
        send(UserActions::OpenUserManual {}, QStringLiteral("MenuItem-OpenUserManual"));
        return;
    case MenuCommand::openNew:
        send(UserActions::OpenWhatsNew {}, QStringLiteral("MenuItem-OpenUserManual"));
        return;
    case MenuCommand::openLogsFolder:
        send(UserActions::OpenLogsFolder {}, QString());
        return;
    case MenuCommand::openTutorials:
        send(UserActions::OpenTutorial {}, QStringLiteral("MenuItem-OpenTutorial"));
        return;
    case MenuCommand::openProductSupportAndFeedback:
        send(UserActions::OpenProductSupportAndFeedback {}, QStringLiteral("MenuItem-OpenFeedback"));
        return;
    case MenuCommand::checkForUpdates:
        send(UserActions::CheckForUpdates {}, QStringLiteral("MenuItem-UpdatedCheck"));
        return;
    case MenuCommand::displaySplashScreen:
        targets.sendInterface(InterfaceActions::DisplaySplashScreen {});
        targets.reportUsage(QStringLiteral("MenuItem-OpenSplashScreen"));
        return;
    }
}
