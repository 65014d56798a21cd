#pragma once

#include "AppLogic/Reducers/DataEffects.h"
#include "AppLogic/Reducers/DataStore.h"

// The reducer of a data store whose effects run with the context. For each command it reports
// the command's event, prints it, asks the case groups for the next state and the effects, runs
// the effects in order, writes the settings record when the settings part is a new object, and
// prints the new state. The context must outlive the store.
DataStore::Reducer makeDataReducer(DataEffectContext& context);

// What the reducer does with a case's reduction of `before`, between the printed command and the
// printed state: numbers a new pair, runs the effects in order and writes the settings record
// when the settings part is a new object. The next state.
DataState applyReduction(const DataState& before, DataReduction reduction, DataEffectContext& context);
