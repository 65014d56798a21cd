#pragma once

#include "AppLogic/Actions/DataAction.h"
#include "AppLogic/Data/DataState.h"

#include <optional>

// The data reducer's case groups. Each answers the next state for the commands it handles and
// nothing for every other command; the reducer asks them in this order.
std::optional<DataState> reduceFlipPhotoCases(const DataAction& action, const DataState& state);
std::optional<DataState> reduceFolderAndGalleryCases(const DataAction& action, const DataState& state);
std::optional<DataState> reducePlaceCases(const DataAction& action, const DataState& state);
std::optional<DataState> reducePeopleAndSettingsCases(const DataAction& action, const DataState& state);
std::optional<DataState> reduceDescriptionCases(const DataAction& action, const DataState& state);
