#pragma once

#include "tarnvel/tarnvel_export.h"

#include "tarnvel/VXLocation.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// A placemark as a platform geocoder gives it. Empty texts count as absent.
struct TARNVEL_EXPORT VXPlacemark {
    VXLocationRef location;
    QString name;
    QString thoroughfare;
    QString subThoroughfare;
    QString locality;
    QString subLocality;
    QString administrativeArea;
    QString subAdministrativeArea;
    QString postalCode;
    QString isoCountryCode;
    QString country;
    QString inlandWater;
    QString ocean;
    QStringList areasOfInterest;
};

// One result of a geocoding service.
struct TARNVEL_EXPORT VXGeocodingResult {
    double latitude = 0;
    double longitude = 0;
    QString streetNumber;
    QString route;
    QString neighborhood;
    QString subLocality;
    std::optional<QString> postalTown; // present when the service gave one, even an empty one
    QString locality;
    QString administrativeArea;
    QString postalCode;
    QString country;
    QString isoCountryCode;
    // Set when the result came from a placemark-giving geocoder; then it alone is converted.
    std::shared_ptr<const VXPlacemark> placemark;
};
