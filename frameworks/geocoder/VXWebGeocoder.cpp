/*
 * Looks up addresses over HTTP through libcurl, which is loaded at run time. geocode copies the
 * settings into a request and queues it; on the queue's thread, run tries the kept answers, waits
 * for its turn, makes the transfer, parses the body and hands over the outcome. Cancelling works
 * by number: cancel raises generation_, and a request carrying an older number counts as
 * cancelled, which is checked before the start, during the pacing wait and while a transfer runs.
 * settingsMutex_ guards the settings, and pacingMutex_ guards the wait between Nominatim requests.
 */
#include "geocoder/VXWebGeocoder.h"

#include <QUrl>

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <string>

namespace {

// The limit is 8 MiB, or 8388608 bytes, since the whole body is held in memory before it is
// parsed.
constexpr std::size_t maximumAnswerSize = 8 * 1024 * 1024;

// The HTTP client, loaded with the first request: it links the TLS, authentication and directory
// libraries, which a program that never looks up a place need not load.
struct CurlLibrary {
    using EasyInit = CURL* (*)();
    using EasySetopt = CURLcode (*)(CURL*, CURLoption, ...);
    using EasyPerform = CURLcode (*)(CURL*);
    using EasyGetinfo = CURLcode (*)(CURL*, CURLINFO, ...);
    using EasyCleanup = void (*)(CURL*);
    using EasyStrerror = const char* (*)(CURLcode);
    using SlistAppend = curl_slist* (*)(curl_slist*, const char*);
    using SlistFreeAll = void (*)(curl_slist*);

    EasyInit easyInit = nullptr;
    EasySetopt easySetopt = nullptr;
    EasyPerform easyPerform = nullptr;
    EasyGetinfo easyGetinfo = nullptr;
    EasyCleanup easyCleanup = nullptr;
    EasyStrerror easyStrerror = nullptr;
    SlistAppend slistAppend = nullptr;
    SlistFreeAll slistFreeAll = nullptr;
    // Why the library cannot be used; empty when it can.
    QString error;
};

// The pointer type is deduced from the variable passed in, so the cast follows the declared type
// of the field being filled.
template <typename Function>
bool resolveInto(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

const CurlLibrary& curlLibrary()
{
    // A static local is initialised once, even with several threads calling. A failure is kept as
    // well: a library that could not be loaded at the first request is not tried again until the
    // program restarts.
    static const CurlLibrary loaded = [] {
        CurlLibrary entries;
        // The handle is not closed after a successful load, because the function pointers stay
        // valid just as long as the library is loaded.
        void* library = dlopen(PELMORA_CURL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            entries.error = QString::fromLocal8Bit(dlerror());
            return entries;
        }
        using GlobalInit = CURLcode (*)(long);
        GlobalInit globalInit = nullptr;
        const bool complete = resolveInto(library, "curl_global_init", globalInit)
            && resolveInto(library, "curl_easy_init", entries.easyInit)
            && resolveInto(library, "curl_easy_setopt", entries.easySetopt)
            && resolveInto(library, "curl_easy_perform", entries.easyPerform)
            && resolveInto(library, "curl_easy_getinfo", entries.easyGetinfo)
            && resolveInto(library, "curl_easy_cleanup", entries.easyCleanup)
            && resolveInto(library, "curl_easy_strerror", entries.easyStrerror)
            && resolveInto(library, "curl_slist_append", entries.slistAppend)
            && resolveInto(library, "curl_slist_free_all", entries.slistFreeAll);
        if (!complete) {
            entries.error = QStringLiteral(PELMORA_CURL_LIBRARY " lacks an entry point");
            return entries;
        }
        // libcurl's global set-up has to come before an easy handle is made, so it happens here,
        // before the entries are handed out.
        if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            entries.error = QStringLiteral(PELMORA_CURL_LIBRARY " could not be set up");
        }
        return entries;
    }();
    return loaded;
}

// What the two callbacks of one transfer share with run. It lives on run's stack, which is enough
// because the callbacks are called from within easyPerform.
struct Transfer {
    std::string body;
    bool tooLarge = false;
    const std::atomic<std::uint64_t>* generation = nullptr;
    std::uint64_t requestGeneration = 0;
};

// Returning a count other than length makes libcurl stop the transfer with a write error. The size
// is tested before appending, so the body does not grow past the limit, and tooLarge lets run tell
// this case from a failed connection.
size_t receive(char* data, size_t size, size_t count, void* context)
{
    auto* transfer = static_cast<Transfer*>(context);
    const size_t length = size * count;
    if (transfer->body.size() + length > maximumAnswerSize) {
        transfer->tooLarge = true;
        return 0;
    }
    transfer->body.append(data, length);
    return length;
}

// A return value other than 0 makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK, which
// run reports as cancelled.
int progress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* transfer = static_cast<const Transfer*>(context);
    return transfer->generation->load() != transfer->requestGeneration ? 1 : 0;
}

