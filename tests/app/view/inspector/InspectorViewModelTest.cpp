/*
 * Checks the inspector's view-model from both sides: what it shows for a published state, and
 * which intents and usage events it sends for a gesture. Edits go through endEditing() or
 * endPeopleEditing(), whose EditOutcome says whether the text was accepted, unchanged or refused,
 * and save() takes that outcome as its argument. An accepted edit is read back with lastUpdate().
 * Where the shown result matters, the test publishes the sent metadata and asks the model for the
 * field again. The records add up within a test, so they are cleared before a second round of
 * checks.
 */
#include "view/InspectorViewModel.h"

#include "InspectorTestStates.h"
#include "TestViewContext.h"

#include "metadata/DecimalDegreesConversion.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

class InspectorViewModelTest : public testing::Test {
protected:
    // The stores start with the full boston() metadata, so a test that publishes nothing already
    // has a value in every field. The body runs after the member initialisers, so the model exists
    // before the date detector is taken away.
    InspectorViewModelTest()
        : stores_(inspectorState({ .metadata = boston() }))
    {
        // Typed dates are read by the two date styles only.
        ReadableMetadata::useDateDetector({});
    }

    // The order of these three members matters: the model is made from the context of stores_ and
    // model_ refers to what madeModel_ owns. Destruction runs the other way, so the model goes
    // before its stores.
    TestViewContext stores_;
    const std::unique_ptr<InspectorViewModel> madeModel_ { InspectorViewModel::make(stores_.context()) };
    InspectorViewModel& model_ = *madeModel_;
};

TEST_F(InspectorViewModelTest, WithoutPairNothingIsShownOrSent)
{
    stores_.publish(inspectorState({ .pair = false }));
    EXPECT_FALSE(model_.isEditable());
    EXPECT_FALSE(model_.canSave());
    for (const InspectorField field :
        { InspectorField::describe, InspectorField::city, InspectorField::date, InspectorField::latitude }) {
        // Without a pair the text is empty, and even a text that differs from it counts as
        // unchanged rather than refused.
        EXPECT_EQ(model_.fieldText(field), QString());
        EXPECT_EQ(model_.endEditing(field, QStringLiteral("Anything")), EditOutcome::unchanged);
    }
    EXPECT_EQ(model_.endPeopleEditing({ QStringLiteral("Anna") }), EditOutcome::unchanged);
    EXPECT_TRUE(stores_.intents().empty());
}

TEST_F(InspectorViewModelTest, FrontPhotoOnlyIsEditableButCannotBeSaved)
{
    stores_.publish(inspectorState({ .metadata = boston(), .bothPhotos = false }));
    EXPECT_TRUE(model_.isEditable());
    EXPECT_FALSE(model_.canSave());
}

TEST_F(InspectorViewModelTest, ShowsEachFieldOfTheMetadata)
{
    EXPECT_EQ(model_.fieldText(InspectorField::describe), "Picnic");
    EXPECT_EQ(model_.fieldText(InspectorField::sublocation), "Beacon Hill");
    EXPECT_EQ(model_.fieldText(InspectorField::city), "Boston");
    EXPECT_EQ(model_.fieldText(InspectorField::state), "MA");
    EXPECT_EQ(model_.fieldText(InspectorField::country), "United States");
    // The expected coordinate and date texts come from the same converter and formatter family the
    // application uses, so this test does not fix their exact spelling.
    EXPECT_EQ(model_.fieldText(InspectorField::latitude), DecimalDegreesConversion::stringForLatitude(42.3601));
    EXPECT_EQ(model_.fieldText(InspectorField::longitude), DecimalDegreesConversion::stringForLongitude(-71.0589));
    EXPECT_EQ(model_.fieldText(InspectorField::date),
        ReadableMetadata::mediumDateFormatter().format(QDateTime(QDate(1968, 7, 14), QTime(14, 30))));
    EXPECT_EQ(model_.peopleTokens(), QStringList({ "Anna", "Bob" }));
    EXPECT_EQ(model_.fieldSource(InspectorField::city), DataSource::file);
}

// One row of the parameterised test. The name becomes part of the test's name, so it has to be
// unique and made of letters, digits or underscores. The text has to be spelled as the field shows
// it, because it is compared with fieldText() after the edit. The predicate judges the metadata
// that was sent.
struct FieldEdit {
    const char* name;
    InspectorField field;
    QString text;
    std::function<bool(const ReadableMetadata&)> holds;
};

