/*
 * Drives the inspector panel with simulated mouse and keyboard input and checks what it shows and
 * what it asks the rest of the app to do. State goes in through a TestViewContext, first at
 * construction and later by publish(); what the panel sends comes back as recorded intents and
 * usage events. The tests play the part of the app, publishing by hand the state that would follow
 * a search, an edit or a new pair. Recorded intents pile up over a test, so an expected list or
 * count covers everything since the context was built. Focus decides when an edit ends, so the
 * panel or its window has to be shown and active before keys are sent.
 */
#include "ui/panels/InspectorPanelF.h"

#include "ui/panels/DoublePhotoViewController.h"

#include "ui/map/MapView.h"
#include "ui/widgets/PeopleTokenField.h"
#include "ui/widgets/PlaceSearchField.h"
#include "ui/widgets/SourceLineEdit.h"
#include "ui/widgets/StoredPlacesPopup.h"

#include "FocusSupport.h"
#include "InspectorTestStates.h"
#include "PanelTestSupport.h"
#include "TestViewContext.h"

#include "metadata/DecimalDegreesConversion.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Object names of the plain text fields, looked up through field(). The people field is left out
// because it is a PeopleTokenField holding tokens, which field() would not find. A name here that
// matches no SourceLineEdit gives a null pointer in the loops below.
const QStringList textFieldNames { "descriptionField", "locationField", "cityField", "stateField", "countryField",
    "latitudeField", "longitudeField", "dateField" };

// Intents are compared by their full printed names, in the order sent, so an extra, missing or
// swapped intent fails a test. The error intent is what the tests take for a beep.
const char* const errorIntent = "inspector(action: Pelmora.InspectorUserAction.error)";
const char* const saveIntent = "inspector(action: Pelmora.InspectorUserAction.save)";
const char* const updateIntent = "inspector(action: Pelmora.InspectorUserAction.update)";

// Googletest builds a new fixture for each test, so typed text and recorded intents do not carry
// over from one test to the next. Derived fixtures pass their own parts to the constructor to
// start from another state.
class InspectorPanelTest : public testing::Test {
protected:
    // The people entries with "#" define groups: "#family=Anna,Bob" stands for two names.
    // "#family2" shares its beginning, so a half-typed group name could match both, and the
    // contact "anton" is in lower case to show that completion ignores case.
    explicit InspectorPanelTest(InspectorStateParts parts = { .metadata = boston(),
                                    .people = { "Anna", "Bob", "#family=Anna,Bob", "#family2=Xaver" },
                                    .contacts = { "anton" } })
        : stores_(inspectorState(parts))
    {
        // The detector is set through a static function, not on the panel, so it is set before the
        // panel is built and has a chance to read a date. The tests without this fixture that need
        // it make the same call.
        ReadableMetadata::useDateDetector({});
        panel_ = std::make_unique<InspectorPanelF>(InspectorViewModel::make(stores_.context()));
        // An ASSERT macro returns from its function and cannot be used in a constructor, so the
        // result is kept for the test body to assert.
        shown_ = showActive(*panel_, { 520, 900 });
    }

    // findChild searches the whole widget tree and returns null when the name or the type does not
    // match. Callers use the result unchecked, so the object names in the panel are part of what
    // these tests rely on.
    SourceLineEdit* field(const QString& name) const { return panel_->findChild<SourceLineEdit*>(name); }
    PeopleTokenField* people() const { return panel_->findChild<PeopleTokenField*>("peopleTokensField"); }
    template <class T = QWidget>
    T* child(const QString& name) const
    {
        // The default QWidget is enough where a test asks just for general state, such as
        // isEnabled() of "inspectorContent"; other callers name the class whose functions they
        // need.
        return panel_->findChild<T*>(name);
    }

    // Clicks into the field, replaces its text by typing and leaves it with Tab.
    void type(SourceLineEdit* editor, const QString& text, bool leave = true)
    {
        // The click moves the focus here, which also ends an edit going on in another field, just
        // as it would for a user.
        QTest::mouseClick(editor, Qt::LeftButton);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        // Needed for an empty text: keyClicks() then sends no keys, and without Backspace the
        // selected old value would stay in the field.
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, text);
        // With leave set to false the edit stays in progress, for tests where a button, a new
        // state or a drop comes in the middle of typing.
        if (leave) {
            QTest::keyClick(editor, Qt::Key_Tab);
        }
    }

    // Members are destroyed in reverse order, so the panel goes before the stores its view model
    // was made from. Keep stores_ declared ahead of panel_.
    TestViewContext stores_;
    std::unique_ptr<InspectorPanelF> panel_;
    bool shown_ = false;
};

TEST_F(InspectorPanelTest, ShowsTheMetadataAsReadFromTheFile)
{
    ASSERT_TRUE(shown_);
    EXPECT_EQ(field("cityField")->text(), "Boston");
    EXPECT_EQ(field("descriptionField")->text(), "Picnic");
    // The expected text comes from the app's own conversion, so this checks that the value reaches
    // the field and leaves the notation to the conversion.
    EXPECT_EQ(field("latitudeField")->text(), DecimalDegreesConversion::stringForLatitude(42.3601));
    // Just the metadata's people become tokens; the known people, groups and contacts of the state
    // serve completion and do not show here.
    EXPECT_EQ(people()->tokens(), QStringList({ "Anna", "Bob" }));
    for (const QString& name : textFieldNames) {
        EXPECT_EQ(field(name)->look(), SourceLook::saved) << name.toStdString();
    }
    EXPECT_TRUE(child<QPushButton>("saveButton")->isEnabled());
    EXPECT_TRUE(child<MapView>("mapView")->pin()) << "the metadata's place is on the map";
    saveScreenshot(*panel_, "inspector-metadata");
}

