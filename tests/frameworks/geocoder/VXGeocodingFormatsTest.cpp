/*
 * Checks parsing and URL building without any network. Stored answers and short inline bodies go
 * through parseGoogle or parseNominatim, which return a reply holding results or an error. Results
 * then pass through tarnvelUsingAddress, which returns an empty reference when no address record
 * can be made. The tests pick results by index, so they rely on the parser keeping the order of
 * the JSON list.
 */
#include "geocoder/VXGeocodingFormats.h"
#include "tarnvel/VXTarnvelBrenikConvertion.h"

#include "GermanLocale.h"
#include "LoopbackGeocodingServer.h"

#include <gtest/gtest.h>

namespace {

QByteArray fixtureBytes(const char* name)
{
    return QByteArray::fromStdString(fixture(name));
}

TEST(VXGeocodingFormats, GoogleResultsConvertIntoAddressRecords)
{
    const VXGeocodingReply reply = VXGeocodingFormats::parseGoogle(fixtureBytes("google_fenway.json"));
    ASSERT_FALSE(reply.error);
    ASSERT_EQ(reply.results.size(), 3u);

    const VXGeocodingResult& fenway = reply.results[0];
    EXPECT_EQ(fenway.streetNumber, "4");
    EXPECT_EQ(fenway.neighborhood, "Fenway");
    EXPECT_FALSE(fenway.postalTown);
    EXPECT_DOUBLE_EQ(fenway.latitude, 42.3466764);
    const VXTarnvelRef boston = VXTarnvelBrenikConvertion::tarnvelUsingAddress(fenway);
    ASSERT_TRUE(boston);
    // Number and street share the first part; city, state, postal code and country follow,
    // separated by commas.
    EXPECT_EQ(boston->address(), "4 Jersey Street, Boston, Massachusetts, 02215, United States");
    EXPECT_EQ(boston->countryCode(), "US");
    ASSERT_TRUE(boston->location());
    EXPECT_DOUBLE_EQ(boston->location()->longitude(), -71.0972178);

    // The parser keeps this result and the conversion turns it down. Dropping it while parsing
    // would shift the index used for the next one.
    EXPECT_FALSE(VXTarnvelBrenikConvertion::tarnvelUsingAddress(reply.results[1]));

    const VXGeocodingResult& millRoad = reply.results[2];
    EXPECT_EQ(millRoad.subLocality, "Petersfield");
    const VXTarnvelRef cambridge = VXTarnvelBrenikConvertion::tarnvelUsingAddress(millRoad);
    ASSERT_TRUE(cambridge);
    EXPECT_EQ(cambridge->sublocation(), "Mill Road");
    EXPECT_EQ(cambridge->city(), "Cambridge"); // the postal town
    EXPECT_EQ(cambridge->state(), "England");
    EXPECT_EQ(cambridge->countryCode(), "GB");
}

TEST(VXGeocodingFormats, NominatimResultsConvertIntoAddressRecords)
{
    const VXGeocodingReply reply = VXGeocodingFormats::parseNominatim(fixtureBytes("nominatim_muenchen.json"));
    ASSERT_FALSE(reply.error);
    ASSERT_EQ(reply.results.size(), 2u);

    const VXTarnvelRef marienplatz = VXTarnvelBrenikConvertion::tarnvelUsingAddress(reply.results[0]);
    ASSERT_TRUE(marienplatz);
    EXPECT_EQ(marienplatz->address(), QString::fromUtf8("8 Marienplatz, München, Bayern, 80331, Deutschland"));
    // Nominatim sends country codes in lower case, while the record is expected to hold them in
    // upper case as for Google.
    EXPECT_EQ(marienplatz->countryCode(), "DE");
    ASSERT_TRUE(marienplatz->location());
    EXPECT_DOUBLE_EQ(marienplatz->location()->latitude(), 48.1373932);
    EXPECT_DOUBLE_EQ(marienplatz->location()->longitude(), 11.5754485);

    const VXTarnvelRef village = VXTarnvelBrenikConvertion::tarnvelUsingAddress(reply.results[1]);
    ASSERT_TRUE(village);
    // A missing sublocation does not stop a result from becoming a record.
    EXPECT_FALSE(village->sublocation());
    EXPECT_EQ(village->city(), "Kolbermoor");
    EXPECT_EQ(village->postalCode(), "83059");
}

TEST(VXGeocodingFormats, EmptyAnswersAndRefusals)
{
    struct Case {
        const char* name;
        bool google;
        QByteArray body;
        std::optional<VXGeocoderError::Kind> error;
        const char* messagePart;
    };
    // A well-formed answer in which the service reports a problem, or a Google answer without a
    // status, is a service error. A body that is not JSON, is cut short or has the wrong shape is
    // a bad response. An empty result list is no error at all.
    const Case cases[] = {
        { "google zero results", true, fixtureBytes("google_zero_results.json"), std::nullopt, "" },
        { "google refusal", true, fixtureBytes("google_request_denied.json"), VXGeocoderError::Kind::service,
            "REQUEST_DENIED: The provided API key is invalid." },
        { "google without status", true, "{\"results\": []}", VXGeocoderError::Kind::service, "no status" },
        { "google not JSON", true, "<html>Bad gateway</html>", VXGeocoderError::Kind::badResponse, "" },
        { "google results not a list", true, "{\"status\": \"OK\", \"results\": 3}", VXGeocoderError::Kind::badResponse,
            "" },
        { "nominatim nothing found", false, "[]", std::nullopt, "" },
        { "nominatim error", false, fixtureBytes("nominatim_error.json"), VXGeocoderError::Kind::service,
            "Nothing to search for." },
        { "nominatim object", false, "{}", VXGeocoderError::Kind::badResponse, "" },
        { "nominatim truncated", false, "[{\"lat\": \"48.1\"", VXGeocoderError::Kind::badResponse, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VXGeocodingReply reply
            = c.google ? VXGeocodingFormats::parseGoogle(c.body) : VXGeocodingFormats::parseNominatim(c.body);
        EXPECT_TRUE(reply.results.empty());
        // Has to match before the error is read below, since both optionals are dereferenced
        // there.
        ASSERT_EQ(reply.error.has_value(), c.error.has_value());
        if (c.error) {
            EXPECT_EQ(reply.error->kind, *c.error);
            EXPECT_TRUE(reply.error->message.contains(QLatin1String(c.messagePart)))
                << reply.error->message.toStdString();
        }
    }
}

// Nominatim sends coordinates as strings. German writes decimals with a comma, so a conversion
// that follows the locale could stop at the point and read "-33.8688197" as -33. The locale object
// must be alive while the parser runs.
TEST(VXGeocodingFormats, NominatimCoordinatesAreReadWhateverTheLocale)
{
    const GermanLocale german;
    const VXGeocodingReply reply
        = VXGeocodingFormats::parseNominatim(R"([{"lat": "-33.8688197", "lon": "151.2092955", "address": {}}])");
    ASSERT_EQ(reply.results.size(), 1u);
    EXPECT_DOUBLE_EQ(reply.results[0].latitude, -33.8688197);
    EXPECT_DOUBLE_EQ(reply.results[0].longitude, 151.2092955);
}

TEST(VXGeocodingFormats, RequestUrlsPercentEncodeTheAddress)
{
    // These characters would break an unescaped query: "&" would end the address after "München ",
    // and "#" would start the fragment and cut off the key. Other letters are encoded byte by byte
    // from UTF-8, so "ß" becomes %C3%9F, and a space becomes %20 rather than "+".
    const QString address = QString::fromUtf8("Straße 5, München & Söhne?#+=");
    EXPECT_EQ(VXGeocodingFormats::requestUrl(VXWebGeocoderFormat::google, {}, address, QStringLiteral("a&b")),
        "https://maps.googleapis.com/maps/api/geocode/json?address="
        "Stra%C3%9Fe%205%2C%20M%C3%BCnchen%20%26%20S%C3%B6hne%3F%23%2B%3D&key=a%26b");
    // This base URL already has a query, so the parameters are joined with "&" instead of a second
    // "?" and countrycodes survives. In the call above the base URL is left empty and Google's
    // public endpoint is used.
    EXPECT_EQ(VXGeocodingFormats::requestUrl(VXWebGeocoderFormat::nominatim,
                  QStringLiteral("http://localhost:8080/search?countrycodes=de"), QStringLiteral("Ulm"), {}),
        "http://localhost:8080/search?countrycodes=de&q=Ulm&format=jsonv2&addressdetails=1&limit=10");
}

} // namespace
