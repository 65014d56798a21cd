#pragma once

#include "eventtext/eventtext_export.h"

#include <QString>

#include <optional>

// A place found for a phrase of a description: what an address record needs.
struct VXEVENTTEXTPARSING_EXPORT VXResolvedPlace {
    QString name;         // the place as named: a city, a landmark, a region or a country
    QString city;         // empty for landmarks, regions and countries
    QString state;
    QString country;
    QString countryCode;  // ISO 3166-1 alpha-2
    std::optional<double> latitude;
    std::optional<double> longitude;

    // "Name, State, Country" without empty or repeated parts.
    QString addressText() const;
    // A city or a landmark, as opposed to a whole region or country.
    bool isLocal() const { return !city.isEmpty() || (name != state && name != country); }
};

// The parser's place step asks one of these whether a candidate phrase names a place.
// The phrase is the place's own words, followed by the comma-separated parts that came after it
// in the text and may narrow it down ("Elizabeth, N.J.", "Cork, Ireland"). Called on the parse
// thread; implementations must be safe to call from several threads at once.
class VXEVENTTEXTPARSING_EXPORT VXPlaceLookup {
public:
    virtual ~VXPlaceLookup() = default;
    virtual std::optional<VXResolvedPlace> resolve(const QString& phrase) const = 0;
};
