#include "view/ViewContext.h"

#include "AppLogic/Intents/User.h"
#include "shell/Analytics.h"

ViewContext programViewContext()
{
    return ViewContext {
        dataStore(),
        interfaceStore(),
        statelessActions(),
        [](const UserAction& intent) { User::perform(intent); },
        [](const QString& eventName) { UsageReporter::trackEvent(eventName); },
    };
}
