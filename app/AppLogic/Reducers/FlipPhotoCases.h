#pragma once

#include "AppLogic/Reducers/DataEffects.h"

// The effect of a save: writes the pair as a new two-page TIFF (front first) tagged with its
// metadata. On success the end of the save follows on the main queue; a failure is printed and
// leaves the pair for another try. No effect without both photos and metadata.
std::vector<DataEffect> saveFlipPhotos(const DataState& state);

// The end of a successful save: the "ToggleDown" sound, then `clearFlipPhotos`. Dropped when the
// pair has been replaced since the save (`pairNumber` is the pair's request number at the save).
void finishFlipPhotoSave(DataStore& store, const DataServices& services, std::uint64_t pairNumber);
