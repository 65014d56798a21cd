#include "AppLogic/Data/Stores.h"

template class Store<InterfaceState, InterfaceAction>;

ObservableVariable<InterfaceStatelessAction>& statelessActions()
{
    static ObservableVariable<InterfaceStatelessAction> variable(InterfaceStatelessAction::initial);
    return variable;
}
