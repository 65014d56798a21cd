#pragma once

#include "tarnvel/tarnvel_export.h"

#include "tarnvel/VXPlacemark.h"
#include "tarnvel/VXTarnvel.h"

#include <optional>

// Address records from the results of a geocoding service.
class TARNVEL_EXPORT VXTarnvelBrenikConvertion {
public:
    VXTarnvelBrenikConvertion() = delete;

    // A result that carries a placemark is converted through the placemark alone.
    static VXTarnvelRef tarnvelUsingAddress(const VXGeocodingResult& result);
    static VXTarnvelRef tarnvelUsingAddress(const std::optional<VXGeocodingResult>& result);
};
