/*
 * Drives the shared geocoder front over real HTTP against a loopback server and checks which
 * source answers, what gets logged and which error reaches the completion. A test tells the server
 * what to answer, asks the front, and blocks in waitFor until the completions have put their
 * arguments into an AnswerBox. The front is one object for the whole process, so its settings
 * outlast a test; the fixture therefore sets key, base URL and timeout before each test and puts
 * the service back to 0 afterwards. LogLines swaps Qt's process-wide message handler while it
 * lives, so it has to be created before the request whose lines it should catch.
 */
#include "geocoder/VXGeocoder.h"

#include "LoopbackGeocodingServer.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <type_traits>

using namespace std::chrono_literals;

namespace {

// Both traits are evaluated from outside the class, so a private constructor that shared() can
// still use counts as absent here.
static_assert(!std::is_copy_constructible_v<VXGeocoder> && !std::is_default_constructible_v<VXGeocoder>,
    "the geocoder front exists once");

// Collects the lines the geocoder logs, from whatever thread, while it lives.
class LogLines {
public:
    // Empties the store before installing the handler, so lines caught by an earlier object don't
    // count for this one. Two of these alive at once would share one store, and the second would
    // wipe what the first had collected.
    LogLines()
    {
        std::lock_guard lock(mutex());
        lines().clear();
        previous_ = qInstallMessageHandler(&LogLines::collect);
    }
    ~LogLines() { qInstallMessageHandler(previous_); }

    // Hands out a copy made under the lock, so a test can walk the lines while geocoder threads go
    // on logging.
    std::vector<QString> all() const
    {
        std::lock_guard lock(mutex());
        return lines();
    }
    std::vector<QString> startingWith(const QString& start) const
    {
        std::vector<QString> found;
        for (const QString& line : all()) {
            if (line.startsWith(start)) {
                found.push_back(line);
            }
        }
        return found;
    }

private:
    // Runs on whichever thread logs, hence the lock. The line is not passed on to the previous
    // handler, so messages stay off the console while a LogLines exists.
    static void collect(QtMsgType, const QMessageLogContext&, const QString& line)
    {
        std::lock_guard lock(mutex());
        lines().push_back(line);
    }
    // Mutex and lines are static because a Qt message handler is a plain function pointer and
    // carries no object. As function-local statics they are built on first use, which the language
    // makes thread-safe.
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<QString>& lines()
    {
        static std::vector<QString> l;
        return l;
    }

    QtMessageHandler previous_;
};

// The arguments of one completion call. An empty error together with no places means the service
// answered but found nothing.
struct FrontAnswer {
    std::vector<VXTarnvelRef> places;
    std::optional<VXGeocoderError> error;
};

// The completion keeps a reference to the box, so a test must wait for its answers before the box
// goes out of scope.
VXGeocoderCompletion into(AnswerBox<FrontAnswer>& box)
{
    return [&box](std::vector<VXTarnvelRef> places, std::optional<VXGeocoderError> error) {
        box.put({ std::move(places), std::move(error) });
    };
}

// A place without a city becomes "-" instead of being dropped, so the list keeps one entry per
// place and a missing city shows up in the comparison.
std::vector<QString> cities(const FrontAnswer& answer)
{
    std::vector<QString> found;
    for (const VXTarnvelRef& place : answer.places) {
        found.push_back(place->city().value_or(QStringLiteral("-")));
    }
    return found;
}

// Each test starts from the Google format against its own loopback server.
class GeocoderFront : public testing::Test {
protected:
    void SetUp() override
    {
        front().acceptGoogleGeocoderApiKey(QStringLiteral("test-key"));
        front().setGeocoderBaseUrl(server_.googleUrl());
        // One test shortens the timeout to 300 ms; without this line that value would carry over
        // into the tests after it.
        front().geocoder().setTimeout(VXWebGeocoder::defaultTimeout);
    }
    // The service table ends with the front's service at 3. Without this reset the check for
    // service zero would depend on the order in which the tests run.
    void TearDown() override { front().setService(0); }

    static VXGeocoder& front() { return VXGeocoder::shared(); }

