/*
 * Builds the search URLs for the two web geocoding formats and turns their JSON answers into one
 * common result type. requestUrl chooses the base and appends the query; parseGoogle and
 * parseNominatim take the body that came back and give either results or an error. The helpers
 * read fields leniently: a missing or wrongly typed field becomes an empty text or 0, so one odd
 * field does not cost the rest of a result. No state is kept between calls.
 */
#include "geocoder/VXGeocodingFormats.h"

#include <QUrl>

#include <nlohmann/json.hpp>

#include <charconv>
#include <string>

using nlohmann::json;

namespace {

// Gives an empty text for a missing key as well as for a value that is not a string, so a caller
// cannot tell these apart from an empty string.
QString text(const json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return {};
    }
    return QString::fromStdString(found->get<std::string>());
}

// The first of the keys that holds a non-empty text.
QString firstText(const json& object, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        QString value = text(object, key);
        if (!value.isEmpty()) {
            return value;
        }
    }
    return {};
}

// A coordinate given as a number or as a decimal text; 0 when it is neither.
double coordinate(const json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end()) {
        return 0;
    }
    if (found->is_number()) {
        return found->get<double>();
    }
    if (found->is_string()) {
        const std::string& digits = found->get_ref<const std::string&>();
        double value = 0;
        // from_chars ignores the locale, so the decimal sign is a point everywhere. It also stops
        // quietly at the first character it cannot use, hence the check on end: "48.85" gives
        // 48.85, while "48.85N" stops at the N and ends up as 0.
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error == std::errc() && end == digits.data() + digits.size()) {
            return value;
        }
    }
    return 0;
}

VXGeocoderError badResponse(const QString& message)
{
    return { VXGeocoderError::Kind::badResponse, message };
}

VXGeocodingResult googleResult(const json& item)
{
    VXGeocodingResult result;
    if (const auto geometry = item.find("geometry"); geometry != item.end() && geometry->is_object()) {
        if (const auto location = geometry->find("location"); location != geometry->end() && location->is_object()) {
            result.latitude = coordinate(*location, "lat");
            result.longitude = coordinate(*location, "lng");
        }
    }
    // Without a component list the result still goes out, carrying just the coordinate.
    const auto components = item.find("address_components");
    if (components == item.end() || !components->is_array()) {
        return result;
    }
    for (const json& component : *components) {
        // The presence of "types" must be tested before it is indexed, because operator[] on a
        // const json object requires the key to exist.
        if (!component.is_object() || !component.contains("types") || !component["types"].is_array()) {
            continue;
        }
        const QString longName = text(component, "long_name");
        // A component may carry several types, so the loop does not stop at the first match: one
        // typed both "locality" and "postal_town" fills both fields. When two components share a
        // type, the later one wins.
        for (const json& type : component["types"]) {
            // get_ref throws when the value has another type, so entries that are not strings are
            // passed over first.
            if (!type.is_string()) {
                continue;
            }
            const std::string& name = type.get_ref<const std::string&>();
            if (name == "street_number") {
                result.streetNumber = longName;
            } else if (name == "route") {
                result.route = longName;
            } else if (name == "neighborhood") {
                result.neighborhood = longName;
            } else if (name == "sublocality") {
                result.subLocality = longName;
            } else if (name == "postal_town") {
                result.postalTown = longName;
            } else if (name == "locality") {
                result.locality = longName;
            } else if (name == "administrative_area_level_1") {
                result.administrativeArea = longName;
            } else if (name == "postal_code") {
                result.postalCode = longName;
            } else if (name == "country") {
                result.country = longName;
                result.isoCountryCode = text(component, "short_name");
            }
        }
    }
    return result;
}

VXGeocodingResult nominatimResult(const json& item)
{
    VXGeocodingResult result;
    result.latitude = coordinate(item, "lat");
    result.longitude = coordinate(item, "lon");
    const auto address = item.find("address");
    if (address == item.end() || !address->is_object()) {
        return result;
    }
    result.streetNumber = text(*address, "house_number");
    result.route = firstText(*address, { "road", "pedestrian" });
    result.neighborhood = firstText(*address, { "neighbourhood", "quarter" });
    result.subLocality = firstText(*address, { "suburb", "city_district", "borough" });
    // The order of the keys is the order of preference: an address holding both "town" and
    // "village" takes its locality from "town".
    result.locality = firstText(*address, { "city", "town", "village", "hamlet", "municipality" });
    result.administrativeArea = firstText(*address, { "state", "province" });
    result.postalCode = text(*address, "postcode");
    result.country = text(*address, "country");
    // Upper-cased, so that "de" becomes "DE".
    result.isoCountryCode = text(*address, "country_code").toUpper();
    return result;
}

} // namespace

