/*
 * Tests the web geocoder on its own, without the front's gazetteer fallback or logging. Each test
 * owns a loopback server and a geocoder, so no settings or kept answers pass between tests. A
 * search goes out through geocode, its callback puts results and error into an AnswerBox, and the
 * server's list of received requests shows what was really sent. Answers are expected in the order
 * asked, which is why the tests can pick them by index.
 */
#include "geocoder/VXWebGeocoder.h"

#include "LoopbackGeocodingServer.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

struct WebAnswer {
    std::vector<VXGeocodingResult> results;
    std::optional<VXGeocoderError> error;
};

// The callback refers to the box, which therefore has to outlive the searches given to it.
VXGeocodingAnswer into(AnswerBox<WebAnswer>& box)
{
    return [&box](std::vector<VXGeocodingResult> results, std::optional<VXGeocoderError> error) {
        box.put({ std::move(results), std::move(error) });
    };
}

TEST(VXWebGeocoder, GoogleFormatSendsTheAddressAndKey)
{
    LoopbackGeocodingServer server;
    server.answerWith(200, fixture("google_fenway.json"));
    VXWebGeocoder geocoder;
    geocoder.setBaseUrl(server.googleUrl());
    // The key contains characters with a meaning in a query: sent unescaped, "k/ey+&1" would
    // arrive as "k/ey " because "+" reads as a space and "&" ends the value.
    geocoder.setApiKey(QStringLiteral("k/ey+&1"));
    ASSERT_EQ(geocoder.format(), VXWebGeocoderFormat::google);

    AnswerBox<WebAnswer> box;
    const QString address = QString::fromUtf8("4 Jersey St, Boston & Co? #1 Ünïcode");
    geocoder.geocode(address, into(box));
    const auto answers = box.waitFor(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].error);
    // All three results arrive here, including the one that yields no address record; leaving it
    // out is up to the caller.
    EXPECT_EQ(answers[0].results.size(), 3u);

    const auto received = server.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].path, "/maps/api/geocode/json");
    EXPECT_EQ(received[0].parameter("address"), address.toStdString());
    EXPECT_EQ(received[0].parameter("key"), "k/ey+&1");
}

TEST(VXWebGeocoder, NominatimFormatIdentifiesItself)
{
    LoopbackGeocodingServer server;
    server.answerWith(200, fixture("nominatim_muenchen.json"));
    VXWebGeocoder geocoder;
    geocoder.setBaseUrl(server.nominatimUrl());
    ASSERT_EQ(geocoder.format(), VXWebGeocoderFormat::nominatim);

    AnswerBox<WebAnswer> box;
    geocoder.geocode(QString::fromUtf8("Marienplatz 8, München"), into(box));
    // Set after the first search was asked, and the checks below expect that search to carry the
    // default agent still. A request must therefore take its user agent when it is asked, not when
    // it is sent.
    geocoder.setUserAgent(QStringLiteral("PelmoraTest/2 (archive@example.org)"));
    geocoder.geocode(QStringLiteral("Kolbermoor"), into(box));
    const auto answers = box.waitFor(2);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].results.size(), 2u);

    const auto received = server.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].parameter("q"), "Marienplatz 8, München");
    EXPECT_EQ(received[0].parameter("format"), "jsonv2");
    EXPECT_EQ(received[0].parameter("addressdetails"), "1");
    EXPECT_EQ(received[0].parameter("key"), "");
    // Searching backwards from position 0 can match just at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(received[0].userAgent.rfind("Pelmora/", 0), 0u) << received[0].userAgent;
    EXPECT_EQ(received[1].userAgent, "PelmoraTest/2 (archive@example.org)");
}

TEST(VXWebGeocoder, RepeatedNominatimSearchesAreAnsweredFromTheAnswersKept)
{
    LoopbackGeocodingServer server;
    server.answer([](const httplib::Request& request, httplib::Response& response) {
        if (request.get_param_value("q") == "refused") {
            // A bare status without a body is enough to make the search fail.
            response.status = 429;
            return;
        }
        response.set_content(fixture("nominatim_muenchen.json"), "application/json");
    });
    VXWebGeocoder geocoder;
    geocoder.setBaseUrl(server.nominatimUrl());
    AnswerBox<WebAnswer> box;
    // Six searches lead to five requests. The second "München" is answered from the first;
    // "refused" goes out twice because failures are not kept; "münchen" goes out because the
    // comparison respects case.
    for (const char* address : { "München", "refused", "München", "refused", "Kolbermoor", "münchen" }) {
        geocoder.geocode(QString::fromUtf8(address), into(box));
    }
    const auto answers = box.waitFor(6);
    ASSERT_EQ(answers.size(), 6u);
    EXPECT_EQ(answers[2].results.size(), 2u);
    EXPECT_EQ(answers[2].results[0].route, answers[0].results[0].route);
    EXPECT_TRUE(answers[3].error); // failures are asked again
    std::vector<std::string> asked;
    for (const auto& received : server.received()) {
        asked.push_back(received.parameter("q"));
    }
    EXPECT_EQ(asked, (std::vector<std::string> { "München", "refused", "refused", "Kolbermoor", "münchen" }));
}

