#pragma once

#include "AppLogic/Data/DataState.h"

#include <cstdint>

// Writes the pair as a new two-page TIFF (front first) tagged with its metadata. On success the
// end of the save follows on the main queue; a failure is printed and leaves the pair for another
// try. Always answers the state it was given.
DataState saveFlipPhotos(const DataState& state);

// The end of a successful save: the "ToggleDown" sound, then `clearFlipPhotos`. Dropped when the
// pair has been replaced since the save (`pairSequence` is the pair's number at the save).
void finishFlipPhotoSave(std::uint64_t pairSequence);

// Numbers the flip-photo pairs: advances with each reduction that replaces the pair object, so
// that a follow-up made for one pair can tell that it arrived too late.
class FlipPhotoPairSequence {
public:
    FlipPhotoPairSequence() = delete;

    static std::uint64_t current();
    static void advanceWhenReplaced(const DataState& before, const DataState& after);
};
