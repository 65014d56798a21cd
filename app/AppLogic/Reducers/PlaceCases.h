#pragma once

#include "Model/Place.h"

#include <QString>

#include <vector>

// The list with its first plain place (not a located or named one) of the located place's
// search text replaced by the located place; the list unchanged when there is none.
std::vector<PlaceRef> replacingPlace(const LocatedPlaceRef& located, const std::vector<PlaceRef>& places);

// One located place per address record, in order, each with the searched text as its search text.
std::vector<LocatedPlaceRef> locatedPlacesFromTarnvels(const std::vector<VXTarnvelRef>& records, const QString& text);