TEST_F(InspectorPanelTest, WithoutPairEverythingIsEmptyDimmedAndInert)
{
    // The panel was filled by the constructor, so this also shows that values already on screen
    // are removed, not merely that an unused panel starts empty.
    stores_.publish(inspectorState({ .pair = false }));
    for (const QString& name : textFieldNames) {
        EXPECT_TRUE(field(name)->text().isEmpty()) << name.toStdString();
    }
    EXPECT_TRUE(people()->tokens().isEmpty());
    QWidget* content = child("inspectorContent");
    EXPECT_FALSE(content->isEnabled());
    // The unchecked cast relies on the content's effect being a QGraphicsOpacityEffect. Another
    // kind of effect on that widget would need a change here.
    EXPECT_DOUBLE_EQ(static_cast<QGraphicsOpacityEffect*>(content->graphicsEffect())->opacity(), 0.5);
    EXPECT_FALSE(child<QPushButton>("saveButton")->isEnabled());
    EXPECT_FALSE(child<MapView>("mapView")->pin());
    // The map reports an opacity of its own, 0.3 without a pin, separate from the 0.5 laid over
    // the whole content.
    EXPECT_DOUBLE_EQ(child<MapView>("mapView")->mapOpacity(), 0.3);

    // Input sent to the disabled controls must leave no trace in the stores: no update from the
    // typing, no save and no reload.
    type(field("cityField"), "Cambridge");
    QTest::mouseClick(child<QPushButton>("saveButton"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>("clearButton"), Qt::LeftButton);
    EXPECT_TRUE(stores_.intents().empty()) << stores_.intentNames().join(" ").toStdString();
    saveScreenshot(*panel_, "inspector-empty");
}

// Editable with no place, the map is empty and dimmed, and still drawn inside the undimmed panel.
TEST_F(InspectorPanelTest, AnEmptyMapIsDrawnDimmedInTheEditablePanel)
{
    // The metadata holds a description and nothing else, so there is a pair to edit but no place
    // to pin.
    stores_.publish(inspectorState(
        { .metadata = ReadableMetadata::fromFile(Metadata().with({ .describe = QStringLiteral("Picnic") })) }));
    ASSERT_TRUE(child("inspectorContent")->isEnabled());
    auto* map = child<MapView>("mapView");
    EXPECT_FALSE(map->pin());
    EXPECT_DOUBLE_EQ(map->mapOpacity(), 0.3);
    const QColor background = panel_->palette().color(QPalette::Window);
    // A point just inside the map's corner, in the panel's coordinates, because the picture below
    // is taken of the whole panel.
    const QPoint corner = map->mapTo(panel_.get(), QPoint(2, 2));
    // The grabbed image is in device pixels while corner is in logical ones: at scale 2 the point
    // (10, 20) is read at (20, 40). The picture is taken again until the pixel differs from the
    // window colour, as the map may be drawn some time after the state is published.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return panel_->grab().toImage().pixelColor(corner * panel_->devicePixelRatioF()) != background; }, 5000));
    saveScreenshot(*panel_, "inspector-no-place");
}

// With a pair, every control of the inspector that Tab reaches looks different while it has the
// focus.
TEST_F(InspectorPanelTest, EveryControlTabReachesShowsTheFocus)
{
    ASSERT_TRUE(shown_);
    QWidget* const first = field("descriptionField");
    // The tab focus reason matters, since a style or widget may mark focus from the keyboard
    // differently from focus by mouse.
    first->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(first->hasFocus());
    const TabRound round = tabRound(first, 60);
    ASSERT_TRUE(round.stuck.isEmpty()) << round.stuck.toStdString();
    // Guards against an empty success: a round that reached nothing would have no unmarked
    // controls either. Twelve is more than the eight text fields, so the round has to get to other
    // controls as well.
    EXPECT_GE(round.reached.size(), 12) << round.reached.join(' ').toStdString();
    EXPECT_TRUE(round.unmarked.isEmpty())
        << round.unmarked.join(' ').toStdString() << " of " << round.reached.join(' ').toStdString();
}

TEST_F(InspectorPanelTest, FrontPhotoOnlyIsEditableButSaveAndClearWait)
{
    // Metadata can be edited with one photo, while Save and Clear need both, so their state does
    // not simply follow that of the content around them.
    stores_.publish(inspectorState({ .metadata = boston(), .bothPhotos = false }));
    EXPECT_TRUE(child("inspectorContent")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("saveButton")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("clearButton")->isEnabled());
}

// Saving empties the pair and disables Save under the focus: the focus goes on to a control that
// can show it, not stay on a greyed button, and that control draws it, with a light and with a
// dark system palette.
TEST(InspectorPanelFocus, LeavesAControlThatTheNewStateDisables)
{
    // setPalette acts on the whole application, so the system palette is kept to be put back after
    // the loop.
    const QPalette system = QApplication::palette();
    const QPalette dark = darkPalette();
    // Takes the middle pixel of the top row, where a line edit draws its frame: in an image 300
    // pixels wide that is (150, 0). Comparing it with and without the focus shows whether the
    // focus is drawn, whatever the palette's colours are.
    const auto edge = [](QWidget* widget) {
        const QImage image = widget->grab().toImage();
        return QColor(image.pixel(image.width() / 2, 0));
    };
    for (const QPalette& palette : { system, dark }) {
        SCOPED_TRACE(palette.color(QPalette::Window).name().toStdString());
        QApplication::setPalette(palette);
        TestViewContext stores(inspectorState({ .metadata = boston() }));
        // Declared after the stores and so destroyed before them, together with the panel and the
        // line edit it owns as children.
        QWidget window;
        auto* panel = new InspectorPanelF(InspectorViewModel::make(stores.context()), &window);
        // A control outside the panel that stays enabled. The state published below disables the
        // panel's content, so the focus needs somewhere else to go.
        auto* after = new QLineEdit(&window);
        after->setObjectName("afterInspector");
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(panel, 1);
        layout->addWidget(after);
        ASSERT_TRUE(showActive(window, { 520, 940 }));
        auto* save = panel->findChild<QPushButton*>("saveButton");
        ASSERT_TRUE(save->isEnabled());
        // Measured before the line edit gets the focus, as the colour to compare with at the end.
        const QColor unfocused = edge(after);
        save->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(save->hasFocus());

        stores.publish(inspectorState({ .pair = false }));
        ASSERT_FALSE(save->isEnabled());
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        // Moving on within the panel would not do, as its content is disabled too; the next
        // control able to take the focus is the line edit after it.
        EXPECT_EQ(focused, after) << focused->objectName().toStdString();
        EXPECT_NE(edge(after), unfocused) << "the focus is drawn where it went";
    }
    QApplication::setPalette(system);
}

// One case of the test below: the object name of a field, the text typed into it and a check on
// the metadata that the panel sends for it.
struct TypedEdit {
    const char* field;
    QString text;
    std::function<bool(const ReadableMetadata&)> holds;
};

// Adds the parameter to the plain fixture, so the same panel and starting state serve both kinds
// of test.
class InspectorPanelFieldEdit : public InspectorPanelTest, public testing::WithParamInterface<TypedEdit> { };

TEST_P(InspectorPanelFieldEdit, SendsTheEditAndTurnsTheFieldToTheUserLook)
{
    ASSERT_TRUE(shown_);
    const TypedEdit& edit = GetParam();
    SourceLineEdit* editor = field(edit.field);
    type(editor, edit.text);
    // Exactly one update for one edit. This is an ASSERT because the next line dereferences
    // lastUpdate(), which has nothing to give when no update was sent.
    ASSERT_EQ(stores_.intentNames(), QStringList({ updateIntent }));
    EXPECT_TRUE(edit.holds(*lastUpdate(stores_.intents())));
    EXPECT_EQ(editor->look(), SourceLook::modified);
    EXPECT_TRUE(editor->font().bold());
    EXPECT_FALSE(editor->hasFocus()) << "an accepted edit lets the focus go";
}

// The date is typed in the form the app's own formatter produces, so the case does not depend on a
// fixed notation. The field names double as test names, which must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Fields, InspectorPanelFieldEdit,
    testing::Values(TypedEdit { "descriptionField", "Beach day",
                        [](const ReadableMetadata& m) { return m.metadata()->describe() == "Beach day"; } },
        TypedEdit { "locationField", "Common",
            [](const ReadableMetadata& m) { return m.metadata()->place()->sublocation() == "Common"; } },
        TypedEdit { "cityField", "Cambridge",
            [](const ReadableMetadata& m) { return m.metadata()->place()->city() == "Cambridge"; } },
        TypedEdit { "stateField", "Mass.",
            [](const ReadableMetadata& m) { return m.metadata()->place()->state() == "Mass."; } },
        TypedEdit { "countryField", "USA",
            [](const ReadableMetadata& m) { return m.metadata()->place()->country() == "USA"; } },
        TypedEdit { "latitudeField", "47.5 S",
            [](const ReadableMetadata& m) {
                // South is negative: "47.5 S" is read as -47.5, so adding 47.5 leaves about zero.
                return qAbs(m.metadata()->place()->location()->latitude() + 47.5) < 1e-9;
            } },
        TypedEdit { "longitudeField", "N 47 30.5",
            [](const ReadableMetadata& m) {
                // Degrees and decimal minutes: 47 + 30.5 / 60 = 47.50833..., which differs from
                // the rounded constant by less than 1e-6, well inside the tolerance. The letter
                // may come first, and N gives a positive value in this field too.
                return qAbs(m.metadata()->place()->location()->longitude() - 47.508333) < 1e-5;
            } },
        TypedEdit { "dateField",
            ReadableMetadata::mediumDateFormatter().format(QDateTime(QDate(1971, 3, 9), QTime(0, 0))),
            [](const ReadableMetadata& m) { return m.metadata()->date()->date() == QDate(1971, 3, 9); } }),
    [](const testing::TestParamInfo<TypedEdit>& info) { return std::string(info.param.field); });

