#pragma once

#include "AppLogic/Actions/UserAction.h"
#include "AppLogic/Data/DataStore.h"
#include "AppLogic/Data/Stores.h"

class FileLogger;

// Where intents lead: the two stores, the stateless channel, and the file logger whose folder
// the logs intent shows.
struct IntentTargets {
    DataStore& dataStore;
    InterfaceStore& interfaceStore;
    ObservableVariable<InterfaceStatelessAction>& statelessActions;
    FileLogger& fileLogger;
};

// The one entry from the panels and the menu into the logic. Each intent is reported to the
// analytics client and then becomes commands for the stores, a value of the stateless channel,
// or an effect that touches no state (the file manager, the releases page, a beep, a usage
// event). Two commands of one intent are dispatched one after the other, so the second sees the
// state the first produced. Main thread only.
class User {
public:
    User() = delete;

    // Through the program's stores, which are made first if needed (the data store, the
    // integrations, the interface store, in this order), and the shared file logger.
    static void perform(const UserAction& intent);
    static void perform(const UserAction& intent, const IntentTargets& targets);

    // The program's targets with the given logger; makes the stores and the integrations.
    static IntentTargets programTargets(FileLogger& fileLogger);
};