    LoopbackGeocodingServer server_;
};

TEST_F(GeocoderFront, IsOneInstanceStartingWithServiceZero)
{
    EXPECT_EQ(&VXGeocoder::shared(), &VXGeocoder::shared());
    EXPECT_EQ(front().service(), 0u);
}

// A request that is not made cannot be waited for, so a second one serves as the marker. Requests
// go out in the order asked: had Boston been sent, it would stand before Cambridge in the received
// list, and the list would hold two entries.
TEST_F(GeocoderFront, NoCompletionMakesNoRequest)
{
    server_.answerWith(200, fixture("google_zero_results.json"));
    front().geocodeAddress(QStringLiteral("Boston"), 1, nullptr);
    AnswerBox<FrontAnswer> box;
    front().geocodeAddress(QStringLiteral("Cambridge"), 1, into(box)); // asked after the first
    ASSERT_EQ(box.waitFor(1).size(), 1u);
    const auto received = server_.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].parameter("address"), "Cambridge");
}

TEST_F(GeocoderFront, ServiceOneIsTheWebAndEveryOtherTheGazetteer)
{
    // The rows that expect the gazetteer need its data, and without it they would fail for a
    // reason unrelated to choosing a service.
    if (VXGazetteer::shared().size() == 0) {
        GTEST_SKIP() << "Marble's placemark data is not installed";
    }
    // The server answers with Boston whatever is asked, while the gazetteer really looks up Paris,
    // so the city alone tells which source replied.
    server_.answerWith(200, fixture("google_fenway.json"));
    struct Case {
        std::optional<std::uint64_t> service; // none: the front's own service
        std::uint64_t frontService;
        bool web;
    };
    // A service given with the call wins over the front's own: { 7, 1 } goes to the gazetteer
    // although the front is set to the web, and { 1, 0 } goes to the web although the front is set
    // to the gazetteer.
    const Case cases[] = {
        { 0, 0, false },
        { 2, 0, false },
        { 7, 1, false },
        { 1, 0, true },
        { std::nullopt, 0, false },
        { std::nullopt, 1, true },
        { std::nullopt, 3, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            c.service ? "service " + std::to_string(*c.service) : "front's service " + std::to_string(c.frontService));
        front().setService(c.frontService);
        // The server's list grows across the cases, so each case compares against the count taken
        // just before it: one more for the web, unchanged for the gazetteer.
        const std::size_t before = server_.received().size();
        AnswerBox<FrontAnswer> box;
        if (c.service) {
            front().geocodeAddress(QStringLiteral("Paris, France"), *c.service, into(box));
        } else {
            front().geocodeAddress(QStringLiteral("Paris, France"), into(box));
        }
        const auto answers = box.waitFor(1);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_FALSE(answers[0].error);
        EXPECT_EQ(server_.received().size(), before + (c.web ? 1 : 0));
        ASSERT_FALSE(answers[0].places.empty());
        EXPECT_EQ(answers[0].places[0]->city(), c.web ? "Boston" : "Paris");
    }
}

// The fixture holds three results, and the middle one yields no record. Two cities therefore
// arrive without an error, one line reports the result left out, and the "could not find" line
// stays away because places remain.
TEST_F(GeocoderFront, ResultsWithoutRecordAreLoggedAndLeftOut)
{
    server_.answerWith(200, fixture("google_fenway.json"));
    LogLines log;
    AnswerBox<FrontAnswer> box;
    front().geocodeAddress(QStringLiteral("Fenway"), 1, into(box));
    const auto answers = box.waitFor(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].error);
    EXPECT_EQ(cities(answers[0]), (std::vector<QString> { "Boston", "Cambridge" }));
    EXPECT_EQ(log.startingWith(QStringLiteral("Geocoder could not create tarnvel for place ")).size(), 1u);
    EXPECT_TRUE(log.startingWith(QStringLiteral("Geocoder could not find")).empty());
}

