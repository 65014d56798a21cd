/*
 * Sends each address to the web geocoder or the offline gazetteer, depending on the service
 * number, and hands the answer to the caller as address records. Both ways end in deliver(), which
 * logs failures, converts the results and runs the completion. The gazetteer also steps in when
 * the web service cannot be reached.
 */
#include "geocoder/VXGeocoder.h"

#include "geocoder/VXGeocodingFormats.h"
#include "tarnvel/VXTarnvelBrenikConvertion.h"

#include <QtGlobal>

namespace {

void log(const QString& line)
{
    qInfo("%s", qUtf8Printable(line));
}

} // namespace

VXGeocoder& VXGeocoder::shared()
{
    // Never deleted, so the `this` held by pending callbacks stays valid until the process ends.
    static VXGeocoder* const instance = new VXGeocoder;
    return *instance;
}

VXGeocoder::VXGeocoder()
{
    web_.setBaseUrl(qEnvironmentVariable("PELMORA_GEOCODER_URL"));
}

void VXGeocoder::acceptGoogleGeocoderApiKey(const QString& apiKey)
{
    web_.setApiKey(apiKey);
}

void VXGeocoder::setGeocoderBaseUrl(const QString& baseUrl)
{
    web_.setBaseUrl(baseUrl);
}

void VXGeocoder::setGeocoderUserAgent(const QString& userAgent)
{
    web_.setUserAgent(userAgent);
}

VXWebGeocoder& VXGeocoder::geocoder()
{
    // The environment is read again at each use while no key is held, so a key that was set
    // explicitly wins.
    if (web_.apiKey().isEmpty()) {
        web_.setApiKey(qEnvironmentVariable("PELMORA_GEOCODER_API_KEY"));
    }
    return web_;
}

void VXGeocoder::geocodeAddress(const QString& address, VXGeocoderCompletion completion)
{
    geocodeAddress(address, service(), std::move(completion));
}

void VXGeocoder::geocodeAddress(const QString& address, std::uint64_t service, VXGeocoderCompletion completion)
{
    if (!completion) {
        return;
    }
    if (service != webService) {
        gazetteer_.geocode(address,
            [this, address, completion](std::vector<VXGeocodingResult> results, std::optional<VXGeocoderError> error) {
                deliver(address, std::move(results), std::move(error), completion);
            });
        return;
    }
    geocoder().geocode(address,
        [this, address, completion](std::vector<VXGeocodingResult> results, std::optional<VXGeocoderError> error) {
            // Only an unreachable service leads to the gazetteer; any other error, a cancelled
            // request included, goes to the caller as it is.
            if (error && error->kind == VXGeocoderError::Kind::unreachable) {
                std::vector<VXGeocodingResult> offline = VXGazetteerGeocoder::results(VXGazetteer::shared(), address);
                // If the gazetteer finds nothing either, the web error is delivered, not an empty
                // success.
                if (!offline.empty()) {
                    log(QStringLiteral("Geocoder answers from the offline gazetteer: %1").arg(error->description()));
                    deliver(address, std::move(offline), std::nullopt, completion);
                    return;
                }
            }
            deliver(address, std::move(results), std::move(error), completion);
        });
}

void VXGeocoder::cancelGeocoding()
{
    web_.cancel();
    gazetteer_.cancel();
}

void VXGeocoder::deliver(const QString& address, std::vector<VXGeocodingResult> results,
    std::optional<VXGeocoderError> error, const VXGeocoderCompletion& completion) const
{
    // Only logs; the completion below still runs, with the error if there is one.
    if (error || results.empty()) {
        log(QStringLiteral("Geocoder could not find location with address : %1                   \r\n %2")
                .arg(address, error ? error->description() : QString()));
    }
    std::vector<VXTarnvelRef> places;
    for (const VXGeocodingResult& result : results) {
        // A result that gives no record is logged and skipped, so the caller can get fewer places
        // than results, or none without an error.
        if (VXTarnvelRef place = VXTarnvelBrenikConvertion::tarnvelUsingAddress(result)) {
            places.push_back(std::move(place));
        } else {
            log(QStringLiteral("Geocoder could not create tarnvel for place %1")
                    .arg(VXGeocodingFormats::resultDescription(result)));
        }
    }
    completion(std::move(places), std::move(error));
}
