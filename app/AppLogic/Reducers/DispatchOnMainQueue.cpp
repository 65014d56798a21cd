/*
 * Carries a command by value to the main queue and dispatches it.
 */
#include "AppLogic/Reducers/DispatchOnMainQueue.h"

#include "AppLogic/Data/DataStore.h"
#include "shell/MainQueue.h"

void dispatchOnMainQueue(DataAction action)
{
    MainQueue::async([action = std::move(action)] { dataStore().dispatch(action); });
}