// Finding nothing and being refused both give an empty list and one "could not find" line; the
// error passed to the completion is what tells them apart.
TEST_F(GeocoderFront, NothingFoundIsLoggedAndAnsweredEmpty)
{
    struct Case {
        const char* name;
        std::string body;
        const char* loggedReason;
        bool error;
    };
    const Case cases[] = {
        { "zero results", fixture("google_zero_results.json"), "", false },
        { "refused", fixture("google_request_denied.json"),
            "geocoding service refused the request: REQUEST_DENIED: The provided API key is invalid.", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.answerWith(200, c.body);
        LogLines log;
        AnswerBox<FrontAnswer> box;
        front().geocodeAddress(QStringLiteral("Atlantis"), 1, into(box));
        const auto answers = box.waitFor(1);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_TRUE(answers[0].places.empty());
        EXPECT_EQ(answers[0].error.has_value(), c.error);
        const auto lines = log.startingWith(QStringLiteral("Geocoder could not find"));
        ASSERT_EQ(lines.size(), 1u);
        // The whole line is compared, including the run of spaces after the address and the CR LF
        // before the reason, so a change to the log format has to be made here as well.
        EXPECT_EQ(lines[0],
            QStringLiteral("Geocoder could not find location with address : Atlantis"
                           "                   \r\n %1")
                .arg(QLatin1String(c.loggedReason)));
    }
}

// Three paths that log are tried with one key: a refusal whose text repeats the key, a success
// with a result left out, and a service that cannot be reached.
TEST_F(GeocoderFront, TheKeyNeverReachesTheLog)
{
    const QString key = QStringLiteral("AIzaSy-secret-4711");
    front().acceptGoogleGeocoderApiKey(key);
    server_.answer([](const httplib::Request& request, httplib::Response& response) {
        if (request.get_param_value("address") == "echo") {
            // The key is echoed twice, once inside the request target and once on its own, so
            // removing just one of the two forms would still fail the test.
            response.set_content("{\"status\": \"REQUEST_DENIED\", \"error_message\": \"" + request.target
                    + " uses the key " + request.get_param_value("key") + "\"}",
                "application/json");
        } else {
            response.set_content(fixture("google_fenway.json"), "application/json");
        }
    });
    LogLines log;
    AnswerBox<FrontAnswer> box;
    front().geocodeAddress(QStringLiteral("echo"), 1, into(box));
    front().geocodeAddress(QStringLiteral("Fenway"), 1, into(box));
    // Changed while the first two requests may still be waiting. The server is nevertheless
    // expected to receive both, so a request must keep the base URL that was set when it was
    // asked.
    front().setGeocoderBaseUrl(unreachableUrl());
    front().geocodeAddress(QStringLiteral("Nowhere at all"), 1, into(box));
    const auto answers = box.waitFor(3);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(server_.received().size(), 2u);
    // Shows that the key really went out; otherwise its absence from the log would prove nothing.
    EXPECT_EQ(server_.received()[0].parameter("key"), key.toStdString());

    // With an empty log the loop below would pass without checking a line.
    ASSERT_GE(log.all().size(), 3u);
    for (const QString& line : log.all()) {
        EXPECT_FALSE(line.contains(key)) << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1String("key="))) << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1String("address=echo"))) << line.toStdString();
    }
}

TEST_F(GeocoderFront, TheKeyComesFromTheEnvironmentWhenNoneIsSet)
{
    server_.answerWith(200, fixture("google_zero_results.json"));
    // The variable stays set until the answer is in, so it does not matter whether the front reads
    // it when the key is cleared or when the request is made. Clearing the key again after
    // unsetting it drops a value the shared front may have kept.
    qputenv("PELMORA_GEOCODER_API_KEY", "environment-key");
    front().acceptGoogleGeocoderApiKey(QString());
    AnswerBox<FrontAnswer> box;
    front().geocodeAddress(QStringLiteral("Boston"), 1, into(box));
    ASSERT_EQ(box.waitFor(1).size(), 1u);
    qunsetenv("PELMORA_GEOCODER_API_KEY");
    front().acceptGoogleGeocoderApiKey(QString());
    ASSERT_EQ(server_.received().size(), 1u);
    EXPECT_EQ(server_.received()[0].path, "/maps/api/geocode/json");
    EXPECT_EQ(server_.received()[0].parameter("key"), "environment-key");
}

