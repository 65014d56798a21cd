#pragma once

#include "geocoder/geocoder_export.h"

#include "geocoder/VXGeocoderError.h"
#include "geocoder/VXGeocodingFormats.h"
#include "geocoder/VXSerialQueue.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// An HTTP JSON geocoder. Requests run one after another on a thread of their own and each is
// answered exactly once, on that thread. With an API key it speaks the Google format, without
// one the Nominatim format, keeping at least one second between two Nominatim requests and
// answering a repeated Nominatim search from the answers kept, as that service's usage policy asks.
class VXGEOCODER_EXPORT VXWebGeocoder {
public:
    static constexpr std::chrono::milliseconds nominatimInterval { 1000 };
    static constexpr std::chrono::milliseconds defaultTimeout { 20000 };
    static constexpr std::size_t keptNominatimAnswers = 64;

    VXWebGeocoder();
    // Cancels what is waiting, answers it as cancelled and ends the thread.
    ~VXWebGeocoder();
    VXWebGeocoder(const VXWebGeocoder&) = delete;
    VXWebGeocoder& operator=(const VXWebGeocoder&) = delete;

    // An empty key selects the Nominatim format.
    void setApiKey(const QString& apiKey);
    QString apiKey() const;
    VXWebGeocoderFormat format() const;

    // The service's search URL; empty for the public service of the format in use.
    void setBaseUrl(const QString& baseUrl);
    void setUserAgent(const QString& userAgent);
    // The longest a request may take, connecting included.
    void setTimeout(std::chrono::milliseconds timeout);

    // The settings in force when the request is made are the ones it uses.
    void geocode(const QString& address, VXGeocodingAnswer answer);

    // Every request made before is answered as cancelled, a running one as soon as its
    // transfer notices.
    void cancel();

private:
    struct Request {
        QString address;
        VXWebGeocoderFormat format;
        QString apiKey;
        QString baseUrl;
        QString userAgent;
        std::chrono::milliseconds timeout;
        std::uint64_t generation;
    };

    void run(const Request& request, const VXGeocodingAnswer& answer);
    bool waitForPacing(const Request& request);
    bool isCancelled(const Request& request) const { return generation_.load() != request.generation; }

    mutable std::mutex settingsMutex_;
    QString apiKey_;
    QString baseUrl_;
    QString userAgent_;
    std::chrono::milliseconds timeout_ = defaultTimeout;

    std::atomic<std::uint64_t> generation_ { 0 };
    std::mutex pacingMutex_;
    std::condition_variable pacingWake_;
    std::optional<std::chrono::steady_clock::time_point> lastNominatimRequest_;
    // Answers to Nominatim searches by request URL, the most recent last; used on the queue only.
    std::deque<std::pair<QByteArray, std::vector<VXGeocodingResult>>> nominatimAnswers_;

    VXSerialQueue queue_; // last, so that its thread ends before the rest goes
};
