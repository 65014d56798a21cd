#pragma once

#include "AppLogic/Reducers/DataEffects.h"

// Ends the access to the active folder (an effect) and empties the gallery and the active part.
DataReduction deactivateActiveFolder(const DataState& state);
