/*
 * Tests the flip-photo cases through the whole data reducer: picking a front and a back, editing
 * their metadata, saving them as one multi-page file and emptying the pair afterwards. Picking a
 * front reads its tags in an effect before the new state is returned, whereas the end of a save is
 * a follow-up that waits in a queue until the test runs it. Follow-ups go to the store last
 * attached to the shared context, so a test that attaches a store of its own attaches the
 * fixture's again before that store is gone. Saved files land in the desktop folder, and several
 * tests remove theirs by name.
 */
#include "AppLogic/Reducers/DataReducer.h"

#include "Model/SettingsStorage.h"
#include "base/Paths.h"

#include "CapturedOutput.h"
#include "ReducerTestState.h"
#include "TemporaryDatabase.h"
#include "TestDataServices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace DataActions;

// Gives no value when a link on the way to the city is missing, so a comparison with a name fails
// as a check instead of following a null pointer.
std::optional<QString> cityOf(const ImageEditingDataRef& pair)
{
    if (!pair || !pair->metadata() || !pair->metadata()->metadata()->place()) {
        return std::nullopt;
    }
    return pair->metadata()->metadata()->place()->city();
}

// Two tagged fronts and a back in a folder of their own, and a database of its own.
class FlipPhotoCasesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(writeTestImage(folder_.filePath("oslo.jpg"), "JPEG"));
        ASSERT_TRUE(writeTestImage(folder_.filePath("bergen.jpg"), "JPEG"));
        ASSERT_TRUE(writeTestImage(folder_.filePath("back.png"), "PNG"));
        // The tags are written by the exiftool program, so it has to be installed for the tests of
        // this fixture to run.
        ASSERT_TRUE(setTagsWithExiftool(folder_.filePath("oslo.jpg"), { "-City=Oslo" }));
        ASSERT_TRUE(setTagsWithExiftool(folder_.filePath("bergen.jpg"), { "-City=Bergen" }));
        // Without a store attached, the follow-ups of a save made through `reduced` would have
        // nowhere to go.
        context_.attach(followUps_);
    }

    // Runs what a test left in the queue while the store and the context still exist; the members
    // are destroyed only after this.
    void TearDown() override { runFollowUps(); }

    // The data reducer, its effects run over the test's services.
    DataState reduced(const DataAction& action, const DataState& state) { return reducer_(action, state); }
    void runFollowUps() { services_.queue.run(); }

    QUrl url(const QString& name) const { return QUrl::fromLocalFile(folder_.filePath(name)); }

    // A pair of the Oslo front and the back whose metadata the user has edited.
    DataState editedPair()
    {
        DataState state = reducerTestState({}, ActiveData::empty());
        // The front comes first because the metadata is read from it; a back alone brings none,
        // and the edit below needs some to start from.
        state = reduced(SelectPrimaryPhoto { url("oslo.jpg") }, state);
        state = reduced(SelectSecondaryPhoto { url("back.png") }, state);
        // The edit builds on the metadata that was read, so the pair has the city Oslo as well as
        // the two people.
        const ReadableMetadataRef edited
            = state.active()->imageEditing()->metadata()->withPeople(QStringList { "Ingrid", "Ole" });
        return reduced(UpdateMetadata { edited }, state);
    }

    // The order of these members matters: each is built from those above it, the context from the
    // services, the reducer from the context and the store from the reducer. They are destroyed in
    // the opposite order.
    TemporaryDatabase database_;
    QTemporaryDir folder_;
    TestDataServices services_;
    DataEffectContext context_ { services_.services() };
    DataStore::Reducer reducer_ = makeDataReducer(context_);
    // Receives the follow-ups of a save.
    DataStore followUps_ { reducer_, reducerTestState({}, ActiveData::empty()) };
};

