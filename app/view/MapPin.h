#pragma once

#include <QString>

#include <optional>

// One titled pin for a map: where it stands and what its callout says.
struct MapPin {
    double latitude = 0;
    double longitude = 0;
    QString title;

    bool operator==(const MapPin&) const = default;
};

using OptionalMapPin = std::optional<MapPin>;
