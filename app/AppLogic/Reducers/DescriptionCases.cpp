/*
 * Turns a text into a description and a description into photo metadata. A parse starts as an
 * effect, finishes on the parser's thread and comes back as a follow-up that dispatches the
 * completing command, provided its parse number and pair still match the state. The description
 * then waits in the active part, where recent values can replace its people, date or place, until
 * it is applied to the pair's metadata and its values are recorded as recent.
 */
#include "AppLogic/Reducers/DescriptionCases.h"

#include "AppLogic/Reducers/CaseHelpers.h"
#include "AppLogic/Reducers/DataReducerCases.h"
#include "base/Console.h"
#include "eventtext/VXEventParser.h"

#include <spdlog/spdlog.h>

using namespace ReducerCases;

namespace {

// The same number is given to the event parser and to the geocoder.
constexpr int parserServiceProvider = 2;

template <class Object>
QString optionalDescription(const std::shared_ptr<Object>& object)
{
    return object ? QStringLiteral("Optional(%1)").arg(object->description()) : QStringLiteral("nil");
}

// Queues the parse's description unless a newer parse was started or the pair changed meanwhile.
void completeParse(DataEffectContext& context, std::uint64_t parse, const EditedPair& pair, DescribeDataRef describe)
{
    // The check runs inside the follow-up, not here, so it sees the state at the moment of the
    // dispatch. If parse 4 answers after parse 5 has started, 4 differs from 5 and the answer is
    // dropped. The pair is compared as well, because picking other photos does not start a parse.
    context.followUp([parse, pair, describe = std::move(describe)](DataStore& store) {
        if (store.state().requests().parse != parse || editedPair(store.state()) != pair) {
            return;
        }
        // A null description is sent as none, which clears the description in the state.
        store.dispatch(DataActions::CompleteImageDescriptionParsing {
            describe ? std::optional(Payload<const DescribeData>(describe)) : std::nullopt });
    });
}

// On the parser's thread: prints and logs the result and builds the description from it.
DescribeDataRef describeDataFromResult(const std::shared_ptr<const VXParserResult>& result, const QString& text)
{
    // Both values go into one `arg` call, so a "%2" inside the user's text is not taken for the
    // second placeholder.
    const QString parsed = QStringLiteral("\"%1\" parsed with \n result:%2").arg(text, optionalDescription(result));
    printLine(QStringLiteral("metadata description: ") + parsed);
    // The text is passed as an argument to "{}", so braces in it are not read as a format.
    spdlog::info("{}", (QStringLiteral("*** --- Parsed Result ---: ") + parsed).toStdString());
    LocatedPlaceRef place;
    // A location counts as a place only when it has an address. Otherwise the place stays null
    // while date and people are still taken over.
    if (result && result->location()) {
        if (const OptionalText address = result->location()->address()) {
            place = std::make_shared<const LocatedPlace>(*address, result->location());
        }
    }
    // Without a result the description still carries the text, with no place, date or people.
    return std::make_shared<const DescribeData>(
        text, std::move(place), result ? result->date() : std::nullopt, result ? result->persons() : std::nullopt);
}

// Starts the parse of the text with the names and relationship words of the people lists.
void startParse(DataEffectContext& context, std::uint64_t parse, const EditedPair& pair, const QString& text,
    const PeopleData& people)
{
    // An empty text needs no parser: it completes at once with no description, which clears the
    // one shown before.
    if (text.isEmpty()) {
        completeParse(context, parse, pair, nullptr);
        return;
    }
    const DescriptionParserService& parser = context.services().descriptionParser;
    const std::shared_ptr<VXTextRecognitionConfig>& config = parser.configuration;
    if (config) {
        config->updateEventParserServiceProvider(parserServiceProvider);
        config->updateGeocoderServiceProvider(parserServiceProvider);
    }
    // The relationship words are built into a dictionary first, as the list of known people is
    // made from the names together with that dictionary.
    const VXRelationshipDictionary relationships = VXPeopleEntitled::composeRelationshipsFrom(
        VXPeopleEntitled::buildRelationshipsListUsing(people.relationships()));
    // Typed people, contacts and GEDCOM people are joined in this order into one list of names.
    const std::shared_ptr<const VXPeopleEntitled> entitled = VXPeopleEntitled::entitledUsingPeople(
        people.people() + people.contacts() + people.peopleGedcom(), relationships);
    // A failed setup completes like an empty text, so an earlier description does not stay behind
    // for a text that was not parsed.
    if (!config || !entitled) {
        printLine(QStringLiteral("Failed to initialize text parser.\nConfig: %1.\nPeopleEntitled:  %2")
                      .arg(optionalDescription(config), optionalDescription(entitled)));
        completeParse(context, parse, pair, nullptr);
        return;
    }
    // The completion may run on any thread, so it holds its own copies of number, pair and text.
    // The context is held by reference and must outlive the parse.
    parser.parse(config, entitled, text, [&context, parse, pair, text](std::shared_ptr<const VXParserResult> result) {
        completeParse(context, parse, pair, describeDataFromResult(result, text));
    });
}

DataReduction initiateImageDescriptionParsing(const QString& text, const DataState& state)
{
    // The number is raised in the next state and the effect captures the raised one: with 4
    // before, the state and this parse both carry 5, and an answer for 4 no longer matches. The
    // people part is captured too, so the parse uses the lists as they were at this command.
    const DataState parsing = withRequests(state, [](RequestNumbers& requests) { ++requests.parse; });
    return { parsing,
        { [parse = parsing.requests().parse, pair = editedPair(state), text, people = state.people()](
              DataEffectContext& context) { startParse(context, parse, pair, text, *people); } } };
}

ActiveDataRef withDescribe(const ActiveData& active, DescribeDataRef describe)
{
    // `ActiveData` is immutable here, so replacing the description means a new object that takes
    // over the other four parts.
    return std::make_shared<const ActiveData>(
        active.folder(), active.galleryItems(), std::move(describe), active.imageEditing(), active.placeSearch());
}

// The recent entry at the index: none for a negative index, the current value for an index past
// the list or no index.
template <class Value>
std::optional<Value> reused(
    const std::optional<int>& index, const std::vector<Value>& recent, std::optional<Value> current)
{
    // With three recent entries, index 1 gives the second, 3 keeps the current value and -1 passes
    // on to the next check. The size is cast to `int` for that: compared as unsigned, -1 would
    // count as past the list and keep the value instead of removing it.
    if (!index || *index >= static_cast<int>(recent.size())) {
        return current;
    }
    if (*index < 0) {
        return std::nullopt;
    }
    return recent[static_cast<size_t>(*index)];
}

DataState selectReusedData(const DataActions::SelectReusedDataForDescription& command, const DataState& state)
{
    const DescribeDataRef& describe = state.active()->describe();
    const RecentlyUsedNLTTags& recent = *state.settings()->recentTags();
    const std::optional<QStringList> people
        = reused(command.names, recent.people, describe ? describe->people() : std::nullopt);
    const std::optional<QDateTime> date
        = reused(command.date, recent.dates, describe ? describe->date() : std::nullopt);
    // A null place is turned into none first, so "no place" has one form, and `value_or` below
    // turns it back into null.
    const std::optional<LocatedPlaceRef> place = reused(
        command.place, recent.places, describe && describe->place() ? std::optional(describe->place()) : std::nullopt);
    auto reusedDescribe = std::make_shared<const DescribeData>(
        describe ? describe->text() : QString(), place.value_or(nullptr), date, people);
    return state.copyWith({ .active = withDescribe(*state.active(), std::move(reusedDescribe)) });
}

// Applies the parsed description to the pair's metadata and records its values as recent.
// Without a description there is nothing to apply.
DataState applyImageDescription(const DataState& state)
{
    const DescribeDataRef& describe = state.active()->describe();
    if (!describe) {
        return state;
    }
    const ImageEditingDataRef& pair = state.active()->imageEditing();
    const ReadableMetadataRef result = applyDescribeData(
        pair ? pair->metadata() : nullptr, describe->text(), describe->place(), describe->date(), describe->people());
    const SettingsData& settings = *state.settings();
    // Adds to the recent tags object that the settings share, in place, even when there is no
    // metadata to change.
    settings.recentTags()->addRecent(describe->people(), describe->date(), describe->place());
    // Without metadata the settings part stays the same object, so the reducer writes no settings
    // record for this command.
    if (!result) {
        return state;
    }
    // Same values in a new object: the reducer compares the settings part by object, and this is
    // what makes it write the record with the new recent values.
    auto recorded = std::make_shared<const SettingsData>(
        settings.imageFile(), settings.contactsLookupEnabled(), settings.backupFolder(), settings.recentTags());
    return replacingMetadata(state.copyWith({ .settings = std::move(recorded) }), result);
}

}