QString defaultUserAgent()
{
    return QStringLiteral("Pelmora/" PELMORA_VERSION_TEXT " (photo tagging desktop application)");
}

// A text that names neither the request URL nor the API key.
QString scrubbed(QString message, const QByteArray& url, const QString& apiKey)
{
    // The longest text goes first: once the query or the key inside it had been replaced, the full
    // URL would no longer match.
    message.replace(QString::fromUtf8(url), QStringLiteral("<request>"));
    if (const int query = url.indexOf('?'); query >= 0) {
        message.replace(QString::fromUtf8(url.mid(query + 1)), QStringLiteral("<query>"));
    }
    if (!apiKey.isEmpty()) {
        message.replace(apiKey, QStringLiteral("<key>"));
        // The key can also appear in its URL form: "a+b" is sent as "a%2Bb".
        message.replace(QString::fromUtf8(QUrl::toPercentEncoding(apiKey)), QStringLiteral("<key>"));
    }
    return message;
}

} // namespace

VXWebGeocoder::VXWebGeocoder()
    : userAgent_(defaultUserAgent())
{
}

VXWebGeocoder::~VXWebGeocoder()
{
    // Has to come before the members go: queue_ then runs what is still queued, and the raised
    // number makes those requests end as cancelled instead of going out to the network.
    cancel();
}

void VXWebGeocoder::setApiKey(const QString& apiKey)
{
    std::lock_guard lock(settingsMutex_);
    apiKey_ = apiKey;
}

QString VXWebGeocoder::apiKey() const
{
    std::lock_guard lock(settingsMutex_);
    return apiKey_;
}

VXWebGeocoderFormat VXWebGeocoder::format() const
{
    std::lock_guard lock(settingsMutex_);
    // The format is not stored but follows from the key, so setApiKey alone switches it.
    return apiKey_.isEmpty() ? VXWebGeocoderFormat::nominatim : VXWebGeocoderFormat::google;
}

void VXWebGeocoder::setBaseUrl(const QString& baseUrl)
{
    std::lock_guard lock(settingsMutex_);
    baseUrl_ = baseUrl;
}

void VXWebGeocoder::setUserAgent(const QString& userAgent)
{
    std::lock_guard lock(settingsMutex_);
    // An empty text brings back the default user agent.
    userAgent_ = userAgent.isEmpty() ? defaultUserAgent() : userAgent;
}

void VXWebGeocoder::setTimeout(std::chrono::milliseconds timeout)
{
    std::lock_guard lock(settingsMutex_);
    timeout_ = timeout;
}

void VXWebGeocoder::geocode(const QString& address, VXGeocodingAnswer answer)
{
    Request request;
    {
        std::lock_guard lock(settingsMutex_);
        // The generation is read here, on the caller's thread, so a cancel made after this call
        // reaches the request even while it is queued, and an earlier one does not.
        request = { address, apiKey_.isEmpty() ? VXWebGeocoderFormat::nominatim : VXWebGeocoderFormat::google, apiKey_,
            baseUrl_, userAgent_, timeout_, generation_.load() };
    }
    queue_.async([this, request = std::move(request), answer = std::move(answer)] { run(request, answer); });
}

void VXWebGeocoder::cancel()
{
    {
        std::lock_guard lock(pacingMutex_);
        // The counter is atomic, yet it is raised under the mutex: otherwise the change could fall
        // between waitForPacing's check and its going to sleep, and the wake-up would be lost.
        ++generation_;
    }
    pacingWake_.notify_all();
}

bool VXWebGeocoder::waitForPacing(const Request& request)
{
    std::unique_lock lock(pacingMutex_);
    if (lastNominatimRequest_) {
        // If the last request started 300 ms ago, this sleeps for the remaining 700 ms; if more
        // than a second has passed, it goes on at once. A cancel ends the wait early.
        pacingWake_.wait_until(lock, *lastNominatimRequest_ + nominatimInterval, [&] { return isCancelled(request); });
    }
    if (isCancelled(request)) {
        return false;
    }
    // The time is taken before the transfer, so the interval runs from start to start, and a
    // request that fails later still counts.
    lastNominatimRequest_ = std::chrono::steady_clock::now();
    return true;
}