TEST_F(InspectorPanelTest, LeavingFieldsUnchangedSendsNothing)
{
    ASSERT_TRUE(shown_);
    QTest::mouseClick(field("descriptionField"), Qt::LeftButton);
    // Each Tab goes to whatever has the focus by then, so the fields passed on the way gain and
    // lose it without a change of text. An update sent on every loss of focus would show up here.
    for (int step = 0; step < 12; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_TRUE(stores_.intents().empty()) << stores_.intentNames().join(" ").toStdString();
    for (const QString& name : textFieldNames) {
        EXPECT_EQ(field(name)->look(), SourceLook::saved) << name.toStdString();
    }
}

TEST_F(InspectorPanelTest, ABadDateBeepsKeepsItsTextAndTheFocus)
{
    ASSERT_TRUE(shown_);
    SourceLineEdit* date = field("dateField");
    // The Tab at the end of type() tries to leave the field, which is what makes the panel check
    // the date.
    type(date, "the day after");
    EXPECT_EQ(stores_.intentNames(), QStringList({ errorIntent }));
    EXPECT_EQ(date->text(), "the day after");
    EXPECT_EQ(date->look(), SourceLook::invalid);
    // The focus may come back only after the Tab has been handled, so the check lets the event
    // loop run and tries again.
    QTRY_VERIFY(date->hasFocus());
    saveScreenshot(*panel_, "inspector-bad-date");
}

TEST_F(InspectorPanelTest, BadLatitudesAreRefusedSilently)
{
    ASSERT_TRUE(shown_);
    SourceLineEdit* latitude = field("latitudeField");
    // One text that is no number and one number beyond the 90 degrees a latitude can have. Unlike
    // a bad date, neither sends the error intent or changes the look.
    for (const char* text : { "abc", "91" }) {
        type(latitude, text);
        EXPECT_EQ(latitude->text(), QString::fromUtf8(text));
        EXPECT_EQ(latitude->look(), SourceLook::saved);
        // The refused field has to have the focus again before the next round types into it.
        QTRY_VERIFY(latitude->hasFocus());
    }
    EXPECT_TRUE(stores_.intents().empty()) << stores_.intentNames().join(" ").toStdString();
}

TEST_F(InspectorPanelTest, ClearingALatitudeClearsTheLocation)
{
    ASSERT_TRUE(shown_);
    type(field("latitudeField"), "");
    ASSERT_TRUE(lastUpdate(stores_.intents()));
    // A location needs both coordinates, so removing the latitude removes the longitude with it.
    // The rest of the place, such as the city, stays.
    EXPECT_FALSE(lastUpdate(stores_.intents())->metadata()->place()->location());
    EXPECT_EQ(lastUpdate(stores_.intents())->metadata()->place()->city(), "Boston");
}

TEST_F(InspectorPanelTest, SaveDuringARefusedEditDoesNotSave)
{
    ASSERT_TRUE(shown_);
    SourceLineEdit* date = field("dateField");
    type(date, "not a date", false);
    // Clicking Save tries to end the edit first. The date is refused, so the save intent is not
    // sent and the focus stays with the text to be corrected. The refusal and the blocked save
    // together give one error intent, not two.
    QTest::mouseClick(child<QPushButton>("saveButton"), Qt::LeftButton);
    EXPECT_EQ(stores_.intentNames(), QStringList({ errorIntent }));
    EXPECT_TRUE(date->hasFocus());
    EXPECT_EQ(date->text(), "not a date");
}

TEST_F(InspectorPanelTest, SaveDuringASilentlyRefusedEditBeepsAndDoesNotSave)
{
    ASSERT_TRUE(shown_);
    // The same text left with Tab is refused without any intent, as BadLatitudesAreRefusedSilently
    // shows. At Save that silence would look as if the save had worked, so here an error is
    // expected.
    type(field("latitudeField"), "abc", false);
    QTest::mouseClick(child<QPushButton>("saveButton"), Qt::LeftButton);
    EXPECT_EQ(stores_.intentNames(), QStringList({ errorIntent })) << "a silent refusal beeps at Save";
    EXPECT_TRUE(field("latitudeField")->hasFocus());
}

TEST_F(InspectorPanelTest, SaveEndsTheEditInProgressFirst)
{
    ASSERT_TRUE(shown_);
    type(field("cityField"), "Salem", false);
    QTest::mouseClick(child<QPushButton>("saveButton"), Qt::LeftButton);
    // The order matters: with the save ahead of the update, the metadata saved would still lack
    // "Salem".
    EXPECT_EQ(stores_.intentNames(), QStringList({ updateIntent, saveIntent }));
    EXPECT_EQ(stores_.usageEvents(), QStringList({ "Inspector-SavedMetadata" }));
}

TEST_F(InspectorPanelTest, ClearAndApplySendTheirIntents)
{
    ASSERT_TRUE(shown_);
    // Clear sends the reload intent, so it goes back to the metadata in the file and does not
    // blank the fields.
    QTest::mouseClick(child<QPushButton>("clearButton"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>("locationApplyButton"), Qt::LeftButton);
    EXPECT_EQ(stores_.intentNames(),
        QStringList({ "inspector(action: Pelmora.InspectorUserAction.reload)",
            "places(action: Pelmora.PlacesUserAction.didApplyActivePlaceToMetadata)" }));
    EXPECT_EQ(stores_.usageEvents(), QStringList({ "Inspector-Clear", "Location-Apply" }));
}

TEST_F(InspectorPanelTest, PeopleCompletionsFollowTheListsIgnoringCase)
{
    ASSERT_TRUE(shown_);
    QLineEdit* input = people()->input();
    QTest::mouseClick(input, Qt::LeftButton);
    // Two letters match "Anna" from the people list and "anton" from the contacts, so one answer
    // covers both sources and both cases.
    QTest::keyClicks(input, "an");
    QCompleter* completer = people()->completer();
    QTRY_VERIFY(completer->popup()->isVisible());
    QStringList offered;
    // completionModel() holds the rows left after filtering, which are the ones the popup offers;
    // the completer's own model would list the others too.
    for (int row = 0; row < completer->completionModel()->rowCount(); ++row) {
        offered << completer->completionModel()->index(row, 0).data().toString();
    }
    EXPECT_EQ(offered, QStringList({ "Anna", "anton" }));
    saveScreenshot(*panel_, "inspector-people-completion");

    // The keys go to the popup, which takes the keyboard while it is open. No row is current at
    // first, so the first Down reaches "Anna" and the second "anton".
    QTest::keyClick(completer->popup(), Qt::Key_Down);
    QTest::keyClick(completer->popup(), Qt::Key_Down);
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    EXPECT_EQ(people()->tokens(), QStringList({ "Anna", "Bob", "anton" }));
    EXPECT_EQ(people()->look(), SourceLook::modified);
}

TEST_F(InspectorPanelTest, GroupsExpandInPlaceAndKeepTheOtherTokens)
{
    ASSERT_TRUE(shown_);
    QLineEdit* input = people()->input();
    QTest::mouseClick(input, Qt::LeftButton);
    // Each comma ends an entry. "Carl" becomes a token, "#FAMILY" matches its group in spite of
    // the case and becomes "Anna" and "Bob", while "#nobody" and the incomplete "#fam" add
    // nothing. With the two tokens already there that makes five, and names that occur twice are
    // kept.
    QTest::keyClicks(input, "Carl,#FAMILY,#nobody,#fam,");
    EXPECT_EQ(people()->tokens(), QStringList({ "Anna", "Bob", "Carl", "Anna", "Bob" }));
    // The last comma left the input empty, so Backspace takes away a whole token, the second
    // "Bob", and not a letter.
    QTest::keyClick(input, Qt::Key_Backspace);
    EXPECT_EQ(people()->tokens(), QStringList({ "Anna", "Bob", "Carl", "Anna" }));
    saveScreenshot(*panel_, "inspector-people-tokens");
    QTest::keyClick(input, Qt::Key_Tab);
    ASSERT_TRUE(lastUpdate(stores_.intents()));
    EXPECT_EQ(lastUpdate(stores_.intents())->metadata()->people(), QStringList({ "Anna", "Bob", "Carl", "Anna" }));
}

TEST_F(InspectorPanelTest, ReturnEndsATokenAndPastingAddsNone)
{
    ASSERT_TRUE(shown_);
    QLineEdit* input = people()->input();
    QTest::mouseClick(input, Qt::LeftButton);
    QTest::keyClicks(input, "Dora");
    // Return does one of two things: with text in the input it ends the token and the edit goes
    // on, with an empty input it ends the edit and sends the update, as at the end of this test.
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_EQ(people()->tokens(), QStringList({ "Anna", "Bob", "Dora" }));
    EXPECT_TRUE(stores_.intents().empty()) << "the edit goes on";

    // The commas are there on purpose: typed by hand, this text would make two tokens.
    QApplication::clipboard()->setText("Eve, Fred,");
    QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(input->text().isEmpty());
    EXPECT_EQ(people()->tokens(), QStringList({ "Anna", "Bob", "Dora" }));

    QTest::keyClick(input, Qt::Key_Return);
    ASSERT_TRUE(lastUpdate(stores_.intents()));
    EXPECT_EQ(lastUpdate(stores_.intents())->metadata()->people(), QStringList({ "Anna", "Bob", "Dora" }));
}

TEST_F(InspectorPanelTest, TheSearchFieldSendsOnceAndAgainAfterAFailedSearch)
{
    ASSERT_TRUE(shown_);
    auto* search = child<PlaceSearchField>("locationSearchField");
    QTest::mouseClick(search, Qt::LeftButton);
    QTest::keyClicks(search, "Atlantis");
    QTest::keyClick(search, Qt::Key_Return);
    // The same text a second time sends nothing while the first search is still unanswered, so one
    // intent and one usage event are expected.
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(
        stores_.intentNames(), QStringList({ "places(action: Pelmora.PlacesUserAction.didEnterLocationSearch)" }));
    EXPECT_EQ(stores_.usageEvents(), QStringList({ "Location-Search" }));

    // The search's answer: nothing found.
    stores_.publish(inspectorState({ .metadata = stores_.data().active()->imageEditing()->metadata() }));
    // The text is still "Atlantis". The published state counts as the answer to the search, so
    // Return may send it again, which brings the recorded intents to two.
    search->setFocus();
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(stores_.intents().size(), 2u) << "the failed search can be tried again";
}

TEST_F(InspectorPanelTest, AFoundPlaceMovesTheMapPin)
{
    ASSERT_TRUE(shown_);
    // The metadata still has its own place in Boston; a found place takes precedence over it on
    // the map.
    stores_.publish(inspectorState({ .metadata = boston(), .found = { foundPlace("Paris", 48.8566, 2.3522) } }));
    auto* map = child<MapView>("mapView");
    ASSERT_TRUE(map->pin());
    EXPECT_EQ(map->pin()->title, "Paris");
    EXPECT_DOUBLE_EQ(map->mapOpacity(), 1.0);
}

// The inspector's Apply sits beside its search field: the pin's callout names a found place and
// offers no Apply; the metadata's own place has a blank title and so no callout.
TEST_F(InspectorPanelTest, ThePinsCalloutNamesTheFoundPlaceWithoutAnApplyButton)
{
    ASSERT_TRUE(shown_);
    auto* map = child<MapView>("mapView");
    // Pin and callout are looked up once and used again after the next state is published, so the
    // map has to keep these widgets and not create new ones for each place.
    auto* pin = map->findChild<QWidget*>("mapPin");
    auto* callout = map->findChild<QWidget*>("mapPinCallout");
    ASSERT_TRUE(QTest::qWaitFor([pin] { return pin->isVisible(); }));
    QTest::mouseClick(pin, Qt::LeftButton);
    // The click is a real one on a visible pin, so the callout stays away because of the blank
    // title and not because nothing was hit.
    EXPECT_FALSE(callout->isVisible());

    stores_.publish(inspectorState({ .metadata = boston(), .found = { foundPlace("Paris", 48.8566, 2.3522) } }));
    ASSERT_TRUE(QTest::qWaitFor([pin] { return pin->isVisible(); }));
    QTest::mouseClick(pin, Qt::LeftButton);
    ASSERT_TRUE(callout->isVisible());
    EXPECT_EQ(map->findChild<QLabel*>("mapPinTitle")->text(), "Paris");
    // isVisible() is false for any child of a hidden parent. The callout was asserted to be
    // visible just before, so a false here means that the button itself is hidden.
    EXPECT_FALSE(map->findChild<QPushButton*>("mapPinApplyButton")->isVisible());
    saveScreenshot(*panel_, "inspector-pin-callout");
}

TEST_F(InspectorPanelTest, NewMetadataKeepsTheTextBeingTyped)
{
    ASSERT_TRUE(shown_);
    type(field("descriptionField"), "Sunday picnic at the", false);
    // Other metadata for the same pair, differing only in the city, arrives in the middle of the
    // edit. Fields not being edited have to follow it, while the one being typed in keeps its
    // text.
    const ReadableMetadataRef placed = boston()->withCity(QStringLiteral("Salem"));
    stores_.publish(inspectorState({ .metadata = placed }));
    EXPECT_EQ(field("cityField")->text(), "Salem");
    EXPECT_EQ(field("descriptionField")->text(), "Sunday picnic at the");
    // Ending the edit puts the typed description into the newest metadata. Starting from the
    // metadata shown when the typing began would bring back "Boston" and lose "Salem".
    QTest::keyClick(field("descriptionField"), Qt::Key_Return);
    ASSERT_TRUE(lastUpdate(stores_.intents()));
    EXPECT_EQ(lastUpdate(stores_.intents())->metadata()->describe(), "Sunday picnic at the");
    EXPECT_EQ(lastUpdate(stores_.intents())->metadata()->place()->city(), "Salem");

    // First the state that the update leads to, then the first metadata again. The field is no
    // longer being edited, so it must follow both and not hold on to the typed text.
    stores_.publish(inspectorState({ .metadata = lastUpdate(stores_.intents()) }));
    stores_.publish(inspectorState({ .metadata = boston() }));
    EXPECT_EQ(field("descriptionField")->text(), "Picnic") << "an ended edit is filled again";
}

TEST_F(InspectorPanelTest, ClearDropsTheTextOfTheFieldBeingEdited)
{
    ASSERT_TRUE(shown_);
    SourceLineEdit* city = field("cityField");
    type(city, "Salem", false);
    // Unlike Save and Apply, Clear does not send the edit in progress: an update ahead of the
    // reload would be work thrown away, and the typed text must not come back after it.
    QTest::mouseClick(child<QPushButton>("clearButton"), Qt::LeftButton);
    EXPECT_EQ(stores_.intentNames(), QStringList({ "inspector(action: Pelmora.InspectorUserAction.reload)" }));
    EXPECT_EQ(city->text(), "Boston");
    EXPECT_EQ(city->look(), SourceLook::saved);

    // The metadata read again, then the field left.
    stores_.publish(inspectorState({ .metadata = boston() }));
    EXPECT_EQ(city->text(), "Boston");
    // Entering and leaving the field once more shows that no remainder of the dropped edit is sent
    // later. The one recorded intent is the reload.
    city->setFocus();
    QTest::keyClick(city, Qt::Key_Tab);
    EXPECT_EQ(stores_.intents().size(), 1u) << stores_.intentNames().join(" ").toStdString();
}

// Without a pair the panel shows nothing, also in a field whose edit was going on.
TEST_F(InspectorPanelTest, EmptiedPanelShowsNoTypedText)
{
    ASSERT_TRUE(shown_);
    // The edits are kept as functions so that the loop can start each of them on a filled panel.
    const std::vector<std::pair<const char*, std::function<void()>>> edits {
        { "a text field", [this] { type(field("cityField"), "Salem", false); } },
        { "the people field",
            [this] {
                QTest::mouseClick(people()->input(), Qt::LeftButton);
                // There is no comma, so "Car" is still loose text in the input and not a token;
                // both have to be gone afterwards.
                QTest::keyClicks(people()->input(), "Car");
            } },
    };
    for (const auto& [name, edit] : edits) {
        // The round before ended without a pair, so a pair is needed again before anything can be
        // typed.
        stores_.publish(inspectorState({ .metadata = boston() }));
        edit();
        stores_.publish(inspectorState({ .pair = false }));
        for (const QString& fieldName : textFieldNames) {
            EXPECT_TRUE(field(fieldName)->text().isEmpty()) << name << ": " << fieldName.toStdString();
        }
        EXPECT_TRUE(people()->tokens().isEmpty()) << name;
        EXPECT_TRUE(people()->input()->text().isEmpty()) << name;
    }
    saveScreenshot(*panel_, "inspector-emptied-while-typing");
}

// Pasted or dropped text adds no people, whichever way it comes.
TEST_F(InspectorPanelTest, NoPasteRouteAddsPeople)
{
    ASSERT_TRUE(shown_);
    QLineEdit* input = people()->input();
    const auto dropText = [input] {
        QMimeData mime;
        mime.setText("Eve, Fred,");
        const QPoint centre = input->rect().center();
        // QApplication hands a drop to the widget that accepted the drag on entering, so the enter
        // event has to be sent before the drop.
        QDragEnterEvent enter(centre, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(input, &enter);
        QDropEvent drop(centre, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(input, &drop);
    };
    const std::vector<std::pair<const char*, std::function<void()>>> routes {
        { "paste keys while the completion list is open",
            [this, input] {
                // This opens the completion list, which then receives the keys in place of the
                // field, so a paste comes in by a different route than it does with the list
                // closed.
                QTest::keyClicks(input, "an");
                QCompleter* completer = people()->completer();
                ASSERT_TRUE(QTest::qWaitFor([completer] { return completer->popup()->isVisible(); }));
                QTest::keyClick(completer->popup(), Qt::Key_V, Qt::ControlModifier);
            } },
        { "Shift+Insert", [input] { QTest::keyClick(input, Qt::Key_Insert, Qt::ShiftModifier); } },
        { "the middle button", [input] { QTest::mouseClick(input, Qt::MiddleButton); } },
        { "a text drop", dropText },
    };
    QApplication::clipboard()->setText("Eve, Fred,");
    // Only some platforms have a second clipboard for selected text, the one the middle button
    // pastes from. Elsewhere that click has nothing to paste.
    if (QApplication::clipboard()->supportsSelection()) {
        QApplication::clipboard()->setText("Eve, Fred,", QClipboard::Selection);
    }
    for (const auto& [name, paste] : routes) {
        QTest::mouseClick(input, Qt::LeftButton);
        paste();
        EXPECT_EQ(people()->tokens(), QStringList({ "Anna", "Bob" })) << name;
        // Looks at the input as well as the tokens: pasted text left there would turn into people
        // at the next comma or Return.
        EXPECT_FALSE(input->text().contains("Eve")) << name;
        // Escape closes a completion list that is still open, and clearing removes the "an" typed
        // for it, so the next route starts from an empty input.
        QTest::keyClick(input, Qt::Key_Escape);
        input->clear();
    }
}

// Starts with three stored places, the first with a location and the others with nothing but a
// text. The tests rely on their order: row 1 is "Lisbon".
class StoredPlacesPopupTest : public InspectorPanelTest {
protected:
    StoredPlacesPopupTest()
        : InspectorPanelTest({ .metadata = boston(),
            .places = { std::make_shared<const NamedPlace>("Grandma's house",
                            VXTarnvel::tarnvelUsingLocation(VXLocation::locationUsingLatitude(42.36, -71.06)),
                            "Grandma's house"),
                std::make_shared<const Place>("Lisbon"), std::make_shared<const Place>("Oslo harbour") } })
    {
    }

    // The button opens and closes the popup, so a call while it is open closes it. The result is
    // whatever popup the panel has after the click, null if there is none.
    StoredPlacesPopup* open()
    {
        QTest::mouseClick(child<QToolButton>("predefinedLocationButton"), Qt::LeftButton);
        return panel_->storedPlacesPopup();
    }
};

TEST_F(StoredPlacesPopupTest, OpensBelowItsButtonAndAClickChoosesAPlace)
{
    ASSERT_TRUE(shown_);
    auto* button = child<QToolButton>("predefinedLocationButton");
    StoredPlacesPopup* popup = open();
    ASSERT_TRUE(popup);
    QTRY_VERIFY(popup->isVisible());
    // The button's lower left corner in screen coordinates: for a button 24 pixels high, its point
    // (0, 24). The popup is placed on the screen, so the two have to be compared there.
    EXPECT_EQ(popup->geometry().topLeft(), button->mapToGlobal(QPoint(0, button->height())));
    EXPECT_EQ(popup->size(), QSize(300, 100));
    QListWidget* list = popup->list();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "Grandma's house");
    saveScreenshot(*popup, "stored-places-popup");

    // Two steps down from row 0 lead to row 2, yet the click below lands on row 1. The choice
    // follows the click and not the row that was current.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_TRUE(stores_.intents().empty()) << "arrow keys only move";
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    ASSERT_TRUE(lastActivatedPlace(stores_.intents()));
    EXPECT_EQ(lastActivatedPlace(stores_.intents())->searchText(), "Lisbon");
    EXPECT_EQ(stores_.usageEvents(), QStringList({ "Location-SelectedStoredLocation" }));
    // The popup is let go of after a choice, perhaps a little later, hence the wait. The local
    // pointers to it and its list must not be used from here on.
    QTRY_VERIFY(!panel_->storedPlacesPopup());
}

TEST_F(StoredPlacesPopupTest, ReturnChoosesTheCurrentRowAndTheButtonClosesIt)
{
    ASSERT_TRUE(shown_);
    StoredPlacesPopup* popup = open();
    ASSERT_TRUE(popup);
    // Row 0 is current when the popup opens, so one Down is enough to reach "Lisbon".
    QTest::keyClick(popup->list(), Qt::Key_Down);
    QTest::keyClick(popup->list(), Qt::Key_Return);
    ASSERT_TRUE(lastActivatedPlace(stores_.intents()));
    EXPECT_EQ(lastActivatedPlace(stores_.intents())->searchText(), "Lisbon");

    ASSERT_TRUE(open());
    // The popup from the line above is open, so this click closes it; the return value is not
    // needed because the next line asks the panel itself.
    open();
    EXPECT_FALSE(panel_->storedPlacesPopup()) << "a second click closes the popup";
    ASSERT_TRUE(open());
    panel_->hide();
    EXPECT_FALSE(panel_->storedPlacesPopup()) << "hiding the panel closes it";
}

TEST_F(StoredPlacesPopupTest, AChoiceAppliesThePlaceItsRowShowed)
{
    ASSERT_TRUE(shown_);
    StoredPlacesPopup* popup = open();
    ASSERT_TRUE(popup);
    QListWidget* list = popup->list();
    ASSERT_EQ(list->item(1)->text(), "Lisbon");
    // The list changes while the popup is open.
    stores_.publish(inspectorState({ .metadata = boston(),
        .places = { std::make_shared<const Place>("Oslo harbour"), std::make_shared<const Place>("Rome") } }));
    // Row 1 still shows "Lisbon" while row 1 of the newly published list is "Rome". Using the row
    // number on the newest list would apply a place the user did not click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    ASSERT_TRUE(lastActivatedPlace(stores_.intents()));
    EXPECT_EQ(lastActivatedPlace(stores_.intents())->searchText(), "Lisbon");
}

// A gesture of the panel that replaces the metadata.
struct ReplacingGesture {
    const char* name;
    // Carries out the gesture on the panel while a text field is still being edited; intent is
    // what it must send after the update for that text.
    std::function<void(InspectorPanelF& panel)> make;
    const char* intent;
};

// Built on the popup fixture because one of the gestures picks from the stored places, which the
// plain fixture does not have.
class EditEndsBeforeTheMetadataIsReplaced : public StoredPlacesPopupTest,
                                            public testing::WithParamInterface<ReplacingGesture> { };

// The text being typed is sent before the gesture's own intent, so both land on the pair.
TEST_P(EditEndsBeforeTheMetadataIsReplaced, TheTypedTextIsSentFirst)
{
    ASSERT_TRUE(shown_);
    type(field("descriptionField"), "Sunday picnic", false);
    GetParam().make(*panel_);
    // Were the gesture's intent sent first, the place would go into metadata without the typed
    // description, and the update that follows would be based on what the panel showed before.
    ASSERT_EQ(stores_.intentNames(), QStringList({ updateIntent, GetParam().intent }));
    // Reads the first recorded intent itself to prove that it is the update with the text. get_if
    // returns null for any other kind, so the one ASSERT below covers both steps.
    const auto* inspector = std::get_if<UserActions::Inspector>(&stores_.intents().front());
    const auto* update = inspector ? std::get_if<InspectorUserActions::Update>(&inspector->action) : nullptr;
    ASSERT_TRUE(update);
    const ReadableMetadataRef typed = update->metadata.shared();
    EXPECT_EQ(typed->metadata()->describe(), "Sunday picnic");

    // The place applied over the typed text: both show.
    stores_.publish(inspectorState({ .metadata = typed->withCity(QStringLiteral("Lisbon")) }));
    // The edit has ended by now, so this text comes from the published metadata and is not left
    // over from the typing.
    EXPECT_EQ(field("descriptionField")->text(), "Sunday picnic");
    EXPECT_EQ(field("cityField")->text(), "Lisbon");
}

INSTANTIATE_TEST_SUITE_P(Gestures, EditEndsBeforeTheMetadataIsReplaced,
    testing::Values(
        ReplacingGesture { "StoredPlace",
            [](InspectorPanelF& panel) {
                QTest::mouseClick(panel.findChild<QToolButton*>("predefinedLocationButton"), Qt::LeftButton);
                StoredPlacesPopup* popup = panel.storedPlacesPopup();
                ASSERT_TRUE(popup);
                // The row's rectangle is used for the click, so the list has to be on the screen
                // and laid out first.
                ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->isVisible(); }));
                QListWidget* list = popup->list();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
            },
            "places(action: Pelmora.PlacesUserAction.didActivateUserPlace(Optional))" },
        ReplacingGesture { "Apply",
            [](InspectorPanelF& panel) {
                QTest::mouseClick(panel.findChild<QPushButton*>("locationApplyButton"), Qt::LeftButton);
            },
            "places(action: Pelmora.PlacesUserAction.didApplyActivePlaceToMetadata)" }),
    [](const testing::TestParamInfo<ReplacingGesture>& info) { return std::string(info.param.name); });

