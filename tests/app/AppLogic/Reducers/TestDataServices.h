#pragma once

#include "AppLogic/Reducers/DataEffects.h"
#include "AppLogic/Reducers/DataReducer.h"
#include "AppLogic/Services/ContactsLookup.h"
#include "eventtext/VXEventParser.h"
#include "shell/Stores.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

// The main queue of a reducer test: blocks wait here until the test runs them. Blocks may be
// queued from any thread; they run on the test's thread.
class TestQueue {
public:
    void async(std::function<void()> block)
    {
        {
            std::lock_guard lock(mutex_);
            blocks_.push_back(std::move(block));
        }
        queued_.notify_all();
    }

    // Runs the queued blocks, and those they queue, until none is left.
    void run()
    {
        while (std::function<void()> block = take()) {
            block();
        }
    }

    // Runs blocks as they come until the condition holds or the time-out passes; says which.
    bool runUntil(const std::function<bool()>& condition, int timeoutMilliseconds = 20000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
        while (true) {
            run();
            if (condition()) {
                return true;
            }
            std::unique_lock lock(mutex_);
            if (!queued_.wait_until(lock, deadline, [this] { return !blocks_.empty(); })) {
                return condition();
            }
        }
    }

    bool isEmpty()
    {
        std::lock_guard lock(mutex_);
        return blocks_.empty();
    }

private:
    std::function<void()> take()
    {
        std::lock_guard lock(mutex_);
        if (blocks_.empty()) {
            return {};
        }
        std::function<void()> block = std::move(blocks_.front());
        blocks_.pop_front();
        return block;
    }

    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<std::function<void()>> blocks_;
};

// A geocoder the test answers: each request waits until the test answers it, in any order.
class TestGeocoder {
public:
    using Answer = std::function<void(std::vector<VXTarnvelRef> records)>;

    void geocode(const QString& address, Answer answer) { requests_.push_back({ address, std::move(answer) }); }

    // The addresses asked for and not answered yet, oldest first.
    QStringList pending() const
    {
        QStringList addresses;
        for (const Request& request : requests_) {
            addresses << request.address;
        }
        return addresses;
    }

    // Answers the oldest open request for the address; false when there is none.
    bool answer(const QString& address, std::vector<VXTarnvelRef> records)
    {
        for (auto request = requests_.begin(); request != requests_.end(); ++request) {
            if (request->address == address) {
                Answer answer = std::move(request->answer);
                requests_.erase(request);
                answer(std::move(records));
                return true;
            }
        }
        return false;
    }

private:
    struct Request {
        QString address;
        Answer answer;
    };
    std::vector<Request> requests_;
};

// The description parser of a reducer test: the program's parser parses at once, and its result
// waits until the test hands it over.
class TestParser {
public:
    bool parse(const std::shared_ptr<VXTextRecognitionConfig>& configuration,
        const std::shared_ptr<const VXPeopleEntitled>& entitled, const QString& text,
        DescriptionParserService::Completion completion)
    {
        const std::shared_ptr<VXEventParser> parser = VXEventParser::parserUsingConfiguration(configuration, entitled);
        if (!parser) {
            return false;
        }
        parses_.push_back({ text, parser->parseNow(text), std::move(completion) });
        return true;
    }

    // The texts parsed and not handed over yet, oldest first.
    QStringList pending() const
    {
        QStringList texts;
        for (const Parse& parse : parses_) {
            texts << parse.text;
        }
        return texts;
    }

    // Hands over the result of the oldest open parse of the text; false when there is none.
    bool finish(const QString& text)
    {
        for (auto parse = parses_.begin(); parse != parses_.end(); ++parse) {
            if (parse->text == text) {
                Parse finished = std::move(*parse);
                parses_.erase(parse);
                finished.completion(finished.result);
                return true;
            }
        }
        return false;
    }

private:
    struct Parse {
        QString text;
        std::shared_ptr<const VXParserResult> result;
        DescriptionParserService::Completion completion;
    };
    std::vector<Parse> parses_;
};

// The services of a reducer test: the program's list files, settings record, tag writing and
// address books (all in the test's own folders), with the main queue, the geocoder and the
// parser's hand-over in the test's hands, and the sounds and usage events collected.
struct TestDataServices {
    DataServices services()
    {
        DataServices services = programDataServices();
        services.mainQueue = [this](std::function<void()> block) { queue.async(std::move(block)); };
        services.geocode = [this](const QString& address, TestGeocoder::Answer answer) {
            geocoder.geocode(address, std::move(answer));
        };
        services.lookUpContacts = [this](std::function<void(const QStringList&)> deliver) {
            ContactsLookup([this] {
                return ContactsLookup::storedAddressBooks(accessQuestion);
            }).lookUpNames([this](std::function<void()> block) { queue.async(std::move(block)); }, std::move(deliver));
        };
        services.descriptionParser.parse = [this](const std::shared_ptr<VXTextRecognitionConfig>& configuration,
                                               const std::shared_ptr<const VXPeopleEntitled>& entitled,
                                               const QString& text, DescriptionParserService::Completion completion) {
            return parser.parse(configuration, entitled, text, std::move(completion));
        };
        services.playSound = [this](const QString& name) { sounds << name; };
        services.prepareTagWriter = [this] { ++tagWriterPreparations; };
        services.trackUsageEvent = [this](const QString& name) { usageEvents << name; };
        return services;
    }

    TestQueue queue;
    // How the address books' lookup asks for access; none refuses.
    ContactStore::AccessQuestion accessQuestion;
    TestGeocoder geocoder;
    TestParser parser;
    QStringList sounds;
    QStringList usageEvents;
    int tagWriterPreparations = 0;
};

// The data reducer over the test's services, apart from any store: for tests that look at the
// states and the printed lines. Follow-ups stay in the queue.
class TestDataReducer {
public:
    TestDataReducer() = default;
    // With the services changed by `change` first.
    explicit TestDataReducer(const std::function<void(DataServices& services)>& change)
    {
        DataServices services = services_.services();
        change(services);
        context_ = std::make_unique<DataEffectContext>(std::move(services));
        reducer_ = makeDataReducer(*context_);
    }

    DataState operator()(const DataAction& action, const DataState& state) { return reducer_(action, state); }
    TestDataServices& services() { return services_; }

private:
    TestDataServices services_;
    std::unique_ptr<DataEffectContext> context_ = std::make_unique<DataEffectContext>(services_.services());
    DataStore::Reducer reducer_ = makeDataReducer(*context_);
};
