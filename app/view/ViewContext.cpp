#include "view/ViewContext.h"

#include "AppLogic/Intents/User.h"
#include "base/Analytics.h"

ViewContext programViewContext()
{
    static const std::shared_ptr<ListDrafts> drafts = std::make_shared<ListDrafts>();
    return ViewContext {
        dataStore(),
        interfaceStore(),
        statelessActions(),
        [](const UserAction& intent) { performIntent(intent); },
        [](const QString& eventName) { UsageReporter::trackEvent(eventName); },
        drafts,
    };
}