TEST_F(FlipPhotoCasesTest, frameReportsTheCommandBeforeItsCaseAndTheStateAfterIt)
{
    const DataState state = reducerTestState({}, ActiveData::empty());
    DataState next = state;
    const QString output = QString::fromStdString(
        capturedOutput([&] { next = reduced(SelectPrimaryPhoto { url("oslo.jpg") }, state); }));
    const QStringList lines = output.split('\n');

    const QString received
        = "received data action: selectPrimaryPhoto(photo: Optional(" + url("oslo.jpg").toString() + "))";
    const qsizetype receivedAt = lines.indexOf(received);
    ASSERT_GT(receivedAt, 0) << output.toStdString();
    EXPECT_EQ(lines[receivedAt - 1], "==========================");
    EXPECT_EQ(lines[receivedAt - 2], "[\"selectPrimaryPhoto\", \"photo: Optional\"]");
    // Printed while the front's tags are read, so it marks the work of the case between the
    // command and the new state.
    const qsizetype caseLineAt = lines.indexOf("*** exif metadata:");
    const qsizetype stateAt = lines.indexOf(QRegularExpression("^got state: <DataState $"));
    // A line that isn't found has index -1. As `receivedAt` is above zero, this check fails for a
    // missing line as well as for a wrong order.
    EXPECT_LT(receivedAt, caseLineAt);
    EXPECT_LT(caseLineAt, stateAt);
    EXPECT_EQ(cityOf(next.active()->imageEditing()), "Oslo");
    // Only a new settings part is written to the database.
    EXPECT_EQ(next.settings(), state.settings());
    // The settings object didn't change, so nothing of it may have been stored in the test's own
    // database.
    EXPECT_FALSE(Database::defaultDatabase().first<SettingsStorage>());
}

// What an effect prints comes after the command and before the new state; its follow-ups come
// after the dispatch, when the queue runs.
TEST_F(FlipPhotoCasesTest, frameRunsTheEffectsBeforeTheStateAndTheFollowUpsAfterIt)
{
    // A store with the edited pair in it, attached so that the follow-up of the save comes back to
    // the pair that was saved.
    DataStore store(reducer_, editedPair());
    context_.attach(store);
    const QString output
        = QString::fromStdString(capturedOutput([&] { store.dispatch(SaveFlipPhotosWithMetadata {}); }));
    const QStringList lines = output.split('\n');
    const qsizetype receivedAt = lines.indexOf("received data action: saveFlipPhotosWithMetadata");
    const qsizetype effectAt = lines.indexOf(QRegularExpression("^Saved the flip photos to .*"));
    const qsizetype stateAt = lines.indexOf(QRegularExpression("^got state: <DataState $"));
    ASSERT_GE(receivedAt, 0) << output.toStdString();
    EXPECT_LT(receivedAt, effectAt) << output.toStdString();
    EXPECT_LT(effectAt, stateAt) << output.toStdString();
    // The command that empties the pair is only queued at this point; it must not run inside the
    // dispatch of the save.
    EXPECT_FALSE(output.contains("clearFlipPhotos"));

    const QString later = QString::fromStdString(capturedOutput([&] { runFollowUps(); }));
    EXPECT_TRUE(later.contains("received data action: clearFlipPhotos")) << later.toStdString();
    // The saved file takes its name from the front, oslo.jpg.
    QFile::remove(QDir(Paths::desktop()).filePath("oslo MultiPage.tif"));
    // `store` ends with this test, but TearDown runs the queue after that, so the context must
    // point to the fixture's store again.
    context_.attach(followUps_);
}

// Picking or clearing the back, or picking the same front again, keeps the user's edits.
TEST_F(FlipPhotoCasesTest, editsStayWhileTheFrontIsUnchanged)
{
    const DataState edited = editedPair();
    // Kept to compare the object itself: a front read again would give new metadata even if its
    // values were equal.
    const ReadableMetadataRef edits = edited.active()->imageEditing()->metadata();
    ASSERT_EQ(edits->metadata()->people(), (QStringList { "Ingrid", "Ole" }));

    const struct {
        const char* what;
        DataAction action;
        std::optional<QUrl> back;
    } cases[] = {
        { "another back", SelectSecondaryPhoto { url("bergen.jpg") }, url("bergen.jpg") },
        { "no back", SelectSecondaryPhoto { std::nullopt }, std::nullopt },
        { "the same front", SelectPrimaryPhoto { url("oslo.jpg") }, url("back.png") },
    };
    // Every case starts from the same edited state, so none depends on the one before it.
    for (const auto& each : cases) {
        const DataState next = reduced(each.action, edited);
        const ImageEditingDataRef& pair = next.active()->imageEditing();
        EXPECT_EQ(pair->metadata(), edits) << each.what;
        EXPECT_EQ(pair->primaryPhoto(), url("oslo.jpg")) << each.what;
        EXPECT_EQ(pair->secondaryPhoto(), each.back) << each.what;
    }
}

