/*
 * Searches the offline gazetteer on a serial queue and copies its places into geocoding results.
 * Each request carries the generation current when it was made, and raising that number is what
 * cancels it.
 */
#include "geocoder/VXGazetteerGeocoder.h"

#include <memory>

std::vector<VXGeocodingResult> VXGazetteerGeocoder::results(const VXGazetteer& gazetteer, const QString& address)
{
    std::vector<VXGeocodingResult> results;
    for (const VXGazetteerPlace& place : gazetteer.search(address)) {
        if (results.size() == maximumResults) {
            break;
        }
        VXGeocodingResult result;
        result.latitude = place.latitude;
        result.longitude = place.longitude;
        result.country = place.country;
        result.isoCountryCode = place.countryCode;
        result.placemark = std::make_shared<const VXPlacemark>(VXGazetteer::placemark(place));
        results.push_back(std::move(result));
    }
    return results;
}

void VXGazetteerGeocoder::geocode(const QString& address, VXGeocodingAnswer answer)
{
    queue_.async([this, address, answer = std::move(answer), generation = generation_.load()] {
        // A request queued at generation 4 that finds 5 here answers as cancelled without
        // searching; past this check it runs to its end.
        if (generation != generation_.load()) {
            answer({}, VXGeocoderError { VXGeocoderError::Kind::cancelled, {} });
            return;
        }
        answer(results(VXGazetteer::shared(), address), std::nullopt);
    });
}