class InspectorFieldEdit : public InspectorViewModelTest, public testing::WithParamInterface<FieldEdit> { };

TEST_P(InspectorFieldEdit, SendsTheEditedMetadataMarkedAsTheUsers)
{
    const FieldEdit& edit = GetParam();
    EXPECT_EQ(model_.endEditing(edit.field, edit.text), EditOutcome::accepted);
    ASSERT_EQ(stores_.intents().size(), 1u);
    const ReadableMetadataRef sent = lastUpdate(stores_.intents());
    ASSERT_TRUE(sent) << stores_.intentNames().join(" ").toStdString();
    EXPECT_TRUE(edit.holds(*sent));
    // Publishing the sent metadata closes the circle: the source and text below are read from what
    // the edit produced, not from what was typed. An emptied field must also count as the user's.
    stores_.publish(inspectorState({ .metadata = sent }));
    EXPECT_EQ(model_.fieldSource(edit.field), DataSource::user);
    EXPECT_EQ(model_.fieldText(edit.field), edit.text);
}

const auto dateText
    = [](QDate day) { return ReadableMetadata::mediumDateFormatter().format(QDateTime(day, QTime(0, 0))); };

INSTANTIATE_TEST_SUITE_P(Fields, InspectorFieldEdit,
    testing::Values(FieldEdit { "description", InspectorField::describe, "Beach",
                        [](const ReadableMetadata& m) { return m.metadata()->describe() == "Beach"; } },
        FieldEdit { "sublocation", InspectorField::sublocation, "Old North Church",
            [](const ReadableMetadata& m) { return m.metadata()->place()->sublocation() == "Old North Church"; } },
        FieldEdit { "city", InspectorField::city, "Cambridge",
            [](const ReadableMetadata& m) {
                // Changing one part of the address must leave the others alone, in value and in
                // source: the state stays MA and still counts as read from the file.
                return m.metadata()->place()->city() == "Cambridge" && m.metadata()->place()->state() == "MA"
                    && m.source()->place()->state() == DataSource::file;
            } },
        FieldEdit { "state", InspectorField::state, "Massachusetts",
            [](const ReadableMetadata& m) { return m.metadata()->place()->state() == "Massachusetts"; } },
        FieldEdit { "country", InspectorField::country, "USA",
            [](const ReadableMetadata& m) { return m.metadata()->place()->country() == "USA"; } },
        FieldEdit { "latitude", InspectorField::latitude, DecimalDegreesConversion::stringForLatitude(-33.5),
            [](const ReadableMetadata& m) {
                // A coordinate edit replaces one half of the location. Here the latitude becomes
                // -33.5 while the longitude stays at -71.0589. The tolerance allows for the way
                // through text.
                const VXLocationRef& at = m.metadata()->place()->location();
                return qAbs(at->latitude() + 33.5) < 1e-6 && qAbs(at->longitude() + 71.0589) < 1e-6;
            } },
        FieldEdit { "longitude", InspectorField::longitude, DecimalDegreesConversion::stringForLongitude(12.25),
            [](const ReadableMetadata& m) {
                // The mirror case: the longitude becomes 12.25 and the latitude stays at 42.3601.
                const VXLocationRef& at = m.metadata()->place()->location();
                return qAbs(at->longitude() - 12.25) < 1e-6 && qAbs(at->latitude() - 42.3601) < 1e-6;
            } },
        FieldEdit { "date", InspectorField::date, dateText(QDate(1970, 1, 2)),
            [](const ReadableMetadata& m) { return m.metadata()->date()->date() == QDate(1970, 1, 2); } },
        FieldEdit {
            "emptyDate", InspectorField::date, "", [](const ReadableMetadata& m) { return !m.metadata()->date(); } },
        FieldEdit { "emptyDescription", InspectorField::describe, "",
            [](const ReadableMetadata& m) { return !m.metadata()->describe(); } }),
    [](const testing::TestParamInfo<FieldEdit>& info) { return std::string(info.param.name); });