// Reading a front does not ready the tag writing; each edit of the pair's metadata does.
TEST_F(FlipPhotoCasesTest, editsOfThePairReadyTheTagWritingAndReadsDoNot)
{
    DataState state = reducerTestState({}, ActiveData::empty());
    // Holds `state` by reference and so edits the metadata of the moment it is called, not that of
    // its definition.
    const auto withPeople = [&state](const QString& name) {
        return UpdateMetadata { state.active()->imageEditing()->metadata()->withPeople(QStringList { name }) };
    };
    const auto withCity = [&state](const QString& city) {
        return UpdateMetadata { state.active()->imageEditing()->metadata()->withCity(city) };
    };
    // The steps build on each other, and the actions are functions so that each is made from the
    // state its predecessors left. The count is a running total: it goes to 1 and 2 with the two
    // edits, stays at 2 through the picks and reads, and reaches 3 with the last edit.
    const struct {
        const char* what;
        std::function<DataAction()> action;
        int preparations;
    } steps[] = {
        { "a front read", [&] { return SelectPrimaryPhoto { url("oslo.jpg") }; }, 0 },
        { "a back", [&] { return SelectSecondaryPhoto { url("back.png") }; }, 0 },
        { "people typed", [&] { return withPeople("Ingrid"); }, 1 },
        { "a city typed", [&] { return withCity("Bergen"); }, 2 },
        { "another back", [&] { return SelectSecondaryPhoto { url("bergen.jpg") }; }, 2 },
        { "another front read", [&] { return SelectPrimaryPhoto { url("bergen.jpg") }; }, 2 },
        { "the front taken away", [&] { return SelectPrimaryPhoto { std::nullopt }; }, 2 },
        { "a front read again", [&] { return SelectPrimaryPhoto { url("oslo.jpg") }; }, 2 },
        { "people typed for it", [&] { return withPeople("Ole"); }, 3 },
    };
    for (const auto& step : steps) {
        // The result becomes the state that the next step's action is built from.
        state = reduced(step.action(), state);
        EXPECT_EQ(services_.tagWriterPreparations, step.preparations) << step.what;
    }
}

TEST_F(FlipPhotoCasesTest, anotherFrontIsReadAnewAndKeepsTheBack)
{
    const DataState next = reduced(SelectPrimaryPhoto { url("bergen.jpg") }, editedPair());
    const ImageEditingDataRef& pair = next.active()->imageEditing();
    EXPECT_EQ(cityOf(pair), "Bergen");
    // bergen.jpg was tagged with a city only, so the people typed for the Oslo front must be gone
    // with it.
    EXPECT_FALSE(pair->metadata()->metadata()->people());
    EXPECT_EQ(pair->secondaryPhoto(), url("back.png"));
}

TEST_F(FlipPhotoCasesTest, removingTheFrontDropsItsMetadataAndKeepsTheBack)
{
    const DataState next = reduced(SelectPrimaryPhoto { std::nullopt }, editedPair());
    const ImageEditingDataRef& pair = next.active()->imageEditing();
    EXPECT_FALSE(pair->primaryPhoto());
    // The metadata belongs to the front, so it goes with it even though a back remains.
    EXPECT_FALSE(pair->metadata());
    EXPECT_EQ(pair->secondaryPhoto(), url("back.png"));
}

TEST_F(FlipPhotoCasesTest, aBackAloneHasNoMetadataUntilAFrontIsPicked)
{
    DataState state = reduced(SelectSecondaryPhoto { url("back.png") }, reducerTestState({}, ActiveData::empty()));
    EXPECT_FALSE(state.active()->imageEditing()->metadata());
    // The pair already exists here, and picking the front must fill it in and keep the back.
    state = reduced(SelectPrimaryPhoto { url("oslo.jpg") }, state);
    EXPECT_EQ(cityOf(state.active()->imageEditing()), "Oslo");
    EXPECT_TRUE(state.active()->imageEditing()->hasBothPhotos());
}

