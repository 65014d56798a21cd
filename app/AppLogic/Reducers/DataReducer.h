#pragma once

#include "AppLogic/Data/DataStore.h"

// The reducer of the data store, made once on first use.
const DataStore::Reducer& dataReducer();
