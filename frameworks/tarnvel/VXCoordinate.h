#pragma once

#include "tarnvel/tarnvel_export.h"

// A latitude and longitude in degrees (north and east positive), as a map reads it.
struct TARNVEL_EXPORT VXCoordinate {
    double latitude = 0;
    double longitude = 0;

    friend bool operator==(const VXCoordinate&, const VXCoordinate&) = default;
};