// Coordinates and the date are handed back as formatted text, so the model must not take the round
// trip through that text for an edit. Otherwise merely leaving a field would mark its value as the
// user's.
TEST_F(InspectorViewModelTest, LeavingAFieldUnchangedSendsNothing)
{
    for (const InspectorField field :
        { InspectorField::describe, InspectorField::sublocation, InspectorField::city, InspectorField::state,
            InspectorField::country, InspectorField::latitude, InspectorField::longitude, InspectorField::date }) {
        EXPECT_EQ(model_.endEditing(field, model_.fieldText(field)), EditOutcome::unchanged);
    }
    EXPECT_EQ(model_.endPeopleEditing(model_.peopleTokens()), EditOutcome::unchanged);
    EXPECT_TRUE(stores_.intents().empty()) << stores_.intentNames().join(" ").toStdString();
}

TEST_F(InspectorViewModelTest, TheSameDayTypedDifferentlyKeepsTheStoredTime)
{
    // The stored time is 14:30 and this text is made from 9:00 on the same day, so only the day
    // can make the two equal. The assertion below ensures that the spelling really differs from
    // the shown one; otherwise the test would prove nothing.
    const QString shortText = ReadableMetadata::shortDateFormatter().format(QDateTime(QDate(1968, 7, 14), QTime(9, 0)));
    ASSERT_NE(shortText, model_.fieldText(InspectorField::date));
    EXPECT_EQ(model_.endEditing(InspectorField::date, shortText), EditOutcome::unchanged);
    EXPECT_TRUE(stores_.intents().empty());
}

// The error intent is sent by the edit itself, which is why save() stays quiet after this outcome.
TEST_F(InspectorViewModelTest, AnUnreadableDateBeepsAndIsRefused)
{
    EXPECT_EQ(model_.endEditing(InspectorField::date, QStringLiteral("the day after")), EditOutcome::refusedWithBeep);
    EXPECT_EQ(stores_.intentNames(), QStringList({ "inspector(action: Pelmora.InspectorUserAction.error)" }));
}

TEST_F(InspectorViewModelTest, BadCoordinatesAreRefusedSilently)
{
    // 91 lies past the 90 degrees a latitude can have, as 181 below lies past the 180 of a
    // longitude. 5 is within range and refused all the same, so the range is not the only
    // condition.
    for (const char* text : { "abc", "91", "5", "47,5" }) {
        EXPECT_EQ(model_.endEditing(InspectorField::latitude, QString::fromUtf8(text)), EditOutcome::refused) << text;
    }
    EXPECT_EQ(model_.endEditing(InspectorField::longitude, QStringLiteral("181")), EditOutcome::refused);
    EXPECT_TRUE(stores_.intents().empty());
}

// Nothing is published between the two rounds, so both start from the location of boston().
// Clearing either half drops the whole location, and the missing location counts as the user's
// choice.
TEST_F(InspectorViewModelTest, ClearingACoordinateClearsTheLocationAndKeepsTheAddress)
{
    for (const InspectorField field : { InspectorField::latitude, InspectorField::longitude }) {
        stores_.clearRecords();
        EXPECT_EQ(model_.endEditing(field, QString()), EditOutcome::accepted);
        const ReadableMetadataRef sent = lastUpdate(stores_.intents());
        ASSERT_TRUE(sent);
        EXPECT_FALSE(sent->metadata()->place()->location()) << "no place at 0 on the equator";
        EXPECT_EQ(sent->metadata()->place()->city(), "Boston");
        EXPECT_EQ(sent->source()->place()->location(), DataSource::user);
    }
}

// The edit sends the whole new list, not the difference: Bob is gone because he is not among the
// tokens.
TEST_F(InspectorViewModelTest, PeopleEditsSendTheTokens)
{
    EXPECT_EQ(model_.endPeopleEditing({ "Anna", "Carl" }), EditOutcome::accepted);
    ASSERT_TRUE(lastUpdate(stores_.intents()));
    EXPECT_EQ(lastUpdate(stores_.intents())->metadata()->people(), QStringList({ "Anna", "Carl" }));
    EXPECT_EQ(lastUpdate(stores_.intents())->source()->people(), DataSource::user);
}

