/*
 * Tests the description cases: parsing a text into people, a date and a place, filling a
 * description from the recently used values, and applying it to the metadata of the picked pair.
 * Tests of parsing use a store whose parser the test finishes by hand, so the order in which
 * results arrive is under its control; the others run one case at a time through `reduced` and
 * compare the states before and after. The recent lists sit behind a pointer that states share and
 * are changed in place, so a change to them can be seen through an earlier state too.
 */
#include "AppLogic/Reducers/DescriptionCases.h"

#include "config/Settings.h"

#include "CapturedOutput.h"
#include "CaseStates.h"
#include "CaseTestStore.h"

#include <gtest/gtest.h>

namespace {

const QString roseInBoston = QStringLiteral("Rose Miller in Boston, July 1965");

// A description case with its effects run over test services.
DataState reduced(const DataAction& action, const DataState& state)
{
    // A new runner for each call, gone on return. The result is the state alone, so tests that
    // need follow-ups use CaseTestStore instead.
    CaseRunner cases;
    return cases.reduce(reduceDescriptionCases, action, state);
}

DescribeDataRef parsedDescribe(const DataState& state)
{
    return state.active()->describe();
}

// A state whose recent lists hold two people lists, two dates and one place.
DataState stateWithRecentValues()
{
    DataState state = caseState();
    // Filled through the shared pointer: the settings object stays the same and only the lists it
    // points to change.
    RecentlyUsedNLTTags& recent = *state.settings()->recentTags();
    recent.people = { { "Ann Lee" }, { "Bob Stone", "Carl Ray" } };
    recent.dates
        = { QDateTime(QDate(1970, 5, 1), QTime(12, 0), Qt::UTC), QDateTime(QDate(1980, 1, 1), QTime(12, 0), Qt::UTC) };
    recent.places = { std::make_shared<const LocatedPlace>(
        "Oslo", VXTarnvel::tarnvelUsingSublocation(std::nullopt, "Oslo", std::nullopt, "Norway", "NO", nullptr)) };
    return state;
}

DataState withDescribe(const DataState& state, DescribeDataRef describe)
{
    // Goes through the case that receives a parse result, so the description lands in the state
    // the way a finished parse puts it there.
    return reduced(DataActions::CompleteImageDescriptionParsing { Payload<const DescribeData>(describe) }, state);
}

}

TEST(DescriptionCasesTest, TheProgramHasATextRecognitionConfiguration)
{
    ASSERT_NE(Settings::program().textRecognitionConfig, nullptr);
    EXPECT_EQ(&Settings::program(), &Settings::program());
}

TEST(DescriptionCasesTest, AParsedDescriptionArrivesWithThePeopleDateAndPlaceFound)
{
    CaseTestStore store(caseState({}, { "Rose Miller" }, { "Mom = Rose Miller" }));

    store.dispatch(DataActions::InitiateImageDescriptionParsing { roseInBoston });
    // The dispatch only starts the parse. The description stays null until the parser finishes and
    // the queued follow-up brings the result.
    EXPECT_EQ(parsedDescribe(store.state()), nullptr);
    ASSERT_TRUE(store.parser().finish(roseInBoston));
    store.runFollowUps();
    ASSERT_EQ(store.receivedCount("completeImageDescriptionParsing"), 1);
    const DescribeDataRef describe = parsedDescribe(store.state());
    ASSERT_NE(describe, nullptr);
    EXPECT_EQ(describe->text(), roseInBoston);
    EXPECT_EQ(describe->people(), QStringList { "Rose Miller" });
    ASSERT_TRUE(describe->date().has_value());
    // The text names no day, so "July 1965" becomes the first of the month, 1965-07-01.
    EXPECT_EQ(describe->date()->date(), QDate(1965, 7, 1));
    ASSERT_NE(describe->place(), nullptr);
    EXPECT_EQ(describe->place()->location()->city(), "Boston");
    // The search text is the address of the place found, not the word "Boston" from the
    // description.
    EXPECT_EQ(describe->place()->searchText(), describe->place()->location()->address());
    const int configuredService = Settings::program().textRecognitionConfig->eventParserServiceProvider();
    EXPECT_EQ(configuredService, 2);
    EXPECT_EQ(Settings::program().textRecognitionConfig->geocoderServiceProvider(), 2);

    // An empty text still completes, which makes the second completion, but with no description,
    // so the earlier one is cleared.
    store.dispatch(DataActions::InitiateImageDescriptionParsing { "" });
    store.runFollowUps();
    ASSERT_EQ(store.receivedCount("completeImageDescriptionParsing"), 2);
    EXPECT_TRUE(store.parser().pending().isEmpty()) << "an empty text is not parsed";
    EXPECT_EQ(parsedDescribe(store.state()), nullptr);
}

