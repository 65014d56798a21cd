#pragma once

#include "AppLogic/Reducers/DataStore.h"

// The reducer of the data store, made once on first use. For each command it reports the
// command's event, prints it, asks the case groups for the next state, writes the settings
// record when the settings part is a new object, and prints the new state.
const DataStore::Reducer& dataReducer();