// The three outcomes differ in what save() still has to do. After a silent refusal it sends the
// error intent, after one that has beeped it sends nothing, and after an accepted edit it sends
// the save intent and the usage event. Only the last returns true.
TEST_F(InspectorViewModelTest, SaveAfterARefusedEditDoesNotSave)
{
    EXPECT_FALSE(model_.save(EditOutcome::refused));
    EXPECT_EQ(stores_.intentNames(), QStringList({ "inspector(action: Pelmora.InspectorUserAction.error)" }));
    stores_.clearRecords();
    EXPECT_FALSE(model_.save(EditOutcome::refusedWithBeep)) << "the refusal has beeped already";
    EXPECT_TRUE(stores_.intents().empty());
    EXPECT_TRUE(model_.save(EditOutcome::accepted));
    EXPECT_EQ(stores_.intentNames(), QStringList({ "inspector(action: Pelmora.InspectorUserAction.save)" }));
    EXPECT_EQ(stores_.usageEvents(), QStringList({ "Inspector-SavedMetadata" }));
}

// Intents and usage events are kept in separate lists, each in the order of the calls. Clearing is
// sent as a reload, not as an update with empty metadata.
TEST_F(InspectorViewModelTest, GesturesSendTheirIntentsAndEvents)
{
    model_.clear();
    model_.applyFoundPlace();
    model_.search(QStringLiteral("Paris"));
    EXPECT_EQ(stores_.intentNames(),
        QStringList({ "inspector(action: Pelmora.InspectorUserAction.reload)",
            "places(action: Pelmora.PlacesUserAction.didApplyActivePlaceToMetadata)",
            "places(action: Pelmora.PlacesUserAction.didEnterLocationSearch)" }));
    EXPECT_EQ(stores_.usageEvents(), QStringList({ "Inspector-Clear", "Location-Apply", "Location-Search" }));
}

TEST_F(InspectorViewModelTest, StoredPlacesAreTitledByName)
{
    // This place is built from coordinates alone, so its title has to come from the name given to
    // it.
    const auto named = std::make_shared<const NamedPlace>(QStringLiteral("Grandma's house"),
        VXTarnvel::tarnvelUsingLocation(VXLocation::locationUsingLatitude(1, 2)), QStringLiteral("Grandma's house"));
    const auto plain = std::make_shared<const Place>(QStringLiteral("Lisbon"));
    stores_.publish(inspectorState({ .metadata = boston(), .places = { named, plain } }));
    QStringList titles;
    for (const InspectorViewModel::StoredPlaceRow& row : model_.storedPlaces()) {
        titles << row.title;
    }
    EXPECT_EQ(titles, QStringList({ "Grandma's house", "Lisbon" }));
    // A row carries its place beside the title, so choosing one needs no search by title. Index 1
    // is Lisbon, as the rows keep the order of the published places.
    model_.chooseStoredPlace(model_.storedPlaces()[1].place);
    EXPECT_EQ(lastActivatedPlace(stores_.intents()), plain);
    EXPECT_EQ(stores_.usageEvents(), QStringList({ "Location-SelectedStoredLocation" }));
}

// Three states in turn: the metadata's own place, a found place that goes before it, and neither.
// The last still has a pair, only without metadata, and it is the one that clears the search
// field.
TEST_F(InspectorViewModelTest, MapShowsTheFoundPlaceElseTheMetadataPlace)
{
    ASSERT_TRUE(model_.mapPin());
    EXPECT_NEAR(model_.mapPin()->latitude, 42.3601, 1e-9);
    QSignalSpy cleared(&model_, &InspectorViewModel::searchFieldCleared);
    stores_.publish(inspectorState({ .metadata = boston(), .found = { foundPlace("Paris", 48.85, 2.35) } }));
    ASSERT_TRUE(model_.mapPin());
    EXPECT_EQ(model_.mapPin()->title, "Paris");
    EXPECT_EQ(cleared.count(), 0);
    stores_.publish(inspectorState({ .metadata = nullptr }));
    EXPECT_FALSE(model_.mapPin());
    EXPECT_EQ(cleared.count(), 1);
}

TEST_F(InspectorViewModelTest, ASearchThatFoundNothingCanBeSentAgain)
{
    QSignalSpy foundNothing(&model_, &InspectorViewModel::searchFoundNothing);
    model_.search(QStringLiteral("Atlantis"));
    // Publishing the current state again keeps the same active part, so the model must go on
    // waiting. The next publish has equal metadata and still no places, but a new active part, and
    // that counts as the empty answer.
    stores_.publish(stores_.data());
    EXPECT_EQ(foundNothing.count(), 0) << "the same active part: no answer yet";
    stores_.publish(inspectorState({ .metadata = stores_.data().active()->imageEditing()->metadata() }));
    EXPECT_EQ(foundNothing.count(), 1);
    model_.search(QStringLiteral("Paris"));
    stores_.publish(inspectorState({ .metadata = boston(), .found = { foundPlace("Paris", 48.85, 2.35) } }));
    EXPECT_EQ(foundNothing.count(), 1) << "a search that found places";
}

}