// A front whose tags cannot be read (the tag service refuses a name with a line break) is
// tagged from empty metadata and saved.
TEST_F(FlipPhotoCasesTest, anUnreadableFrontIsTaggedFromEmptyMetadataAndSaved)
{
    // The copy does hold the city Oslo, so the empty place checked below shows that its tags were
    // not read.
    const QString front = folder_.filePath("front\nscan.jpg");
    ASSERT_TRUE(QFile::copy(folder_.filePath("oslo.jpg"), front));
    // The third value of the file settings turns on rename by date; the test relies on it to find
    // the saved file by its date.
    const auto renameByDate = std::make_shared<const SettingsData>(
        std::make_shared<const ImageFileSettingsData>(
            std::vector<ImageType> { ImageType::jpeg }, false, true, SaveLocation::desktop),
        false, nullptr, std::make_shared<RecentlyUsedNLTTags>());
    DataState state = reducerTestState({}, ActiveData::empty(), renameByDate);

    std::string output
        = capturedOutput([&] { state = reduced(SelectPrimaryPhoto { QUrl::fromLocalFile(front) }, state); });
    EXPECT_NE(output.find("; its metadata starts empty"), std::string::npos) << output;
    const ReadableMetadataRef metadata = state.active()->imageEditing()->metadata();
    ASSERT_TRUE(metadata);
    // Metadata exists but has no values, which is not the same as a pair without metadata: this
    // one can be edited and saved.
    EXPECT_FALSE(metadata->metadata()->date() || metadata->metadata()->place() || metadata->metadata()->people());

    state = reduced(SelectSecondaryPhoto { url("back.png") }, state);
    // This date gives the saved file both its name, starting with "(2019-01-07)", and the tag read
    // back below.
    state = reduced(UpdateMetadata { metadata->withDate(QDateTime(QDate(2019, 1, 7), QTime(10, 15))) }, state);
    // The returned state isn't needed: the effect that writes the file has run by the time
    // `reduced` returns.
    output = capturedOutput([&] { reduced(SaveFlipPhotosWithMetadata {}, state); });
    EXPECT_NE(output.find("Saved the flip photos to "), std::string::npos) << output;
    const QStringList saved = QDir(Paths::desktop()).entryList({ "(2019-01-07) * MultiPage.tif" });
    ASSERT_EQ(saved.size(), 1);
    QProcess exiftool;
    // The option -s3 prints the bare value without the tag's name, so the output can be compared
    // directly. 10:15 on 7 January 2019 reads "2019:01:07 10:15:00".
    exiftool.start("exiftool", { "-s3", "-DateTimeOriginal", QDir(Paths::desktop()).filePath(saved.first()) });
    ASSERT_TRUE(exiftool.waitForFinished(60000));
    EXPECT_EQ(exiftool.readAllStandardOutput().trimmed(), "2019:01:07 10:15:00");
    runFollowUps();
}

TEST_F(FlipPhotoCasesTest, pickingAPhotoEndsTheSelectionTheDescriptionAndThePlaceSearch)
{
    auto folder = std::make_shared<FolderItem>();
    const auto item = std::make_shared<GalleryItem>(url("oslo.jpg"), folder);
    const auto rome = std::make_shared<const LocatedPlace>(
        "Rome", VXTarnvel::tarnvelUsingSublocation({}, "Rome", {}, {}, {}, nullptr));
    // Everything a pick should end is set here, namely the selected item, the description and the
    // place search, and there is no pair yet.
    const auto active = std::make_shared<const ActiveData>(folder, GalleryItemSet { item },
        std::make_shared<const DescribeData>("Rome 1960", rome, std::nullopt, std::nullopt), nullptr,
        PlaceSearchData::fromPlaces({ rome }));
    const DataState state = reducerTestState({}, active);

    for (const DataAction& action : { DataAction(SelectPrimaryPhoto { url("oslo.jpg") }),
             DataAction(SelectSecondaryPhoto { url("back.png") }), DataAction(ClearFlipPhotos {}) }) {
        const ActiveDataRef next = reduced(action, state).active();
        // The folder is the one part that stays; the user is still in it after the pick.
        EXPECT_EQ(next->folder(), folder);
        EXPECT_TRUE(next->galleryItems().empty());
        EXPECT_FALSE(next->describe());
        EXPECT_FALSE(next->placeSearch());
        // Even clearing leaves a pair object behind, although the state had none before.
        EXPECT_TRUE(next->imageEditing());
    }
}

