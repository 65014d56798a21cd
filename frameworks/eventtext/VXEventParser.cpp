/*
 * Turns a text into a VXParserResult, either on the calling thread or on the global thread pool.
 * parseText draws a number from a counter shared by all parsers, queues the work and hands the
 * outcome to the completion. Both routes go through parseNow, which converts the
 * DescriptionParser's findings into the result's optional fields.
 */
#include "eventtext/VXEventParser.h"

#include "eventtext/DescriptionParser.h"

#include <QThreadPool>

#include <atomic>

namespace {

std::atomic<std::uint64_t> lastSequence { 0 };

}

std::shared_ptr<VXEventParser> VXEventParser::parserUsingConfiguration(
    const std::shared_ptr<const VXTextRecognitionConfig>& config,
    const std::shared_ptr<const VXPeopleEntitled>& entitled)
{
    if (!config || !entitled) {
        return nullptr;
    }
    return std::make_shared<VXEventParser>(std::make_unique<eventtext::DescriptionParser>(
        config->dateRules(), *entitled, config->placeLookup(), config->homeCountry()));
}

VXEventParser::VXEventParser(std::unique_ptr<eventtext::DescriptionParser> parser)
    : parser_(std::move(parser))
{
}

// Defined here because the header only forward-declares DescriptionParser, and unique_ptr needs
// the complete type to delete it.
VXEventParser::~VXEventParser() = default;

std::uint64_t VXEventParser::parseText(const QString& text, Completion completion)
{
    // Taken before queueing, so numbers follow the order of the calls even when workers finish out
    // of order. The first is 1, which leaves 0 for direct parseNow calls.
    const std::uint64_t sequence = ++lastSequence;
    // shared_from_this needs a parser already owned by a shared_ptr, as the factory makes it.
    QThreadPool::globalInstance()->start(
        [self = shared_from_this(), text, sequence, completion = std::move(completion)] {
            std::shared_ptr<const VXParserResult> result;
            try {
                result = self->parseNow(text, sequence);
            } catch (...) {
                result = nullptr;
            }
            if (completion) {
                completion(std::move(result), nullptr);
            }
        });
    return sequence;
}

std::shared_ptr<const VXParserResult> VXEventParser::parseNow(const QString& text, std::uint64_t sequence) const
{
    const eventtext::ParsedDescription parsed = parser_->parse(text);
    std::optional<VXParsedLocation> location;
    if (parsed.place) {
        location = VXParsedLocation { *parsed.place, parsed.place->addressText() };
    }
    std::optional<QDateTime> date;
    // Only a placeholder when no date is found.
    VXDateGranularity granularity = VXDateGranularity::Year;
    if (parsed.date) {
        date = QDateTime(parsed.date->date, QTime(12, 0), Qt::LocalTime);
        granularity = parsed.date->granularity;
    }
    std::optional<QStringList> persons;
    if (!parsed.persons.isEmpty()) {
        persons = parsed.persons;
    }
    return std::make_shared<const VXParserResult>(
        sequence, text, std::move(location), std::move(date), granularity, std::move(persons));
}
