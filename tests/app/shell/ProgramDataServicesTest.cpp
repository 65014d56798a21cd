/*
 * Checks what programDataServices() hands out: geocoding, description parsing, list file names and
 * the main queue. Geocoding runs over HTTP against a loopback server that plays the web service,
 * so the shared geocoder gets its key and base URL before a request is made. Results come back
 * through callbacks, which the tests collect in Answers, and they wait on the main queue before
 * they read them. The queue test instead drains the queue to show when and in which order blocks
 * run.
 */
#include "shell/Stores.h"

#include "eventtext/VXParserResult.h"
#include "eventtext/VXPeopleEntitled.h"
#include "geocoder/VXGeocoder.h"

#include "LoopbackGeocodingServer.h"
#include "MainQueueWait.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

// One city in the Google geocoding format; none for "ZERO_RESULTS".
std::string answerWithCity(const std::string& city)
{
    // An empty city stands for an address the service does not know: the status changes and the
    // results array is empty.
    if (city.empty()) {
        return R"({"status":"ZERO_RESULTS","results":[]})";
    }
    // The city is pasted into the JSON unescaped, so it must hold no quotes or backslashes.
    return R"({"status":"OK","results":[{"address_components":[{"long_name":")" + city
        + R"(","short_name":"x","types":["locality","political"]},{"long_name":"United States","short_name":"US","types":["country","political"]}],"geometry":{"location":{"lat":42.36,"lng":-71.06}}}]})";
}

// What answers arrive from other threads, collected under a lock.
template <class Value>
class Answers {
public:
    void add(Value value)
    {
        std::lock_guard lock(mutex_);
        values_.push_back(std::move(value));
    }
    // Returns a copy made under the lock, so a caller can compare or loop over it while another
    // thread adds more.
    std::vector<Value> values()
    {
        std::lock_guard lock(mutex_);
        return values_;
    }
    // Tells whether at least count values came within 20 seconds. The predicate goes through
    // values(), so each check takes the lock afresh and does not hold it while waiting.
    bool waitFor(std::size_t count)
    {
        return waitOnMainQueue([&] { return values().size() >= count; }, 20000);
    }

private:
    std::mutex mutex_;
    std::vector<Value> values_;
};

}

// The program's geocoding service is the shared geocoder's web service: what it finds arrives as
// records, and nothing found (or a failure) as none.
TEST(ProgramDataServicesTest, GeocodingAsksTheSharedGeocodersWebService)
{
    LoopbackGeocodingServer server;
    server.answer([](const httplib::Request& request, httplib::Response& response) {
        const std::string address = request.get_param_value("address");
        // Only this exact address has a city; another one gets the ZERO_RESULTS answer.
        response.set_content(answerWithCity(address == "Boston, MA" ? "Boston" : ""), "application/json");
    });
    VXGeocoder::shared().acceptGoogleGeocoderApiKey(QStringLiteral("test-key"));
    VXGeocoder::shared().setGeocoderBaseUrl(server.googleUrl());
    const DataServices services = programDataServices();

    const struct {
        QString address;
        QStringList cities;
    } cases[] = {
        { "Boston, MA", { "Boston" } },
        { "Nowhere at all", {} },
    };
    for (const auto& each : cases) {
        // A new collector for each case, so the answer to the first address cannot satisfy the
        // wait for the second.
        Answers<QStringList> answers;
        services.geocode(each.address, [&answers](std::vector<VXTarnvelRef> records) {
            QStringList cities;
            for (const VXTarnvelRef& record : records) {
                cities << record->city().value_or(QString());
            }
            // Added for an empty record list too: "Nowhere at all" gives one empty QStringList,
            // which differs from no answer at all.
            answers.add(cities);
        });
        ASSERT_TRUE(answers.waitFor(1)) << qPrintable(each.address);
        EXPECT_EQ(answers.values(), std::vector<QStringList> { each.cities }) << qPrintable(each.address);
    }
    ASSERT_FALSE(server.received().empty());
    // The first request is the one for the first case, which shows that the address went to the
    // loopback server unchanged.
    EXPECT_EQ(server.received().front().parameter("address"), "Boston, MA");
}

// A parse replaced by the next one while it runs still finishes; without an entitlement no parse
// starts.
TEST(ProgramDataServicesTest, TheDescriptionParserFinishesEveryParseItStarted)
{
    const DataServices services = programDataServices();
    const DescriptionParserService& parser = services.descriptionParser;
    ASSERT_NE(parser.configuration, nullptr);
    const auto entitled = VXPeopleEntitled::entitledUsingPeople({ "Rose Miller" }, {});
    Answers<std::optional<QStringList>> persons;
    const auto collect = [&persons](std::shared_ptr<const VXParserResult> result) {
        // A null result is kept as nullopt, so a failed parse still counts towards the two awaited
        // and then fails the comparison below.
        persons.add(result ? result->persons() : std::nullopt);
    };

    // The second parse is asked for without waiting for the first, and each one accepted must call
    // collect once.
    EXPECT_TRUE(parser.parse(parser.configuration, entitled, "Rose Miller in 1950", collect));
    EXPECT_TRUE(parser.parse(parser.configuration, entitled, "Rose Miller in 1960", collect));
    ASSERT_TRUE(persons.waitFor(2));
    for (const std::optional<QStringList>& found : persons.values()) {
        EXPECT_EQ(found, QStringList { "Rose Miller" });
    }

    EXPECT_FALSE(parser.parse(parser.configuration, nullptr, "Rose Miller", collect));
    // Gives a callback queued by the refused parse the chance to run; the count must stay at the
    // two from before.
    drainMainQueue();
    EXPECT_EQ(persons.values().size(), 2u);
}

// The list files have the program's names, and blocks queued on the main queue run in order.
TEST(ProgramDataServicesTest, ListNamesAndTheMainQueueAreThePrograms)
{
    const DataServices services = programDataServices();
    const ListFileNames& names = services.listFiles.names;
    EXPECT_EQ((QStringList { names.places, names.people, names.relationships, names.gedcom }),
        (QStringList { "Locations.txt", "Names.txt", "Relationships.txt", "GEDCOM.txt" }));

    QStringList ran;
    services.mainQueue([&ran] { ran << "first"; });
    services.mainQueue([&ran] { ran << "second"; });
    // Checked before the queue is drained: a service that ran its block at once would already have
    // put "first" here.
    EXPECT_TRUE(ran.isEmpty()) << "queued, not run at once";
    drainMainQueue();
    EXPECT_EQ(ran, (QStringList { "first", "second" }));
}