TEST_F(FlipPhotoCasesTest, clearingLeavesAnEmptyPairAndReloadingLeavesNone)
{
    const DataState edited = editedPair();
    // A pair without photos or metadata is still a pair, while the reload below leaves a null one.
    // Code that reads the state has to allow for both.
    const ImageEditingDataRef cleared = reduced(ClearFlipPhotos {}, edited).active()->imageEditing();
    ASSERT_TRUE(cleared);
    EXPECT_FALSE(cleared->primaryPhoto() || cleared->secondaryPhoto() || cleared->metadata());

    const DataState reloaded = reduced(LoadActiveGalleryItemMetadata {}, edited);
    EXPECT_FALSE(reloaded.active()->imageEditing());
}

TEST_F(FlipPhotoCasesTest, metadataWithoutAPairChangesNothing)
{
    const DataState state = reducerTestState({}, ActiveData::empty());
    const ReadableMetadataRef metadata = ReadableMetadata::fromFile(Metadata().with({ .describe = "a note" }));
    const DataState next = reduced(UpdateMetadata { metadata }, state);
    // With no pair to hold it the metadata is dropped, and the same active object comes back.
    EXPECT_EQ(next.active(), state.active());
}

// A save that cannot happen does nothing and prints nothing; one whose write fails says so. Both
// leave the pair for another try.
TEST_F(FlipPhotoCasesTest, savesThatCannotHappenOrFailKeepThePair)
{
    const DataState edited = editedPair();
    const auto toDocuments = std::make_shared<const SettingsData>(
        std::make_shared<const ImageFileSettingsData>(
            std::vector<ImageType> { ImageType::jpeg }, false, false, SaveLocation::documents),
        false, nullptr, std::make_shared<RecentlyUsedNLTTags>());
    // The program's folder under Documents cannot be made: a file has its name.
    QFile blocker(QDir(Paths::documents()).filePath("Pelmora"));
    // Opening the file for writing creates it, and an ordinary file with that name keeps the
    // folder from being made.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Built by hand, since picking a front through the reducer would give the pair metadata.
    const auto withoutMetadata = std::make_shared<const ActiveData>(nullptr, GalleryItemSet {}, nullptr,
        std::make_shared<const ImageEditingData>(url("oslo.jpg"), url("back.png"), nullptr), nullptr);

    // The first three states each lack something a save needs, so no write is tried. The last has
    // a full pair, but its write fails.
    const struct {
        const char* what;
        DataState state;
        const char* line; // none: the save prints nothing of its own
    } cases[] = {
        { "no pair", reducerTestState({}, ActiveData::empty()), nullptr },
        { "no back", reduced(SelectSecondaryPhoto { std::nullopt }, edited), nullptr },
        { "no metadata", reducerTestState({}, withoutMetadata), nullptr },
        { "no folder", edited.copyWith({ .settings = toDocuments }), "; they stay picked for another try" },
    };
    for (const auto& each : cases) {
        DataState next = each.state;
        const std::string output = capturedOutput([&] {
            next = reduced(SaveFlipPhotosWithMetadata {}, each.state);
            // Run inside the capture, so that a queued command to empty the pair would show up in
            // the output checked below.
            runFollowUps();
        });
        if (each.line) {
            EXPECT_NE(output.find(each.line), std::string::npos) << each.what << output;
        } else {
            EXPECT_EQ(output.find("Couldn't"), std::string::npos) << each.what << output;
            // The command's own name is still printed, but "saveFlipPhotosWithMetadata" doesn't
            // contain "flip photos" with its space and small letter, so only a message of the save
            // can match.
            EXPECT_EQ(output.find("flip photos"), std::string::npos) << each.what << output;
        }
        EXPECT_EQ(output.find("received data action: clearFlipPhotos"), std::string::npos) << each.what;
        // The very same active object, so the photos and the edits are all there for the next try.
        EXPECT_EQ(next.active(), each.state.active()) << each.what;
    }
    // Removed so that later saves to this folder can create it.
    QFile::remove(blocker.fileName());
}

