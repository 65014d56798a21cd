#pragma once

#include "AppLogic/Actions/UserAction.h"
#include "AppLogic/Reducers/DataStore.h"
#include "shell/Stores.h"
#include "view/ListDrafts.h"

#include <QString>

#include <functional>
#include <memory>

// What a view-model reaches of the logic: the two stores to subscribe to, the stateless channel,
// the intent entry and the named usage events. Widgets get a view-model, never this.
struct ViewContext {
    DataStore& dataStore;
    InterfaceStore& interfaceStore;
    ObservableVariable<InterfaceStatelessAction>& statelessActions;
    std::function<void(const UserAction&)> perform;
    std::function<void(const QString& eventName)> reportUsage;
    // The list editors' unsaved text; one for the whole program.
    std::shared_ptr<ListDrafts> listDrafts = std::make_shared<ListDrafts>();
};

// The program's stores, `User::perform`, the usage reporter and the program's list drafts.
ViewContext programViewContext();
