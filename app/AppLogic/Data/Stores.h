#pragma once

#include "AppLogic/Actions/InterfaceAction.h"
#include "AppLogic/Data/InterfaceState.h"
#include "AppLogic/Data/ObservableVariable.h"
#include "AppLogic/Data/Store.h"

// The store of what the interface shows. Its one instance starts from initialInterfaceState().
using InterfaceStore = Store<InterfaceState, InterfaceAction>;

// The interface store with the interface reducer, created on first use and kept until the
// process ends.
InterfaceStore& interfaceStore();

// The channel of the one command without state; `initial` until the first command. Created on
// first use and kept until the process ends.
ObservableVariable<InterfaceStatelessAction>& statelessActions();
