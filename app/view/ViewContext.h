#pragma once

#include "AppLogic/Actions/UserAction.h"
#include "AppLogic/Reducers/DataStore.h"
#include "shell/Stores.h"

#include <QString>

#include <functional>

// What a view-model reaches of the logic: the two stores to subscribe to, the stateless channel,
// the intent entry and the named usage events. Widgets get a view-model, never this.
struct ViewContext {
    DataStore& dataStore;
    InterfaceStore& interfaceStore;
    ObservableVariable<InterfaceStatelessAction>& statelessActions;
    std::function<void(const UserAction&)> perform;
    std::function<void(const QString& eventName)> reportUsage;
};

// The program's stores, `User::perform` and the usage reporter.
ViewContext programViewContext();
