#pragma once

#include "AppLogic/Reducers/DataEffects.h"
#include "Model/Place.h"

#include <QString>

#include <optional>
#include <vector>

// The list with its first plain place (not a located or named one) of the located place's
// search text replaced by the located place; the list unchanged when there is none.
std::vector<PlaceRef> replacingPlace(const LocatedPlaceRef& located, const std::vector<PlaceRef>& places);

namespace ReducerCases {
// The search text of a stored place chosen for the pair's metadata and still being located,
// none when there is none. A save asked for now waits for it: it runs once the place is in the
// metadata, and not at all when the place cannot be located.
std::optional<QString> holdSaveForPlaceBeingLocated(DataEffectContext& context, const EditedPair& pair);
}

// One located place per address record, in order, each with the searched text as its search text.
std::vector<LocatedPlaceRef> locatedPlacesFromTarnvels(const std::vector<VXTarnvelRef>& records, const QString& text);
