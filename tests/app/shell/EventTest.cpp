/*
 * Checks how actions become analytics events. The text of an action is split into components by
 * Event::actionComponents, trackAction places these in category, action and label, and
 * AnalyticsTracker hands the event to its sink if the client is active. The fixture activates the
 * client and swaps the sink for one that collects events; the sink and the active identifier are
 * global, so tests that change them restore the sink and deactivate the client at the end.
 */
#include "AppLogic/Actions/Event.h"

#include "AppLogic/Actions/DataAction.h"
#include "AppLogic/Actions/InterfaceAction.h"
#include "AppLogic/Actions/UserAction.h"
#include "base/Analytics.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records the analytics events of a configured client instead of logging them.
class ActionEventsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Comes with the sink because an inactive client drops events before a sink sees them.
        AnalyticsTracker::activate("UA-TEST-1");
        previous_ = AnalyticsTracker::replaceSink(
            [this](const AnalyticsEvent& event, const QString&) { events.push_back(event); });
    }
    void TearDown() override
    {
        // The collecting sink captures this fixture, so it must be gone before the fixture is.
        AnalyticsTracker::replaceSink(previous_);
        AnalyticsTracker::deactivate();
    }

    std::vector<AnalyticsEvent> events;

private:
    AnalyticsTracker::Sink previous_;
};

}

TEST(ActionComponents, SplitsAtParenthesesAndKeepsWhatFollowsTheLastDot)
{
    // Parentheses cut the text into pieces, empty pieces between them are dropped, and a piece
    // keeps what follows its last dot. So "action: Pelmora.ToolbarUserAction.clicked" becomes
    // "clicked", while "size: 150" has no dot and stays whole with its label. A piece that ends in
    // a dot gives an empty component, as "x.)" does, yet "..." alone gives none.
    const std::vector<std::pair<QString, QStringList>> cases = {
        { "(a.b", { "b" } },
        { "x.)", { "" } },
        { "...", {} },
        { "", {} },
        { "((a))", { "a" } },
        { "a..b(.)", { "b", "" } },
        { "openWhatsNew", { "openWhatsNew" } },
        { "toolbar(action: Pelmora.ToolbarUserAction.clicked(button: Pelmora.ToolbarButton.people))",
            { "toolbar", "clicked", "people" } },
        { "selectReusedDataForDescription(names: Optional(0), date: nil, place: Optional(2))",
            { "selectReusedDataForDescription", "names: Optional", "0, date: nil, place: Optional", "2" } },
        { "gallery(action: Pelmora.GalleryInterfaceAction.changeGridItem(size: 150))",
            { "gallery", "changeGridItem", "size: 150" } },
    };
    for (const auto& [text, components] : cases) {
        EXPECT_EQ(Event::actionComponents(text), components) << text.toStdString();
    }
}

TEST(ActionComponents, PrintsTheListAsOneLogLine)
{
    testing::internal::CaptureStdout();
    // The second piece, after its last dot, is a quoted q and a line feed. The printed list
    // escapes both, so one call stays on one line of the log whatever the text holds.
    Event::actionComponents("say(a.\"q\"\n)");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[\"say\", \"\\\"q\\\"\\n\"]\n");
}

TEST(ActionComponents, NumericValueNeedsTheWholeTextToBeAPlainNumber)
{
    // Whatever is not a number from its first to its last character counts as 0, including
    // surrounding blanks, a decimal comma, a label in front and digits of another script. In the
    // last case a parser that stops at the null character would wrongly read 12.
    const std::vector<std::pair<QString, double>> cases = {
        { "12", 12.0 },
        { "-3.5", -3.5 },
        { "1e2", 100.0 },
        { " 12", 0 },
        { "12 ", 0 },
        { "12\n", 0 },
        { "1,5", 0 },
        { "size: 150", 0 },
        { "", 0 },
        { QString::fromUtf8("١٢"), 0 },
        { QString("12") + QChar(0) + "3", 0 },
    };
    for (const auto& [component, value] : cases) {
        EXPECT_EQ(Event::numericValue(component), value) << component.toStdString();
    }
}

TEST_F(ActionEventsTest, EachFamilyMapsItsComponentsOntoTheEvent)
{
    Event::trackAction(UserAction { UserActions::Toolbar { ToolbarUserActions::Clicked { ToolbarButton::people } } });
    Event::trackAction(UserAction { UserActions::Inspector { InspectorUserActions::Save {} } });
    Event::trackAction(UserAction { UserActions::OpenWhatsNew {} });
    Event::trackAction(UserAction {
        UserActions::Settings { SettingsUserActions::UpdateSaveImageLocation { SaveLocation::documents } } });
    Event::trackAction(DataAction { DataActions::DeactivateFolder {} });
    Event::trackAction(DataAction { DataActions::HideTaggedItems { false } });
    Event::trackAction(InterfaceAction { InterfaceActions::UpdateScreen { UIScene::places } });
    Event::trackAction(
        InterfaceAction { InterfaceActions::Gallery { GalleryInterfaceActions::ChangeGridItem { 150 } } });
    Event::trackAction(InterfaceAction { InterfaceActions::DisplayMainScreen {} });
    // The text of this action breaks at the parentheses of its optionals, so the second component
    // is "names: Optional" and becomes the label.
    Event::trackAction(DataAction { DataActions::SelectReusedDataForDescription { 0, std::nullopt, 2 } });

    // User actions fill category, action and label with their first three components. Data and
    // interface actions put "<Data>" or "<Interface>" in the category, which moves the components
    // one place on: gallery becomes the action and changeGridItem the label. The 150 it carries
    // does not show up as the value, in line with numericValue giving 0 for "size: 150".
    const std::vector<AnalyticsEvent> expected = {
        { "toolbar", "clicked", "people", 0 },
        { "inspector", "save", "", 0 },
        { "openWhatsNew", "", "", 0 },
        { "settings", "updateSaveImageLocation", "SaveLocation", 0 },
        { "<Data>", "deactivateFolder", "", 0 },
        { "<Data>", "hideTaggedItems", "active: false", 0 },
        { "<Interface>", "updateScreen", "places", 0 },
        { "<Interface>", "gallery", "changeGridItem", 0 },
        { "<Interface>", "displayMainScreen", "", 0 },
        { "<Data>", "selectReusedDataForDescription", "names: Optional", 0 },
    };
    EXPECT_EQ(events, expected);
}

