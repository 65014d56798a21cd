#pragma once

#include "geocoder/VXGazetteerTable.h"

#include <QString>

#include <optional>

// The parser's place step asks one of these whether a candidate phrase names a place.
// The phrase is the place's own words, followed by the comma-separated parts that came after it
// in the text and may narrow it down ("Elizabeth, N.J.", "Cork, Ireland"). Called on the parse
// thread; implementations must be safe to call from several threads at once.
class VXPlaceLookup {
public:
    virtual ~VXPlaceLookup() = default;
    virtual std::optional<VXResolvedPlace> resolve(const QString& phrase) const = 0;
};