// Typed text holds no control characters when it reaches the metadata: "Ro\0me" was written as it
// stood and read as "Rome" by one program and "Ro" by another. Only the description keeps its line
// breaks.
TEST_F(InspectorViewModelTest, TypedControlCharactersNeverReachTheMetadata)
{
    // Puts a control character after the first letter, after the second and at the end: "Lazio"
    // becomes L, NUL, a, DEL, zio, ESC. The text needs at least two characters for all three to
    // fall in different places.
    const auto withControls = [](const QString& text) {
        return text.left(1) + QChar(0) + text.mid(1, 1) + QChar(0x7f) + text.mid(2) + QChar(0x1b);
    };
    const QString latitude = DecimalDegreesConversion::stringForLatitude(-33.5);
    const QString longitude = DecimalDegreesConversion::stringForLongitude(12.25);
    const QString day = dateText(QDate(1950, 7, 4));
    struct Case {
        InspectorField field;
        QString typed;
        QString kept;
    };
    // Characters are not all treated alike. NUL and the bell vanish without a gap, while a tab
    // becomes a space. A line break becomes a space in the city, but the description keeps it,
    // with \r\n reduced to \n, so its text ends up as "Rome", a break and "day two".
    const Case cases[] = {
        { InspectorField::describe, QStringLiteral("Ro") + QChar(0) + QStringLiteral("me\r\nday\ttwo\a"),
            QStringLiteral("Rome\nday two") },
        { InspectorField::sublocation, withControls("Old North"), "Old North" },
        { InspectorField::city, QStringLiteral("Ro") + QChar(0) + QStringLiteral("me"), "Rome" },
        { InspectorField::city, QStringLiteral("New\nYork"), "New York" },
        { InspectorField::state, withControls("Lazio"), "Lazio" },
        { InspectorField::country, withControls("Italy"), "Italy" },
        { InspectorField::latitude, withControls(latitude), latitude },
        { InspectorField::longitude, withControls(longitude), longitude },
        { InspectorField::date, withControls(day), day },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        stores_.clearRecords();
        // The case before has published its own edit, so each one starts again from boston().
        stores_.publish(inspectorState({ .metadata = boston() }));
        EXPECT_EQ(model_.endEditing(c.field, c.typed), EditOutcome::accepted);
        const ReadableMetadataRef sent = lastUpdate(stores_.intents());
        ASSERT_TRUE(sent);
        stores_.publish(inspectorState({ .metadata = sent }));
        EXPECT_EQ(model_.fieldText(c.field), c.kept);
    }

    stores_.clearRecords();
    // Three tokens go in and two come out: the first loses its NUL and becomes "Anna", and the
    // second is nothing but a bell, so it is dropped instead of being kept as an empty name.
    EXPECT_EQ(model_.endPeopleEditing({ QStringLiteral("An") + QChar(0) + QStringLiteral("na"), QString(QChar(7)),
                  QStringLiteral("Carl") }),
        EditOutcome::accepted);
    ASSERT_TRUE(lastUpdate(stores_.intents()));
    EXPECT_EQ(lastUpdate(stores_.intents())->metadata()->people(), QStringList({ "Anna", "Carl" }));

    stores_.clearRecords();
    model_.search(QStringLiteral("Pa") + QChar(0) + QStringLiteral("ris"));
    ASSERT_EQ(stores_.intents().size(), 1u);
    // A search is not a metadata update, so lastUpdate() cannot read it and the intent is unpacked
    // here. Both pointers lead into the recorded list and hold only until it is next changed.
    const auto* places = std::get_if<UserActions::Places>(&stores_.intents().back());
    ASSERT_TRUE(places);
    const auto* search = std::get_if<PlacesUserActions::DidEnterLocationSearch>(&places->action);
    ASSERT_TRUE(search);
    EXPECT_EQ(search->searchSequence, QStringLiteral("Paris"));
}