// Takes whatever is dropped on it, as the flip photos take a scan.
class DropTarget : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // Accepting the enter event is what makes Qt deliver the drop that follows.
    void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override { event->acceptProposedAction(); }
};

// A pair dropped elsewhere in the window: the edit ends on the pair it was typed for, and the new
// pair shows its own values.
TEST(InspectorPanelInWindow, ADropElsewhereEndsTheEditOnTheOldPair)
{
    // There is no fixture here to set the date detector, so the test does it before the panel is
    // built.
    ReadableMetadata::useDateDetector({});
    TestViewContext stores(inspectorState({ .metadata = boston() }));
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* panel = new InspectorPanelF(InspectorViewModel::make(stores.context()), &window);
    auto* dropTarget = new DropTarget(QStringLiteral("Drop a scan here"), &window);
    dropTarget->setAcceptDrops(true);
    layout->addWidget(panel);
    layout->addWidget(dropTarget);
    ASSERT_TRUE(showActive(window, { 900, 900 }));

    auto* city = panel->findChild<SourceLineEdit*>("cityField");
    QTest::mouseClick(city, Qt::LeftButton);
    // Typing replaces the selected text, so no Backspace is needed as long as the new text is not
    // empty.
    QTest::keyClick(city, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(city, "Salem");
    QMimeData mime;
    mime.setUrls({ QUrl::fromLocalFile("/scans/other front.tif") });
    QDragEnterEvent enter(dropTarget->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dropTarget, &enter);
    ASSERT_TRUE(enter.isAccepted());
    // Dragging across the window must not end the edit, as the user may still let go somewhere
    // else or give up.
    EXPECT_TRUE(stores.intents().empty()) << "entering is no drop yet";
    QDropEvent drop(dropTarget->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The drop target knows nothing of the inspector, so the panel itself has to notice a drop
    // elsewhere in its window and send its edit before the dropped scan changes the pair.
    QApplication::sendEvent(dropTarget, &drop);
    ASSERT_EQ(stores.intentNames(), QStringList({ updateIntent }));
    EXPECT_EQ(lastUpdate(stores.intents())->metadata()->place()->city(), "Salem");

    // The other front path is what makes this a new pair; the metadata is equal to the old one, so
    // the panel cannot tell them apart by their values.
    stores.publish(inspectorState({ .metadata = boston(), .front = "/scans/other front.tif" }));
    EXPECT_EQ(city->text(), "Boston");
    // Leaving the field on the new pair must not send "Salem" again, so the count stays at the one
    // update from the drop.
    QTest::keyClick(city, Qt::Key_Tab);
    EXPECT_EQ(stores.intents().size(), 1u) << stores.intentNames().join(" ").toStdString();
}

// A scan picked in the flip-photo panel's open dialog: the edit ends on the pair it was typed for
// before the new scan is taken, as it does before a drop.
TEST(InspectorPanelInWindow, AScanPickedInTheOpenDialogEndsTheEditOnTheOldPairFirst)
{
    ReadableMetadata::useDateDetector({});
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString back = folder.filePath(QStringLiteral("back.jpg"));
    // A small picture written to a temporary folder, so that the path the dialog hands back
    // belongs to a real image file.
    QImage scan(64, 48, QImage::Format_RGB32);
    scan.fill(Qt::gray);
    ASSERT_TRUE(scan.save(back));
    TestViewContext stores(inspectorState({ .metadata = boston() }));
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* photos = new DoublePhotoViewController(FlipPhotoViewModel::make(stores.context()), &window);
    // Stands in for the file dialog and calls done at once, so no window opens and the choice has
    // been dealt with when trigger() returns. back is held by reference and has to outlive the
    // controller, which it does as it is declared before the window.
    photos->setOpenFileDialog([&back](QWidget*, const OpenFileRequest&, std::function<void(std::optional<QUrl>)> done) {
        done(QUrl::fromLocalFile(back));
    });
    auto* panel = new InspectorPanelF(InspectorViewModel::make(stores.context()), &window);
    layout->addWidget(photos, 1);
    layout->addWidget(panel);
    ASSERT_TRUE(showActive(window, { 1300, 900 }));

    auto* city = panel->findChild<SourceLineEdit*>("cityField");
    QTest::mouseClick(city, Qt::LeftButton);
    QTest::keyClick(city, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(city, "Salem");
    auto* open = photos->findChild<QAction*>("openRightImageMenuItem");
    ASSERT_NE(open, nullptr);
    // trigger() does nothing on a disabled action, and the failure would then show up only as
    // missing intents further down.
    ASSERT_TRUE(open->isEnabled());
    open->trigger();
    const QStringList intents = stores.intentNames();
    ASSERT_EQ(intents.size(), 2) << intents.join(" ").toStdString();
    EXPECT_EQ(intents[0], updateIntent) << intents.join(" ").toStdString();
    // Just the first intent is passed on, so this finds the update in that place and not one sent
    // after the scan was selected.
    const ReadableMetadataRef ended = lastUpdate({ stores.intents().front() });
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->metadata()->place()->city(), "Salem");
    EXPECT_TRUE(intents[1].contains("selectSecondaryPhoto")) << intents[1].toStdString();
}

// The parameter tells whether the panel's window is still active when the new pair comes. An
// inactive window has no focus widget of the application, so the focus alone cannot tell the panel
// that an edit is going on.
class TypedTextAndANewPair : public InspectorPanelTest, public testing::WithParamInterface<bool> { };

// Text typed for one pair never lands on another, whether or not the window is active when the
// new pair comes.
TEST_P(TypedTextAndANewPair, TheNewPairShowsItsOwnValues)
{
    ASSERT_TRUE(shown_);
    const bool windowActive = GetParam();
    SourceLineEdit* city = field("cityField");
    type(city, "Salem", false);
    // Declared outside the condition so that it lives on and keeps the activation while the new
    // pair is published.
    QWidget other;
    if (!windowActive) {
        ASSERT_TRUE(showActive(other, { 200, 100 }));
    }
    // Here the pair changes without any gesture in the window, so there was no moment to send the
    // edit for the old pair. The typed text is dropped, and the field takes the new pair's value.
    stores_.publish(inspectorState({ .metadata = boston(), .front = "/scans/other front.tif" }));
    EXPECT_EQ(city->text(), "Boston");
    other.hide();
    // The panel has to be active again for setFocus() and Tab to work as they do for a user.
    ASSERT_TRUE(showActive(*panel_, { 520, 900 }));
    city->setFocus();
    QTest::keyClick(city, Qt::Key_Tab);
    // No update at all, neither when the pair changed nor on leaving the field: sent now, "Salem"
    // would land on the wrong pair.
    EXPECT_TRUE(stores_.intents().empty()) << stores_.intentNames().join(" ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Window, TypedTextAndANewPair, testing::Values(true, false),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "Active" : "Inactive"; });

}
