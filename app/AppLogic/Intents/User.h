#pragma once

#include "AppLogic/Actions/UserAction.h"
#include "AppLogic/Reducers/DataStore.h"
#include "AppLogic/Reducers/InterfaceReducer.h"

#include <QString>

#include <functional>
#include <optional>

// Where intents lead: the two stores, the stateless channel, the folder the logs intent shows
// (none while nothing is logged to files) and the updater's check.
struct IntentTargets {
    DataStore& dataStore;
    InterfaceStore& interfaceStore;
    StatelessActions& statelessActions;
    std::function<std::optional<QString>()> logsFolder;
    std::function<void()> checkForUpdates;
};

// The one entry from the panels and the menu into the logic. Each intent is reported to the
// analytics client and then becomes commands for the stores, a value of the stateless channel,
// or an effect that touches no state (the file manager, the releases page, a beep, a usage
// event). Two commands of one intent are dispatched one after the other, so the second sees the
// state the first produced. Main thread only.
class User {
public:
    User() = delete;

    static void perform(const UserAction& intent, const IntentTargets& targets);
};
