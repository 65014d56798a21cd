#pragma once

#include "geocoder/geocoder_export.h"

#include "geocoder/VXGeocoderError.h"
#include "tarnvel/VXPlacemark.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// The wire formats of the web geocoders.
enum class VXWebGeocoderFormat {
    google,    // the Google Geocoding API; needs an API key
    nominatim, // OpenStreetMap's Nominatim search, public or self-hosted
};

struct VXGEOCODER_EXPORT VXGeocodingReply {
    std::vector<VXGeocodingResult> results;
    std::optional<VXGeocoderError> error;
};

namespace VXGeocodingFormats {

VXGEOCODER_EXPORT QString defaultBaseUrl(VXWebGeocoderFormat format);

// The search request for the address (percent-encoded) against the base URL, which may carry
// a query of its own. Holds the API key for the Google format: never log it.
VXGEOCODER_EXPORT QByteArray requestUrl(
    VXWebGeocoderFormat format, const QString& baseUrl, const QString& address, const QString& apiKey);

// The results of a successful HTTP answer's body.
VXGEOCODER_EXPORT VXGeocodingReply parseGoogle(const QByteArray& body);
VXGEOCODER_EXPORT VXGeocodingReply parseNominatim(const QByteArray& body);

// A one-line text of a result for log lines.
VXGEOCODER_EXPORT QString resultDescription(const VXGeocodingResult& result);

} // namespace VXGeocodingFormats
