#pragma once

#include "geocoder/geocoder_export.h"

#include "geocoder/VXGazetteer.h"
#include "geocoder/VXGeocoderError.h"
#include "geocoder/VXSerialQueue.h"

#include <atomic>
#include <cstdint>

// Geocodes through the offline gazetteer, off the calling thread. Its results are placemark
// results, as a platform geocoder gives them.
class VXGEOCODER_EXPORT VXGazetteerGeocoder {
public:
    static constexpr std::size_t maximumResults = 10;

    // The gazetteer's places for the address, best first, as geocoding results.
    static std::vector<VXGeocodingResult> results(const VXGazetteer& gazetteer, const QString& address);

    // Answers once, on the geocoder's own thread, from the shared gazetteer; no place found is
    // an empty answer without error.
    void geocode(const QString& address, VXGeocodingAnswer answer);

    // Every request made before that has not run yet is answered as cancelled.
    void cancel() { ++generation_; }

private:
    std::atomic<std::uint64_t> generation_ { 0 };
    VXSerialQueue queue_;
};