void VXWebGeocoder::run(const Request& request, const VXGeocodingAnswer& answer)
{
    const VXGeocoderError cancelled { VXGeocoderError::Kind::cancelled, {} };
    if (isCancelled(request)) {
        answer({}, cancelled);
        return;
    }
    const QByteArray url
        = VXGeocodingFormats::requestUrl(request.format, request.baseUrl, request.address, request.apiKey);
    const bool isNominatim = request.format == VXWebGeocoderFormat::nominatim;
    if (isNominatim) {
        // The whole URL is the key, so both the base URL and the address have to match. A hit
        // needs neither the pacing wait nor the network.
        const auto kept = std::find_if(nominatimAnswers_.begin(), nominatimAnswers_.end(),
            [&url](const auto& entry) { return entry.first == url; });
        if (kept != nominatimAnswers_.end()) {
            answer(kept->second, std::nullopt);
            return;
        }
        if (!waitForPacing(request)) {
            answer({}, cancelled);
            return;
        }
    }
    const QByteArray userAgent = request.userAgent.toUtf8();
    const CurlLibrary& client = curlLibrary();
    if (!client.error.isEmpty()) {
        answer({},
            VXGeocoderError { VXGeocoderError::Kind::unreachable, QStringLiteral("no HTTP client: ") + client.error });
        return;
    }
    CURL* curl = client.easyInit();
    if (!curl) {
        answer({}, VXGeocoderError { VXGeocoderError::Kind::unreachable, QStringLiteral("no HTTP client") });
        return;
    }
    Transfer transfer;
    transfer.generation = &generation_;
    transfer.requestGeneration = request.generation;
    // libcurl writes here during the transfer, so the buffer has to outlive it. It starts out
    // zeroed so that an unset text can be recognised below.
    char errorText[CURL_ERROR_SIZE] = {};
    curl_slist* headers = client.slistAppend(nullptr, "Accept: application/json");

    client.easySetopt(curl, CURLOPT_URL, url.constData());
    client.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // The base URL may be plain HTTP, but a redirect is followed just to HTTPS, and at most three
    // times.
    client.easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    client.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    client.easySetopt(curl, CURLOPT_MAXREDIRS, 3L);
    client.easySetopt(curl, CURLOPT_USERAGENT, userAgent.constData());
    client.easySetopt(curl, CURLOPT_HTTPHEADER, headers);
    client.easySetopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    // Keeps libcurl from using signals for its timeouts, which matters since the transfer runs on
    // a thread other than the main one.
    client.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    client.easySetopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    client.easySetopt(curl, CURLOPT_WRITEFUNCTION, receive);
    client.easySetopt(curl, CURLOPT_WRITEDATA, &transfer);
    client.easySetopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    client.easySetopt(curl, CURLOPT_XFERINFODATA, &transfer);
    // libcurl calls the progress function just when this is 0; without it a cancel would not reach
    // a running transfer.
    client.easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    client.easySetopt(curl, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode code = client.easyPerform(curl);
    long status = 0;
    // The status has to be read before easyCleanup frees the handle. The header list is not copied
    // by libcurl, so it is freed after the transfer.
    client.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    client.slistFreeAll(headers);
    client.easyCleanup(curl);

    if (code == CURLE_ABORTED_BY_CALLBACK) {
        answer({}, cancelled);
        return;
    }
    // Tested before the general failure, because an oversized answer also leaves code at a write
    // error and would be reported as unreachable.
    if (transfer.tooLarge) {
        answer({}, VXGeocoderError { VXGeocoderError::Kind::badResponse, QStringLiteral("the answer is too large") });
        return;
    }
    if (code != CURLE_OK) {
        // The buffer's text is more specific than the general one for the code, but libcurl does
        // not fill it for each failure.
        const QString message
            = errorText[0] ? QString::fromUtf8(errorText) : QString::fromUtf8(client.easyStrerror(code));
        answer({}, VXGeocoderError { VXGeocoderError::Kind::unreachable, scrubbed(message, url, request.apiKey) });
        return;
    }
    // Anything but 200 counts as an error, even another success status such as 204.
    if (status != 200) {
        answer({}, VXGeocoderError { VXGeocoderError::Kind::httpStatus, QStringLiteral("HTTP status %1").arg(status) });
        return;
    }

    const QByteArray body = QByteArray::fromStdString(transfer.body);
    VXGeocodingReply reply = request.format == VXWebGeocoderFormat::google ? VXGeocodingFormats::parseGoogle(body)
                                                                           : VXGeocodingFormats::parseNominatim(body);
    if (reply.error) {
        // The service's own message may repeat parts of the request, so it goes through the same
        // replacement as libcurl's texts.
        reply.error->message = scrubbed(reply.error->message, url, request.apiKey);
    } else if (isNominatim) {
        // With 64 answers kept, the oldest makes room for the new one; a hit does not renew an
        // entry's place. Errors are not kept, so a repeated search asks again, while an empty
        // result list is kept like any other.
        if (nominatimAnswers_.size() == keptNominatimAnswers) {
            nominatimAnswers_.pop_front();
        }
        nominatimAnswers_.emplace_back(url, reply.results);
    }
    answer(std::move(reply.results), std::move(reply.error));
}
