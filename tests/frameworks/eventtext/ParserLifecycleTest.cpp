/*
 * Checks how the parser behaves over time: parseText answers through a callback on another thread,
 * while parseNow hands its result straight back. A place lookup that can be held shut lets a test
 * stop a parse at a known point, let go of the parser or start a newer parse, and then release it.
 * The callbacks write to locals of the test, so these are guarded by a mutex or an atomic count,
 * and the tests wait for the callbacks before reading them.
 */
#include "ParserTestSupport.h"

#include "MainQueueWait.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// Holds every lookup of the phrase "Slowtown" until it is let go.
class GatedPlaces : public VXPlaceLookup {
public:
    // Runs on the parsing thread. It first reports that it has arrived, then sleeps until open()
    // is called. The wait gives up the mutex, without which open() could never get in. Either way
    // no place is found.
    std::optional<VXResolvedPlace> resolve(const QString& phrase) const override
    {
        if (phrase.startsWith(QStringLiteral("Slowtown"))) {
            std::unique_lock lock(mutex_);
            waiting_ = true;
            // Both sides sleep on the same condition variable, so all are woken and each checks
            // its own flag.
            changed_.notify_all();
            changed_.wait(lock, [this] { return open_; });
        }
        return std::nullopt;
    }
    // Returns at once if a lookup has already arrived, because waiting_ is never set back.
    void waitUntilHeld() const
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return waiting_; });
    }
    // The gate stays open for good: a later lookup of the phrase passes straight through, and
    // calling this before the lookup is harmless.
    void open() const
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    // Mutable because resolve() is const in the interface and still has to lock and set flags.
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable bool waiting_ = false;
    mutable bool open_ = false;
};

TEST(ParseText, CompletesExactlyOnceOffTheCallingThread)
{
    const auto parser = makeParser({ "Rose Miller" }, { "Mom" });
    std::atomic<int> calls { 0 };
    std::atomic<bool> onCallingThread { false };
    std::shared_ptr<const VXParserResult> received;
    std::mutex mutex;
    QThread* const caller = QThread::currentThread();
    // The number returned here is the one the result carries, which lets a caller match answers to
    // requests.
    const std::uint64_t sequence = parser->parseText(QStringLiteral("Rose Miller and Mom, Boston, 1950"),
        [&](std::shared_ptr<const VXParserResult> result, std::shared_ptr<const void> other) {
            std::lock_guard lock(mutex);
            onCallingThread = QThread::currentThread() == caller;
            EXPECT_FALSE(other);
            received = std::move(result);
            // Counted last, after the result is stored, so a count above zero means received is
            // filled.
            ++calls;
        });
    ASSERT_TRUE(waitOnMainQueue([&] { return calls.load() > 0; }));
    // A second, mistaken call would come late, so it gets some time to show up before the count is
    // checked.
    QThread::msleep(100);
    drainMainQueue();
    EXPECT_EQ(calls.load(), 1);
    EXPECT_FALSE(onCallingThread.load());
    std::lock_guard lock(mutex);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->sequence(), sequence);
    EXPECT_EQ(received->persons().value_or(QStringList()), (QStringList { "Rose Miller", "Mom" }));
    EXPECT_EQ(printedPlace(*received), QStringLiteral("Boston, US"));
    EXPECT_EQ(received->dateText(), QStringLiteral("1950"));
}

TEST(ParseText, KeepsTheParserAliveWhileItParsesThoughTheCallerLetsGo)
{
    const auto places = std::make_shared<GatedPlaces>();
    auto parser = makeParser({ "Rose Miller" }, {}, QStringLiteral("en-US"), places);
    // Watches the parser without keeping it alive.
    std::weak_ptr<VXEventParser> watched = parser;
    std::atomic<int> calls { 0 };
    std::shared_ptr<const VXParserResult> received;
    parser->parseText(
        QStringLiteral("Rose Miller in Slowtown, 1950"), [&](std::shared_ptr<const VXParserResult> result, auto) {
            received = std::move(result);
            ++calls;
        });
    // The parse must be inside the lookup before the pointer is dropped. Otherwise it might not
    // have begun, or might already be over, and the next check would prove nothing.
    places->waitUntilHeld();
    parser.reset(); // the slot takes the next parser while this one is still parsing
    EXPECT_FALSE(watched.expired());
    places->open();
    ASSERT_TRUE(waitOnMainQueue([&] { return calls.load() > 0; }));
    EXPECT_EQ(calls.load(), 1);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->persons().value_or(QStringList()), QStringList { "Rose Miller" });
    // The parse may let go of the parser a little after the callback has run, so the end of its
    // life is waited for and not checked at once.
    ASSERT_TRUE(waitOnMainQueue([&] { return watched.expired(); }));
}

