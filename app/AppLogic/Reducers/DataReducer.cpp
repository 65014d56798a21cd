#include "AppLogic/Reducers/DataReducer.h"

const DataStore::Reducer& dataReducer()
{
    static const DataStore::Reducer reducer = [](const DataAction&, const DataState& state) { return state; };
    return reducer;
}