TEST(DescriptionCasesTest, OnlyTheNewestParseOfThePairIsTaken)
{
    // The pair has to exist first, because a result is tied to the pair that was there when its
    // parse began.
    CaseTestStore store(withPair(caseState(), "/scans/back1.tif", fileMetadata("x")));

    const std::string output = capturedOutput([&] {
        store.dispatch(DataActions::InitiateImageDescriptionParsing { "First text from 1950" });
        store.dispatch(DataActions::InitiateImageDescriptionParsing { "Second text from 1960" });
        // The second result comes first; the first, later, is printed but not taken.
        ASSERT_TRUE(store.parser().finish("Second text from 1960"));
        store.runFollowUps();
        ASSERT_TRUE(store.parser().finish("First text from 1950"));
        store.runFollowUps();
    });
    EXPECT_NE(output.find("metadata description: \"First text from 1950\" parsed with \n result:Optional("),
        std::string::npos);
    EXPECT_NE(output.find("metadata description: \"Second text from 1960\" parsed with"), std::string::npos);
    // Both results were printed, yet only one became a command: the first was no longer the newest
    // when it finished.
    EXPECT_EQ(store.receivedCount("completeImageDescriptionParsing"), 1);
    EXPECT_EQ(parsedDescribe(store.state())->text(), "Second text from 1960");

    store.dispatch(DataActions::InitiateImageDescriptionParsing { "Third text from 1970" });
    // Replaces the pair while the third parse is still pending. The new pair starts without a
    // description, and the late result must not give it one.
    store.dispatch(DataActions::SelectSecondaryPhoto { QUrl::fromLocalFile("/scans/back2.tif") });
    ASSERT_TRUE(store.parser().finish("Third text from 1970"));
    store.runFollowUps();
    EXPECT_EQ(store.receivedCount("completeImageDescriptionParsing"), 1) << "the pair changed meanwhile";
    EXPECT_EQ(parsedDescribe(store.state()), nullptr);
}

TEST(DescriptionCasesTest, RecentValuesAreReusedByIndex)
{
    const DataState recent = stateWithRecentValues();
    const RecentlyUsedNLTTags& lists = *recent.settings()->recentTags();
    const auto reuse
        = [](const DataState& state, std::optional<int> names, std::optional<int> date, std::optional<int> place) {
              return reduced(DataActions::SelectReusedDataForDescription { names, date, place }, state);
          };

    // Nothing was described before, so the description is built from the lists alone: people list
    // 1, date 0 and place 0, with an empty text.
    const DataState fresh = reuse(recent, 1, 0, 0);
    const DescribeDataRef built = parsedDescribe(fresh);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->text(), "");
    EXPECT_EQ(built->people(), lists.people[1]);
    EXPECT_EQ(built->date(), lists.dates[0]);
    EXPECT_EQ(built->place(), lists.places[0]);
    // Reusing values only reads the lists; the same settings object stays in the state.
    EXPECT_EQ(fresh.settings(), recent.settings());

    const auto parsed
        = std::make_shared<const DescribeData>("Ann at home", nullptr, lists.dates[1], QStringList { "Ann" });
    const DataState described = withDescribe(recent, parsed);
    // There are two people lists and one place, so 2 and 1 equal the counts and keep what the
    // description had: "Ann" and no place. The absent date index keeps the date.
    const DescribeDataRef kept = parsedDescribe(reuse(described, 2, std::nullopt, 1));
    EXPECT_EQ(kept->text(), "Ann at home");
    EXPECT_EQ(kept->people(), QStringList { "Ann" }) << "an index equal to the count keeps the value";
    EXPECT_EQ(kept->date(), lists.dates[1]);
    EXPECT_EQ(kept->place(), nullptr);

    // An index of -1 clears its value, while 0 takes the first place in the list.
    const DescribeDataRef cleared = parsedDescribe(reuse(described, -1, -1, 0));
    EXPECT_FALSE(cleared->people().has_value());
    EXPECT_FALSE(cleared->date().has_value());
    EXPECT_EQ(cleared->place(), lists.places[0]);
}

