/*
 * Builds the context that view-models take their readers, sinks and services from. The stores are
 * reached inside the lambdas, not while the context is built, so making a context doesn't create
 * or read a store.
 */
#include "view/ViewContext.h"

#include "base/Analytics.h"
#include "shell/Stores.h"

ViewContext programViewContext()
{
    // Static, so that every context made here shares the same drafts. The member's default
    // initializer would give each context its own, and unsaved text would not be seen across them.
    static const std::shared_ptr<ListDrafts> drafts = std::make_shared<ListDrafts>();
    return ViewContext {
        StateReader<DataState>([] { return dataStore().state(); },
            [](StateReader<DataState>::Subscriber subscriber) { return dataStore().subscribe(std::move(subscriber)); }),
        StateReader<InterfaceState>([] { return interfaceStore().state(); },
            [](StateReader<InterfaceState>::Subscriber subscriber) {
                return interfaceStore().subscribe(std::move(subscriber));
            }),
        StateReader<InterfaceStatelessAction>([] { return statelessActions().value(); },
            [](StateReader<InterfaceStatelessAction>::Subscriber subscriber) {
                return statelessActions().subscribe(std::move(subscriber));
            }),
        [](const UserAction& intent) { performIntent(intent); },
        [](const InterfaceAction& command) { interfaceStore().dispatch(command); },
        [](const QString& eventName) { UsageReporter::trackEvent(eventName); },
        drafts,
        programViewServices(),
        [](const QString& fileName, const QStringList& lines) {
            programListFiles().releaseSkippedLines(fileName, lines);
        },
    };
}
