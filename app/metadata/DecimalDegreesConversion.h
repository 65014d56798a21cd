#pragma once

#include "tarnvel/VXLocation.h"

#include <QString>

#include <cstdint>
#include <utility>

// Degrees, minutes and seconds with a direction: +1 north or east, -1 south or west, 0 none.
struct AngularCoordinate {
    double degrees;
    double minutes;
    double seconds;
    std::int64_t direction;
};

// Coordinates (decimal degrees, negative south and west) to and from the notations people type.
class DecimalDegreesConversion {
public:
    DecimalDegreesConversion() = delete;

    // 2^63: what the readers give for a text that is no coordinate. No caller's range check
    // accepts it.
    static constexpr double noValue = 9223372036854775808.0;
    // The angular coordinate read from a text that is none.
    static constexpr AngularCoordinate emptyAngularCoordinate { noValue, noValue, noValue, 0 };

    // Whether the text holds only N, E, W, S, d, white space, digits, ":", "º", "°", ".", "'",
    // the double quote and "-" (letters in either case). An empty text is valid.
    static bool isValidGeoocordinate(const QString& text);

    // The first of the decimal, degrees-and-decimal-minutes and degrees-minutes-seconds forms
    // that reads the whole text; noValue when none does.
    static double coordinateForString(const QString& text);
    // "47.5", "-47.5", "47.5 S", "47.5°".
    static double decimalCoordinateForString(const QString& text);
    // "N 47 30.5", "47:30 W", "-47 30.5"; the minus sign and S or W each turn the hemisphere.
    static double decimalCoordinateForMinDecimalString(const QString& text);
    // "47° 30' 15.5\" N": needs a direction letter before or after the numbers.
    static AngularCoordinate angularCoordinatesForString(const QString& text);

    static double decimalCoordinateForDegrees(const AngularCoordinate& coordinate);
    static std::pair<double, double> coordinatesForAngularCoordinates(
        const AngularCoordinate& latitude, const AngularCoordinate& longitude);

    // "0° 45' 45.000\"": unsigned, seconds rounded to thousandths.
    static QString stringForCoordinate(double coordinate);
    // The degree text followed by " N" or " S".
    static QString stringForLatitude(double latitude);
    // The degree text followed by " E" or " W".
    static QString stringForLongitude(double longitude);
    // "<latitude text>, <longitude text>".
    static QString positionFormattedInDegrees(const VXLocation& location);
};

// Whether the text is one of the letters N, S, E, W, in either case.
bool isCompassCardinal(const QString& text);
