/*
 * Holds both instances through heap pointers that are not deleted, so no destructor runs at exit
 * and late callers still find them.
 */
#include "AppLogic/Data/Stores.h"

#include "AppLogic/Reducers/InterfaceReducer.h"

template class Store<InterfaceState, InterfaceAction>;

ObservableVariable<InterfaceStatelessAction>& statelessActions()
{
    static auto* variable = new ObservableVariable<InterfaceStatelessAction>(InterfaceStatelessAction::initial);
    return *variable;
}

InterfaceStore& interfaceStore()
{
    static InterfaceStore* store = new InterfaceStore(interfaceReducer, initialInterfaceState());
    return *store;
}