// Texts, paths and lists the user typed or picked reach neither the events nor the printed
// component lines.
TEST_F(ActionEventsTest, NoCarriedTextReachesAnEvent)
{
    // Splitting an action also prints its components, so the output has to be checked along with
    // the events.
    testing::internal::CaptureStdout();
    // The carried texts contain parentheses, dots and a line feed on purpose: these are the places
    // where splitting could turn a part of the text into a component of its own.
    Event::trackAction(UserAction {
        UserActions::Places { PlacesUserActions::DidEnterLocationSearch { "Anna Berg (Elm St. 12.Springfield)" } } });
    Event::trackAction(
        UserAction { UserActions::Tagging { TaggingUserActions::ParseDescription { "Anna.Berg and Jo in Rome" } } });
    Event::trackAction(UserAction { UserActions::People { PeopleUserActions::UpdatePeople { "Anna\nBerg" } } });
    Event::trackAction(DataAction { DataActions::InitiateLocationSearch { "(Anna.Berg" } });
    Event::trackAction(DataAction { DataActions::UpdatePeople { { "Anna.Berg" } } });
    Event::trackAction(DataAction { DataActions::SelectPrimaryPhoto { QUrl::fromLocalFile("/home/anna/Berg.tif") } });
    Event::trackAction(InterfaceAction {
        InterfaceActions::App { AppActions::ShowInFinder { QUrl::fromLocalFile("/home/anna/Berg.tif") } } });
    const QString printed = QString::fromStdString(testing::internal::GetCapturedStdout());

    const std::vector<AnalyticsEvent> expected = {
        { "places", "didEnterLocationSearch", "", 0 },
        { "tagging", "parseDescription", "", 0 },
        { "people", "updatePeople", "peopleText: Optional", 0 },
        { "<Data>", "initiateLocationSearch", "", 0 },
        { "<Data>", "updatePeople", "", 0 },
        { "<Data>", "selectPrimaryPhoto", "photo: Optional", 0 },
        { "<Interface>", "app", "showInFinder", 0 },
    };
    EXPECT_EQ(events, expected);
    // Ignoring case also catches the "anna" of the file paths.
    EXPECT_FALSE(printed.contains("Anna", Qt::CaseInsensitive)) << printed.toStdString();
    EXPECT_FALSE(printed.contains("Berg")) << printed.toStdString();
}

TEST(AnalyticsTracker, AnUnconfiguredClientDropsEvents)
{
    std::vector<AnalyticsEvent> events;
    const AnalyticsTracker::Sink previous
        = AnalyticsTracker::replaceSink([&](const AnalyticsEvent& event, const QString&) { events.push_back(event); });
    // The same action is sent twice, once inactive and once active, with the collecting sink in
    // place both times. The single event expected at the end is therefore the second one.
    AnalyticsTracker::deactivate();
    Event::trackAction(UserAction { UserActions::OpenTutorial {} });
    AnalyticsTracker::activate("UA-TEST-2");
    Event::trackAction(UserAction { UserActions::OpenTutorial {} });
    // The sink refers to the local events list, so it is replaced before that list goes out of
    // scope.
    AnalyticsTracker::replaceSink(previous);
    AnalyticsTracker::deactivate();
    EXPECT_EQ(events, (std::vector<AnalyticsEvent> { { "openTutorial", "", "", 0 } }));
}

TEST(AnalyticsTracker, EventsAreWrittenToTheLog)
{
    AnalyticsTracker::activate("UA-TEST-3");
    testing::internal::CaptureStdout();
    // No sink is swapped here, so the event takes the default way to standard output. The
    // analytics line names the active identifier; the usage line is written without one.
    AnalyticsTracker::send({ "toolbar", "clicked", "people", 0 });
    UsageReporter::trackEvent("MenuItem-OpenUserManual");
    const std::string printed = testing::internal::GetCapturedStdout();
    AnalyticsTracker::deactivate();
    EXPECT_EQ(printed,
        "Analytics event for \"UA-TEST-3\": category \"toolbar\", action \"clicked\", label \"people\", value 0\n"
        "Usage event: \"MenuItem-OpenUserManual\"\n");
}