// The end of a save comes after the state with the full pair is published: the "ToggleDown"
// sound, then the pair is emptied. A pair picked before the end came is left alone, silently.
TEST_F(FlipPhotoCasesTest, theEndOfASavePlaysTheSoundAndEmptiesOnlyThePairItSaved)
{
    const DataState edited = editedPair();
    const QDir desktop(Paths::desktop());
    // Picking the same front again keeps the photos and the edits, yet it counts as a change: the
    // end of the save then leaves the pair alone, just as it does for another front.
    const struct {
        const char* what;
        std::optional<DataAction> before; // dispatched after the save, before its end comes
        QStringList sounds;
        bool emptied;
    } cases[] = {
        { "nothing in between", std::nullopt, { "ToggleDown" }, true },
        { "another front", DataAction(SelectPrimaryPhoto { url("bergen.jpg") }), {}, false },
        { "the same front again", DataAction(SelectPrimaryPhoto { url("oslo.jpg") }), {}, false },
    };
    for (const auto& each : cases) {
        // The services are shared by all rounds, so sounds from the round before must not count in
        // this one.
        services_.sounds.clear();
        DataStore store(reducer_, edited);
        context_.attach(store);
        store.dispatch(SaveFlipPhotosWithMetadata {});
        // The dispatch has written the file, but the pair is still full and no sound has played:
        // both wait for the follow-up.
        EXPECT_TRUE(store.state().active()->imageEditing()->hasBothPhotos()) << each.what;
        EXPECT_TRUE(services_.sounds.isEmpty()) << each.what;
        if (each.before) {
            // Dispatched before the queue runs, so the change falls between the save and its end.
            store.dispatch(*each.before);
        }
        // Taken after the change in between, since that newer pair is the one that has to survive.
        const ImageEditingDataRef beforeTheEnd = store.state().active()->imageEditing();
        const std::string output = capturedOutput([&] { runFollowUps(); });
        EXPECT_EQ(services_.sounds, each.sounds) << each.what;
        const ImageEditingDataRef& pair = store.state().active()->imageEditing();
        if (each.emptied) {
            EXPECT_FALSE(pair->primaryPhoto() || pair->secondaryPhoto() || pair->metadata()) << each.what;
        } else {
            EXPECT_EQ(pair, beforeTheEnd) << each.what;
            EXPECT_NE(output.find("The flip photos changed after the save; they stay as they are"), std::string::npos)
                << each.what << output;
        }
        QFile::remove(desktop.filePath("oslo MultiPage.tif"));
        // The round's store is about to be destroyed, so the context goes back to the fixture's
        // before the next round or TearDown uses it.
        context_.attach(followUps_);
    }
}

// With rename by date on, a pair without a date is saved under the front's own name.
TEST_F(FlipPhotoCasesTest, renameByDateWithoutADateKeepsTheFrontsName)
{
    const auto renameByDate = std::make_shared<const SettingsData>(
        std::make_shared<const ImageFileSettingsData>(
            std::vector<ImageType> { ImageType::jpeg }, false, true, SaveLocation::desktop),
        false, nullptr, std::make_shared<RecentlyUsedNLTTags>());
    DataState state = editedPair().copyWith({ .settings = renameByDate });
    // Sets the date to none explicitly, so the test doesn't depend on what the reading of the
    // front found.
    state = reduced(UpdateMetadata { state.active()->imageEditing()->metadata()->withDate(std::nullopt) }, state);
    ASSERT_FALSE(state.active()->imageEditing()->metadata()->metadata()->date());
    const QDir desktop(Paths::desktop());
    // A file left under this name would be in the listing taken next, and the newly saved one
    // would then not show up as added.
    QFile::remove(desktop.filePath("oslo MultiPage.tif"));
    const QStringList before = desktop.entryList(QDir::Files);

    const std::string output = capturedOutput([&] { reduced(SaveFlipPhotosWithMetadata {}, state); });
    EXPECT_NE(output.find("Saved the flip photos to "), std::string::npos) << output;
    // What remains after taking out the earlier names is what the save created, so a file under an
    // unexpected name would be noticed too.
    QStringList added = desktop.entryList(QDir::Files);
    for (const QString& name : before) {
        added.removeOne(name);
    }
    EXPECT_EQ(added, QStringList { "oslo MultiPage.tif" });
    // Lets the end of the save arrive while the test still runs, so the queue is empty afterwards.
    runFollowUps();
    QFile::remove(desktop.filePath("oslo MultiPage.tif"));
}

}
