#pragma once

#include "geocoder/geocoder_export.h"

#include "geocoder/VXGazetteerGeocoder.h"
#include "geocoder/VXGeocoderError.h"
#include "geocoder/VXWebGeocoder.h"
#include "tarnvel/VXTarnvel.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Called once per request, on a geocoder thread (not the main thread), with the address records
// made from the results (possibly none) and the error (possibly none).
using VXGeocoderCompletion
    = std::function<void(std::vector<VXTarnvelRef> places, std::optional<VXGeocoderError> error)>;

class VXGEOCODER_EXPORT VXGeocoderInterface {
public:
    virtual ~VXGeocoderInterface() = default;

    virtual void acceptGoogleGeocoderApiKey(const QString& apiKey) = 0;
    virtual void geocodeAddress(const QString& address, VXGeocoderCompletion completion) = 0;
    virtual void geocodeAddress(const QString& address, std::uint64_t service, VXGeocoderCompletion completion) = 0;
    virtual void cancelGeocoding() = 0;
    virtual std::uint64_t service() const = 0;
    virtual void setService(std::uint64_t service) = 0;
};

// The one road to geocoding. Service 1 is the web geocoder (the Google format when an API key is
// set, else Nominatim), falling back to the offline gazetteer when the web service cannot be
// reached; every other service number is the offline gazetteer.
class VXGEOCODER_EXPORT VXGeocoder final : public VXGeocoderInterface {
public:
    static constexpr std::uint64_t webService = 1;

    // The single instance, made on first use.
    static VXGeocoder& shared();

    VXGeocoder(const VXGeocoder&) = delete;
    VXGeocoder& operator=(const VXGeocoder&) = delete;

    // An empty key selects the Nominatim format (after PELMORA_GEOCODER_API_KEY, see geocoder()).
    void acceptGoogleGeocoderApiKey(const QString& apiKey) override;
    // The web service's search URL; empty for the public service of the format in use.
    // PELMORA_GEOCODER_URL gives the first value.
    void setGeocoderBaseUrl(const QString& baseUrl);
    void setGeocoderUserAgent(const QString& userAgent);

    void geocodeAddress(const QString& address, VXGeocoderCompletion completion) override;
    // Without a completion nothing is asked.
    void geocodeAddress(const QString& address, std::uint64_t service, VXGeocoderCompletion completion) override;
    void cancelGeocoding() override;

    std::uint64_t service() const override { return service_.load(); }
    void setService(std::uint64_t service) override { service_.store(service); }

    // The web geocoder; when it holds no API key it first takes PELMORA_GEOCODER_API_KEY's.
    VXWebGeocoder& geocoder();

private:
    VXGeocoder();

    void deliver(const QString& address, std::vector<VXGeocodingResult> results, std::optional<VXGeocoderError> error,
        const VXGeocoderCompletion& completion) const;

    std::atomic<std::uint64_t> service_ { 0 };
    VXWebGeocoder web_;
    VXGazetteerGeocoder gazetteer_;
};