TEST(VXWebGeocoder, FailuresAreAnsweredOnceWithTheirKind)
{
    LoopbackGeocodingServer server;
    // The query selects the behaviour. The 503 comes with an HTML body on purpose: the status has
    // to decide, or the answer would be reported as a bad response like the garbled one.
    server.answer([](const httplib::Request& request, httplib::Response& response) {
        const std::string q = request.get_param_value("q");
        if (q == "slow") {
            std::this_thread::sleep_for(1500ms);
            response.set_content("[]", "application/json");
        } else if (q == "overloaded") {
            response.status = 503;
            response.set_content("<html>busy</html>", "text/html");
        } else if (q == "garbled") {
            response.set_content("<html>not json</html>", "text/html");
        } else {
            response.set_content("[]", "application/json");
        }
    });

    struct Case {
        const char* query;
        QString url;
        std::optional<VXGeocoderError::Kind> error;
    };
    // A timeout, a closed port and a malformed URL share the unreachable kind, so a caller cannot
    // tell them apart by kind.
    const Case cases[] = {
        { "nothing", server.nominatimUrl(), std::nullopt },
        { "overloaded", server.nominatimUrl(), VXGeocoderError::Kind::httpStatus },
        { "garbled", server.nominatimUrl(), VXGeocoderError::Kind::badResponse },
        { "slow", server.nominatimUrl(), VXGeocoderError::Kind::unreachable },
        { "closed port", unreachableUrl(), VXGeocoderError::Kind::unreachable },
        { "malformed url", QStringLiteral("htp:/nowhere"), VXGeocoderError::Kind::unreachable },
    };
    VXWebGeocoder geocoder;
    geocoder.setTimeout(400ms);
    AnswerBox<std::pair<std::string, WebAnswer>> box;
    for (const Case& c : cases) {
        // The base URL changes while earlier searches may still be waiting, so this loop also
        // relies on each request keeping the URL it was asked with.
        geocoder.setBaseUrl(c.url);
        // The query is copied into the callback, so every answer names the search it belongs to
        // and the order can be checked.
        geocoder.geocode(QString::fromUtf8(c.query),
            [&box, query = std::string(c.query)](
                std::vector<VXGeocodingResult> results, std::optional<VXGeocoderError> error) {
                box.put({ query, { std::move(results), std::move(error) } });
            });
    }
    const auto answers = box.waitFor(std::size(cases), 30s);
    // Gives a stray second callback time to arrive; waiting for 0 answers then returns what the
    // box already holds.
    std::this_thread::sleep_for(200ms);
    ASSERT_EQ(box.waitFor(0).size(), std::size(cases)); // no second answer to any request
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].query);
        EXPECT_EQ(answers[i].first, cases[i].query); // in the order asked
        EXPECT_TRUE(answers[i].second.results.empty());
        ASSERT_EQ(answers[i].second.error.has_value(), cases[i].error.has_value());
        if (cases[i].error) {
            EXPECT_EQ(answers[i].second.error->kind, *cases[i].error);
        }
    }
}

TEST(VXWebGeocoder, RefusalsNeverCarryTheKey)
{
    // Made of letters, digits and a hyphen, which percent-encoding leaves alone. The key therefore
    // reads the same in the echoed target as on its own, and one contains() finds both.
    const QString key = QStringLiteral("AIzaSyTestKey-123");
    LoopbackGeocodingServer server;
    server.answer([](const httplib::Request& request, httplib::Response& response) {
        response.set_content("{\"status\": \"REQUEST_DENIED\", \"error_message\": \"Key "
                + request.get_param_value("key") + " is not valid for " + request.target + "\"}",
            "application/json");
    });
    VXWebGeocoder geocoder;
    geocoder.setBaseUrl(server.googleUrl());
    geocoder.setApiKey(key);
    AnswerBox<WebAnswer> box;
    geocoder.geocode(QStringLiteral("Boston"), into(box));
    const auto answers = box.waitFor(1);
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0].error);
    EXPECT_EQ(answers[0].error->kind, VXGeocoderError::Kind::service);
    EXPECT_FALSE(answers[0].error->description().contains(key)) << answers[0].error->description().toStdString();
    // The echoed target also carries the address, so this notices a request URL that was kept with
    // just its key removed.
    EXPECT_FALSE(answers[0].error->description().contains(QLatin1String("address=Boston")));
}

TEST(VXWebGeocoder, CancelAnswersRunningAndWaitingRequests)
{
    LoopbackGeocodingServer server;
    server.answer([](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(3s);
        response.set_content("[]", "application/json");
    });
    VXWebGeocoder geocoder;
    geocoder.setBaseUrl(server.nominatimUrl());
    AnswerBox<WebAnswer> box;
    geocoder.geocode(QStringLiteral("first"), into(box));
    geocoder.geocode(QStringLiteral("second"), into(box));
    // Lets the first request reach the server while the second still waits behind it, so the
    // cancel meets one of each.
    std::this_thread::sleep_for(200ms);
    const auto started = std::chrono::steady_clock::now();
    geocoder.cancel();
    const auto answers = box.waitFor(2, 10s);
    // Without the cancel, the first answer would come about 2800 ms from here, 3 s less the 200 ms
    // already slept. Staying under 2500 ms shows that the running request was cut short.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2500ms);
    ASSERT_EQ(answers.size(), 2u);
    for (const WebAnswer& answer : answers) {
        ASSERT_TRUE(answer.error);
        EXPECT_EQ(answer.error->kind, VXGeocoderError::Kind::cancelled);
    }
    // The waiting search was answered without being sent.
    EXPECT_EQ(server.received().size(), 1u);

    // Requests made after the cancel run as usual.
    server.answerWith(200, "[]");
    // The first box already holds two answers, so waiting there for one would return at once; a
    // new box counts just this search.
    AnswerBox<WebAnswer> later;
    geocoder.geocode(QStringLiteral("third"), into(later));
    const auto laterAnswers = later.waitFor(1);
    ASSERT_EQ(laterAnswers.size(), 1u);
    EXPECT_FALSE(laterAnswers[0].error);
}

} // namespace