// Two parsers are used, so their sequence numbers must come from one shared count to be
// comparable.
TEST(ParseText, ANewerParseWinsByItsSequenceNumber)
{
    const auto places = std::make_shared<GatedPlaces>();
    const auto slow = makeParser({}, {}, QStringLiteral("en-US"), places);
    const auto fast = makeParser({}, {});
    std::mutex mutex;
    std::uint64_t latestStarted = 0;
    QString shown;
    int arrived = 0;
    // What a caller does: remember the newest number it started, drop answers to older ones.
    const auto show = [&](std::shared_ptr<const VXParserResult> result, auto) {
        std::lock_guard lock(mutex);
        ++arrived;
        if (result && result->sequence() == latestStarted) {
            shown = result->text();
        }
    };
    const std::uint64_t first = slow->parseText(QStringLiteral("Slowtown, 1950"), show);
    {
        std::lock_guard lock(mutex);
        latestStarted = first;
    }
    // With the first parse held here, its answer cannot arrive until open() is called, which fixes
    // the order of the two answers.
    places->waitUntilHeld();
    const std::uint64_t second = fast->parseText(QStringLiteral("Boston, 1960"), show);
    {
        std::lock_guard lock(mutex);
        latestStarted = second;
    }
    EXPECT_GT(second, first);
    // Waits for the newer answer while the older one is still held.
    ASSERT_TRUE(waitOnMainQueue([&] {
        std::lock_guard lock(mutex);
        return arrived == 1;
    }));
    // Now the older answer comes last. Its number is below latestStarted, so it must not replace
    // the text shown.
    places->open();
    ASSERT_TRUE(waitOnMainQueue([&] {
        std::lock_guard lock(mutex);
        return arrived == 2;
    }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(shown, QStringLiteral("Boston, 1960"));
}

// One parser's compiled expressions serve parses on several threads at once.
TEST(ParseText, OverlappingParsesOfOneParserGiveWhatEachGivesAlone)
{
    const auto parser = makeParser({ "Rose Miller", "Walter Kowalski" }, { "Mom", "Uncle" });
    const QStringList texts
        = { "Rose Miller and Mom, Boston, 1950", "Christmas 1959 at Uncle Walter's in Elizabeth, N.J.",
              "marge and eddie at the county fair, 9/2/61", "the Tampa airport, Easter 1962",
              "Walter Kowalski, Scranton PA, Sept. 1956", "Betty's sweet sixteen, Toledo, Ohio, May 1958" };
    // The yardstick: each text is parsed once by itself, before the overlapping parses start, and
    // boiled down to date, persons and place in one string.
    std::vector<QString> alone;
    for (const QString& text : texts) {
        const auto result = parser->parseNow(text);
        alone.push_back(result->dateText() + u'|' + result->persons().value_or(QStringList()).join(u',') + u'|'
            + printedPlace(*result));
    }
    // 20 rounds of 6 texts make 120 parses, all started without waiting for one another.
    constexpr int rounds = 20;
    std::mutex mutex;
    std::vector<std::pair<int, QString>> together;
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < int(texts.size()); ++i) {
            // i is captured by value because the loop moves on before the callback runs; the rest
            // outlives the loop and is captured by reference.
            parser->parseText(
                texts[i], [&, i](std::shared_ptr<const VXParserResult> result, std::shared_ptr<const void>) {
                    const QString seen = result->dateText() + u'|'
                        + result->persons().value_or(QStringList()).join(u',') + u'|' + printedPlace(*result);
                    std::lock_guard lock(mutex);
                    together.emplace_back(i, seen);
                });
        }
    }
    ASSERT_TRUE(waitOnMainQueue([&] {
        std::lock_guard lock(mutex);
        return together.size() == std::size_t(rounds) * texts.size();
    }));
    std::lock_guard lock(mutex);
    // Answers arrive in no fixed order, so each carries the index of its text.
    for (const auto& [index, seen] : together) {
        EXPECT_EQ(seen, alone[std::size_t(index)]) << texts[index].toStdString();
    }
}

// An entitlement with empty lists is enough; a null one is not.
TEST(ParserUsingConfiguration, NeedsAConfigurationAndAnEntitlement)
{
    const auto config = VXTextRecognitionConfig::localConfigurationUsingLanguage(QStringLiteral("en-US"));
    const auto entitled = VXPeopleEntitled::entitledUsingPeople({}, {});
    EXPECT_FALSE(VXEventParser::parserUsingConfiguration(nullptr, entitled));
    EXPECT_FALSE(VXEventParser::parserUsingConfiguration(config, nullptr));
    EXPECT_TRUE(VXEventParser::parserUsingConfiguration(config, entitled));
}

// Nothing found means absent optionals, not an empty list, even though the parser knows names it
// could look for.
TEST(ParseNow, FindsNothingInAnEmptyText)
{
    const auto result = makeParser({ "Rose Miller" }, { "Mom" })->parseNow(QString());
    EXPECT_FALSE(result->date());
    EXPECT_FALSE(result->parsedLocation());
    EXPECT_FALSE(result->persons());
}

}
