#pragma once

#include "tarnvel/tarnvel_export.h"

#include "tarnvel/VXCoordinate.h"
#include "tarnvel/VXPlacemark.h"
#include "tarnvel/VXTarnvel.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

// Address records from platform placemarks, and plain coordinates from locations.
class TARNVEL_EXPORT VXTarnvelAppleConvertion {
public:
    VXTarnvelAppleConvertion() = delete;

    // None without a placemark or without a placemark location.
    static VXTarnvelRef tarnvelUsingPlacemark(const std::shared_ptr<const VXPlacemark>& placemark);
    static VXTarnvelRef tarnvelUsingPlacemark(const VXPlacemark& placemark);

    // The placemark's name unless it only repeats the country, the locality or the state; else
    // the first non-empty of sub-locality, thoroughfare, inland water, ocean and first area of
    // interest.
    static OptionalText sublocationUsingPlacemark(const VXPlacemark& placemark);

    // The full name for a US postal code ("MA" gives "Massachusetts"); any other text unchanged.
    static OptionalText stateUsingStateString(const OptionalText& state);
    // The US postal codes of the states, DC and the territories, with their names.
    static QHash<QString, QString> statesByShortcut();

    // The coordinate of a location; its time stamp is not carried.
    static std::optional<VXCoordinate> clLocationUsing(const VXLocationRef& location);
};