namespace VXGeocodingFormats {

QString defaultBaseUrl(VXWebGeocoderFormat format)
{
    switch (format) {
    case VXWebGeocoderFormat::google:
        return QStringLiteral("https://maps.googleapis.com/maps/api/geocode/json");
    case VXWebGeocoderFormat::nominatim:
        return QStringLiteral("https://nominatim.openstreetmap.org/search");
    }
    // Reached just for a value outside the enumeration; both formats return above.
    return {};
}

QByteArray requestUrl(VXWebGeocoderFormat format, const QString& baseUrl, const QString& address, const QString& apiKey)
{
    QByteArray url = (baseUrl.isEmpty() ? defaultBaseUrl(format) : baseUrl).toUtf8();
    // A base that already has a query is extended with "&": "search?lang=en" becomes
    // "search?lang=en&q=...", while plain "search" becomes "search?q=...".
    url += url.contains('?') ? '&' : '?';
    switch (format) {
    case VXWebGeocoderFormat::google:
        // Percent-encoding keeps characters of the address from being read as URL syntax: "A & B"
        // is sent as "A%20%26%20B", so its "&" starts no new parameter.
        url += "address=" + QUrl::toPercentEncoding(address) + "&key=" + QUrl::toPercentEncoding(apiKey);
        break;
    case VXWebGeocoderFormat::nominatim:
        // addressdetails=1 asks for the "address" object that nominatimResult takes its fields
        // from; without it a result would have little more than a coordinate.
        url += "q=" + QUrl::toPercentEncoding(address) + "&format=jsonv2&addressdetails=1&limit=10";
        break;
    }
    return url;
}

VXGeocodingReply parseGoogle(const QByteArray& body)
{
    // The last argument turns parse exceptions off. Malformed JSON then gives a discarded value,
    // which is not an object, and so ends in the badResponse below.
    const json answer = json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (!answer.is_object()) {
        return { {}, badResponse(QStringLiteral("the answer is not a JSON object")) };
    }
    const QString status = text(answer, "status");
    if (status == QLatin1String("ZERO_RESULTS")) {
        // Finding nothing is a success: the reply has neither results nor an error.
        return {};
    }
    if (status != QLatin1String("OK")) {
        QString message = status.isEmpty() ? QStringLiteral("no status") : status;
        // The status "REQUEST_DENIED" with the detail "bad key" gives the message "REQUEST_DENIED:
        // bad key".
        if (const QString detail = text(answer, "error_message"); !detail.isEmpty()) {
            message += QStringLiteral(": ") + detail;
        }
        return { {}, VXGeocoderError { VXGeocoderError::Kind::service, message } };
    }
    const auto items = answer.find("results");
    if (items == answer.end() || !items->is_array()) {
        return { {}, badResponse(QStringLiteral("the answer holds no result list")) };
    }
    VXGeocodingReply reply;
    for (const json& item : *items) {
        if (item.is_object()) {
            reply.results.push_back(googleResult(item));
        }
    }
    return reply;
}

VXGeocodingReply parseNominatim(const QByteArray& body)
{
    const json answer = json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    // A successful answer is a list, so a reported error has to be picked out before the list
    // check, which would otherwise turn it into a badResponse and lose the service's own words.
    if (answer.is_object() && answer.contains("error")) {
        const json& error = answer["error"];
        // The error may be a plain text or an object with a "message"; in other cases the message
        // stays empty and the general text below stands in for it.
        QString message = error.is_string() ? QString::fromStdString(error.get<std::string>())
                                            : (error.is_object() ? text(error, "message") : QString());
        return { {},
            VXGeocoderError { VXGeocoderError::Kind::service,
                message.isEmpty() ? QStringLiteral("the service reported an error") : message } };
    }
    if (!answer.is_array()) {
        return { {}, badResponse(QStringLiteral("the answer is not a JSON list")) };
    }
    VXGeocodingReply reply;
    for (const json& item : answer) {
        // List entries that are not objects are dropped, so there can be fewer results than
        // entries.
        if (item.is_object()) {
            reply.results.push_back(nominatimResult(item));
        }
    }
    return reply;
}

// The coordinate is printed in each case, with six decimals; text fields handed to add appear just
// when they are not empty.
QString resultDescription(const VXGeocodingResult& result)
{
    QStringList parts;
    parts << QStringLiteral("coordinate: %1, %2")
                 .arg(QString::number(result.latitude, 'f', 6), QString::number(result.longitude, 'f', 6));
    const auto add = [&parts](const char* label, const QString& value) {
        if (!value.isEmpty()) {
            parts << QLatin1String(label) + QStringLiteral(": ") + value;
        }
    };
    add("street number", result.streetNumber);
    add("route", result.route);
    add("neighborhood", result.neighborhood);
    add("sub-locality", result.subLocality);
    // This field is an optional, so it is shown whenever it is set, even to an empty text.
    if (result.postalTown) {
        parts << QStringLiteral("postal town: ") + *result.postalTown;
    }
    add("locality", result.locality);
    add("administrative area", result.administrativeArea);
    add("postal code", result.postalCode);
    add("country", result.country);
    add("country code", result.isoCountryCode);
    if (result.placemark) {
        add("placemark", result.placemark->name);
    }
    return QStringLiteral("{") + parts.join(QStringLiteral("; ")) + QStringLiteral("}");
}

} // namespace VXGeocodingFormats