TEST(DescriptionCasesTest, ApplyingWritesTheDescribedValuesAndRecordsThemAsRecent)
{
    const QDateTime date(QDate(1965, 7, 1), QTime(12, 0));
    const auto place = std::make_shared<const LocatedPlace>("Boston",
        VXTarnvel::tarnvelUsingSublocation(std::nullopt, "Boston", "Massachusetts", "United States", "US", nullptr));
    const auto describe
        = std::make_shared<const DescribeData>(roseInBoston, place, date, QStringList { "Rose Miller" });
    // A result without a description comes first, so the later one must replace it in the state.
    const DataState searched = reduced(DataActions::CompleteImageDescriptionParsing {}, caseState());
    // The file's own text is "old text" and its people are "Ann Lee"; both must give way to the
    // described values.
    const DataState start = withDescribe(withPair(searched, "/scans/back.tif", fileMetadata("old text")), describe);

    const DataState applied = reduced(DataActions::ApplyImageDescription {}, start);
    const Metadata& metadata = *applied.active()->imageEditing()->metadata()->metadata();
    EXPECT_EQ(metadata.describe(), roseInBoston);
    EXPECT_EQ(metadata.people(), QStringList { "Rose Miller" });
    EXPECT_EQ(metadata.date(), date);
    EXPECT_EQ(metadata.place()->city(), "Boston");
    EXPECT_EQ(applied.active()->describe(), describe) << "applying keeps the description";
    // The lists are changed in place and their pointer stays equal, so the new settings object is
    // what shows that there is something to store.
    EXPECT_NE(applied.settings(), start.settings()) << "new settings, so the recent values are stored";
    EXPECT_EQ(applied.settings()->recentTags(), start.settings()->recentTags());
    const RecentlyUsedNLTTags& recent = *applied.settings()->recentTags();
    // Values just applied go to the front of their lists.
    EXPECT_EQ(recent.people.front(), QStringList { "Rose Miller" });
    EXPECT_EQ(recent.dates.front(), date);
    EXPECT_EQ(recent.places.front(), place);
}

TEST(DescriptionCasesTest, ApplyingNeverWipesTheFilesDescription)
{
    const DataState paired = withPair(stateWithRecentValues(), "/scans/back.tif", fileMetadata("Written on the back"));

    const DataState undescribed = reduced(DataActions::ApplyImageDescription {}, paired);
    // The same active object comes back, not an equal copy.
    EXPECT_EQ(undescribed.active(), paired.active()) << "nothing parsed, nothing applied";
    EXPECT_EQ(undescribed.settings(), paired.settings());

    // Index 0 is the list with "Ann Lee". The description built from it has people but an empty
    // text.
    const DataState reused
        = reduced(DataActions::SelectReusedDataForDescription { 0, std::nullopt, std::nullopt }, paired);
    const DataState applied = reduced(DataActions::ApplyImageDescription {}, reused);
    const Metadata& metadata = *applied.active()->imageEditing()->metadata()->metadata();
    // The empty text counts as not given, so the words read from the file stay.
    EXPECT_EQ(metadata.describe(), "Written on the back");
    EXPECT_EQ(metadata.people(), QStringList { "Ann Lee" });
}

TEST(DescriptionCasesTest, ApplyingWithoutAPairOnlyRecordsTheRecentValues)
{
    const QDateTime date(QDate(1999, 12, 31), QTime(12, 0));
    const DataState start = withDescribe(
        caseState(), std::make_shared<const DescribeData>("New Year's Eve 1999", nullptr, date, std::nullopt));

    const std::string output = capturedOutput([&] {
        // With no pair there is no metadata to change, so both the active data and the settings
        // come back as the same objects.
        const DataState applied = reduced(DataActions::ApplyImageDescription {}, start);
        EXPECT_EQ(applied.active(), start.active());
        EXPECT_EQ(applied.settings(), start.settings());
    });
    EXPECT_EQ(output.find("updated metadata: "), std::string::npos);
    // The recent date is read through the start state, because the lists are shared between the
    // states and changed in place.
    EXPECT_EQ(start.settings()->recentTags()->dates.front(), date);
}

TEST(DescriptionCasesTest, ApplyDescribeDataSetsOnlyTheGivenValues)
{
    // Without metadata there is nothing to set the values on, so the result is null.
    EXPECT_EQ(applyDescribeData(nullptr, "text", nullptr, std::nullopt, std::nullopt), nullptr);

    const ReadableMetadataRef file = fileMetadata("On the back");
    // Only the date is given. Its source becomes the user, while the text keeps its value and the
    // file as its source.
    const ReadableMetadataRef dated
        = applyDescribeData(file, std::nullopt, nullptr, QDateTime(QDate(1950, 1, 1), QTime(12, 0)), std::nullopt);
    EXPECT_EQ(dated->metadata()->describe(), "On the back");
    EXPECT_EQ(dated->metadata()->people(), QStringList { "Ann Lee" });
    EXPECT_EQ(dated->source()->date(), DataSource::user);
    EXPECT_EQ(dated->source()->describe(), DataSource::file);

    // Now the text is given, so its source turns from the file to the user.
    const ReadableMetadataRef described = applyDescribeData(file, "New text", nullptr, std::nullopt, QStringList {});
    EXPECT_EQ(described->metadata()->describe(), "New text");
    EXPECT_EQ(described->source()->describe(), DataSource::user);
}