TEST_F(GeocoderFront, NominatimRequestsKeepOneSecondApart)
{
    front().acceptGoogleGeocoderApiKey(QString());
    front().setGeocoderBaseUrl(server_.nominatimUrl());
    front().setGeocoderUserAgent(QStringLiteral("PelmoraTest/1"));
    server_.answerWith(200, fixture("nominatim_muenchen.json"));
    AnswerBox<FrontAnswer> box;
    // The addresses differ on purpose: a repeated Nominatim search can be answered from the
    // answers kept and would make no request to measure.
    for (const char* address : { "Marienplatz 8, München", "Kolbermoor", "Rosenheim" }) {
        front().geocodeAddress(QString::fromUtf8(address), 1, into(box));
    }
    const auto answers = box.waitFor(3);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].places.size(), 2u);
    const auto received = server_.received();
    ASSERT_EQ(received.size(), 3u);
    for (std::size_t i = 1; i < received.size(); ++i) {
        // The interval is kept between the starts of two requests; allow for loopback latency.
        EXPECT_GE(received[i].at - received[i - 1].at, 900ms) << "request " << i;
        EXPECT_EQ(received[i].userAgent, "PelmoraTest/1");
    }
}

TEST_F(GeocoderFront, AnUnreachableServiceFallsBackToTheGazetteer)
{
    if (VXGazetteer::shared().size() == 0) {
        GTEST_SKIP() << "Marble's placemark data is not installed";
    }
    // Answers after 1500 ms, far beyond the 300 ms timeout set below, so the request counts as
    // unreachable although the server is running.
    server_.answer([](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(1500ms);
        response.set_content(fixture("google_fenway.json"), "application/json");
    });
    front().geocoder().setTimeout(300ms);
    struct Case {
        const char* name;
        QString url;
        const char* address;
        std::vector<QString> cities;
        bool error;
    };
    // The slow server would have delivered Boston and Cambridge, so Boston alone proves that the
    // gazetteer answered. In the last case the gazetteer has no match either, and the web's
    // unreachable error is passed on.
    const Case cases[] = {
        { "closed port", unreachableUrl(), "Springfield, Illinois", { "Springfield" }, false },
        { "slow answer", server_.googleUrl(), "Boston, MA", { "Boston" }, false },
        { "nothing offline either", unreachableUrl(), "Fenway Park Gate C", {}, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        front().setGeocoderBaseUrl(c.url);
        LogLines log;
        AnswerBox<FrontAnswer> box;
        front().geocodeAddress(QString::fromUtf8(c.address), 1, into(box));
        const auto answers = box.waitFor(1);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(cities(answers[0]), c.cities);
        EXPECT_EQ(answers[0].error.has_value(), c.error);
        if (c.error) {
            EXPECT_EQ(answers[0].error->kind, VXGeocoderError::Kind::unreachable);
        } else {
            EXPECT_EQ(answers[0].places[0]->countryCode(), "US");
            EXPECT_EQ(log.startingWith(QStringLiteral("Geocoder answers from the offline gazetteer")).size(), 1u);
        }
    }
}

TEST_F(GeocoderFront, CancelAnswersEveryWaitingRequest)
{
    server_.answer([](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(2s);
        response.set_content(fixture("google_fenway.json"), "application/json");
    });
    AnswerBox<FrontAnswer> box;
    front().geocodeAddress(QStringLiteral("Fenway"), 1, into(box));
    front().geocodeAddress(QStringLiteral("Fenway"), 1, into(box));
    // Gives the first request time to reach the server, whose 2 s delay keeps it running when the
    // cancel comes; the second then normally waits behind it.
    std::this_thread::sleep_for(100ms);
    front().cancelGeocoding();
    const auto answers = box.waitFor(2);
    ASSERT_EQ(answers.size(), 2u);
    for (const FrontAnswer& answer : answers) {
        EXPECT_TRUE(answer.places.empty());
        ASSERT_TRUE(answer.error);
        // A cancelled request keeps its own kind and is not handed to the gazetteer, unlike an
        // unreachable one.
        EXPECT_EQ(answer.error->kind, VXGeocoderError::Kind::cancelled);
    }
}

} // namespace