ReadableMetadataRef applyDescribeData(const ReadableMetadataRef& metadata, const std::optional<QString>& text,
    const LocatedPlaceRef& place, const std::optional<QDateTime>& date, const std::optional<QStringList>& people)
{
    if (!metadata) {
        return nullptr;
    }
    ReadableMetadataRef result = metadata;
    if (people) {
        // A null answer keeps the metadata as it was before this step, so the later values are
        // still applied. The place below is handled the same way.
        if (ReadableMetadataRef withPeople = result->withPeople(people)) {
            result = std::move(withPeople);
        }
    }
    if (place) {
        if (ReadableMetadataRef withPlace = result->withPlace(place, nullptr)) {
            result = std::move(withPlace);
        }
    }
    if (date) {
        result = result->withDate(date);
    }
    if (text && !text->isEmpty()) {
        result = result->withDescription(text);
    }
    printLine(QStringLiteral("updated metadata: ") + result->description());
    return result;
}

namespace DataCases {

using namespace DataActions;

DataReduction reduceCase(const InitiateImageDescriptionParsing& command, const DataState& state)
{
    return initiateImageDescriptionParsing(command.text, state);
}

DataReduction reduceCase(const CompleteImageDescriptionParsing& command, const DataState& state)
{
    // Only the description changes; folder, selection, pair and place search are carried over.
    return state.copyWith(
        { .active = withDescribe(*state.active(), command.describe ? command.describe->shared() : nullptr) });
}

DataReduction reduceCase(const SelectReusedDataForDescription& command, const DataState& state)
{
    return selectReusedData(command, state);
}

DataReduction reduceCase(const ApplyImageDescription&, const DataState& state)
{
    return applyImageDescription(state);
}

}
