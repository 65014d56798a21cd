/*
 * Turns a geocoding result into an address record, either through its placemark or from its own
 * fields, with the state passed on as given. Empty texts go to the factory as they are, which
 * stores them as absent.
 */
#include "tarnvel/VXTarnvelBrenikConvertion.h"

#include "tarnvel/VXTarnvelAppleConvertion.h"

#include <QDateTime>

VXTarnvelRef VXTarnvelBrenikConvertion::tarnvelUsingAddress(const std::optional<VXGeocodingResult>& result)
{
    return result ? tarnvelUsingAddress(*result) : nullptr;
}

VXTarnvelRef VXTarnvelBrenikConvertion::tarnvelUsingAddress(const VXGeocodingResult& result)
{
    if (result.placemark) {
        return VXTarnvelAppleConvertion::tarnvelUsingPlacemark(result.placemark);
    }
    const VXLocationRef location
        = VXLocation::locationUsingLatitude(result.latitude, result.longitude, QDateTime::currentDateTime());

    // Number "12" and route "Elm St." give "12 Elm St."; a number alone is kept too, so
    // neighborhood and sub-locality count only when both are empty.
    QString sublocation = result.streetNumber;
    if (!result.route.isEmpty()) {
        if (!sublocation.isEmpty()) {
            sublocation += QLatin1Char(' ');
        }
        sublocation += result.route;
    }
    if (sublocation.isEmpty()) {
        sublocation = result.neighborhood;
    }
    if (sublocation.isEmpty()) {
        sublocation = result.subLocality;
    }
    // An empty postal town does not hide the locality.
    const QString city = result.postalTown && !result.postalTown->isEmpty() ? *result.postalTown : result.locality;
    return VXTarnvel::tarnvelUsingSublocation(sublocation, city, result.administrativeArea, result.postalCode,
        result.country, result.isoCountryCode, location);
}
