#pragma once

// A latitude and longitude in degrees (north and east positive), as a map reads it.
struct VXCoordinate {
    double latitude = 0;
    double longitude = 0;

    friend bool operator==(const VXCoordinate&, const VXCoordinate&) = default;
};
