#include "view/ViewContext.h"

#include "AppLogic/Intents/User.h"
#include "base/Analytics.h"

ViewContext programViewContext()
{
    return ViewContext {
        dataStore(),
        interfaceStore(),
        statelessActions(),
        [](const UserAction& intent) { performIntent(intent); },
        [](const QString& eventName) { UsageReporter::trackEvent(eventName); },
    };
}
