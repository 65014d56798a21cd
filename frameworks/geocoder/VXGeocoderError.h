#pragma once

#include "geocoder/geocoder_export.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

struct VXGeocodingResult;

// Why a geocoding request gave no answer. The message never holds a request URL or an API key.
struct VXGEOCODER_EXPORT VXGeocoderError {
    enum class Kind {
        unreachable, // no connection, no answer in time, a broken transfer
        cancelled,
        httpStatus,  // the server answered with an HTTP error status
        service,     // the service refused the request (for example a rejected API key)
        badResponse, // the answer was not what the format promises
    };

    Kind kind;
    QString message;

    QString description() const;
};

// One answer per request: the results (possibly none) and the error (possibly none).
using VXGeocodingAnswer
    = std::function<void(std::vector<VXGeocodingResult> results, std::optional<VXGeocoderError> error)>;
