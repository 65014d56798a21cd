/*
 * Runs the reducer cases for people lists, settings, contacts lookup and metadata saving, and
 * checks the new state, the list files and the stored records. There are two routes: the fixture's
 * reduce() hands a state to the case group and gets the next one back, while a CaseTestStore takes
 * dispatched actions and also receives the follow-ups that later work sends. On the second route a
 * test has to wait for, or run, the follow-ups before it looks at state they set. Expected counts
 * of received cases therefore include both the test's own dispatches and the follow-ups.
 */
#include "AppLogic/Services/ContactsLookup.h"
#include "AppLogic/Services/ListFiles.h"
#include "AppLogic/Services/SettingsPersistence.h"
#include "AppLogic/Services/TagReads.h"
#include "Model/SettingsStorage.h"
#include "config/Settings.h"

#include "CapturedOutput.h"
#include "CaseStates.h"
#include "CaseTestStore.h"
#include "MainQueueWait.h"
#include "TemporaryDatabase.h"
#include "TestImages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>
#include <utility>

namespace {

// An absent file gives "<missing>" and an empty one gives "", so a test can tell "never saved"
// from "saved as an empty list".
QString fileText(const QString& name)
{
    QFile file(ListFiles::filePath(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

// The file sits in a subfolder and holds a 3.0 and a 4.0 card, so the lookup has to descend into
// folders and accept both versions. The card order is the order the tests expect in contacts().
// The helper returns void because ASSERT_TRUE needs that.
void writeAddressBook()
{
    const QString path = ContactStore::defaultAddressBooksFolder() + "/family/two.vcf";
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "BEGIN:VCARD\nVERSION:3.0\nFN:Rose Miller\nEND:VCARD\nBEGIN:VCARD\nVERSION:4.0\nFN:Carmen Reyes\nEND:VCARD\n");
}

// Each test has its own database, no list files and no address books.
class PeopleSettingsCasesTest : public testing::Test {
protected:
    // List files and address books lie outside the database, so a fresh database alone would not
    // reset them. A file left by an earlier test would break the checks that expect "<missing>".
    // Removing a file that is not there only returns false, which is ignored.
    void SetUp() override
    {
        const PeopleSettings& files = Settings::people();
        for (const QString& name : { files.peopleFileName, files.relationshipsFileName, files.gedcomFileName }) {
            QFile::remove(ListFiles::filePath(name));
        }
        QDir(ContactStore::defaultAddressBooksFolder()).removeRecursively();
    }

    void TearDown() override { QDir(ContactStore::defaultAddressBooksFolder()).removeRecursively(); }

    // A case of the group with its effects run over test services.
    DataState reduce(const DataAction& action, const DataState& state)
    {
        return cases_.reduce(reducePeopleAndSettingsCases, action, state);
    }

    // Members are destroyed in reverse order, so with this declaration first the database outlives
    // the runner that works on it.
    TemporaryDatabase database_;
    CaseRunner cases_;
};

}

TEST_F(PeopleSettingsCasesTest, ListsAreSavedReadBackAndReloaded)
{
    const PeopleSettings& files = Settings::people();
    CaseTestStore store(caseState());

    store.dispatch(DataActions::UpdatePeople { { "Ann Lee", "Bob Stone" } });
    store.dispatch(DataActions::UpdateRelationships { { "Mom = Rose Miller", "uncle" } });
    store.dispatch(DataActions::UpdatePeopleGedcom { { "Eve Old" } });
    // Kept to compare after the three saves: saving must leave this very people object in the
    // state.
    const PeopleDataRef edited = store.state().people();
    EXPECT_EQ(edited->people(), (QStringList { "Ann Lee", "Bob Stone" }));
    EXPECT_EQ(edited->relationships(), (QStringList { "Mom = Rose Miller", "uncle" }));
    EXPECT_EQ(edited->peopleGedcom(), QStringList { "Eve Old" });
    EXPECT_EQ(fileText(files.peopleFileName), "<missing>") << "editing does not write";

    store.dispatch(DataActions::SavePeople {});
    store.dispatch(DataActions::SaveRelationships {});
    store.dispatch(DataActions::SaveGedcomPeople {});
    EXPECT_EQ(store.state().people(), edited);
    EXPECT_EQ(fileText(files.peopleFileName), "Ann Lee\nBob Stone\n");
    EXPECT_EQ(fileText(files.relationshipsFileName), "Mom = Rose Miller\nuncle\n");
    EXPECT_EQ(fileText(files.gedcomFileName), "Eve Old\n");
    // Three save actions ran, but only two usage events are expected, both with the same name.
    EXPECT_EQ(store.services().usageEvents, (QStringList { "GEDCOMSave", "GEDCOMSave" }));

    // Saving an empty list still leaves a file behind: the text read back is "" and not
    // "<missing>".
    store.dispatch(DataActions::UpdatePeople { {} });
    store.dispatch(DataActions::SavePeople {});
    EXPECT_EQ(fileText(files.peopleFileName), "");

    // The file is changed without the store knowing, so the names can reach the state only if the
    // reload really reads the disk.
    QFile names(ListFiles::filePath(files.peopleFileName));
    ASSERT_TRUE(names.open(QIODevice::WriteOnly));
    names.write("Carl Ray\nDee Fox\n");
    // Closing flushes the names to disk before the reload reads them.
    names.close();
    // Only the list in memory is emptied. The file still holds the two saved lines, which the
    // reload must bring back.
    store.dispatch(DataActions::UpdateRelationships { {} });
    store.dispatch(DataActions::ReloadPeople {});
    store.dispatch(DataActions::ReloadRelationships {});
    EXPECT_TRUE(store.state().people()->people().isEmpty()) << "the lists arrive with the follow-ups";
    // The count of 3 is made of two updates dispatched by this test and one follow-up of the
    // reload. The people reload was dispatched first, so its names are checked after the same
    // wait.
    ASSERT_TRUE(store.waitForCount("updateRelationships", 3));
    EXPECT_EQ(store.state().people()->people(), (QStringList { "Carl Ray", "Dee Fox" }));
    EXPECT_EQ(store.state().people()->relationships(), (QStringList { "Mom = Rose Miller", "uncle" }));

    QFile::remove(ListFiles::filePath(files.peopleFileName));
    store.dispatch(DataActions::ReloadPeople {});
    // The fourth updatePeople comes after two direct updates and the follow-up of the first
    // reload. A missing file reads as an empty list, so the names loaded before are dropped.
    ASSERT_TRUE(store.waitForCount("updatePeople", 4));
    EXPECT_TRUE(store.state().people()->people().isEmpty());
}

// The states form a chain, each reduced from the one before, so a case that reset another case's
// value would show up at the end of the chain.
TEST_F(PeopleSettingsCasesTest, EachSettingsCaseBuildsNewSettingsAndKeepsTheOtherValues)
{
    const DataState start = caseState();
    const DataState documents = reduce(DataActions::UpdateSaveImageLocation { SaveLocation::documents }, start);
    EXPECT_EQ(documents.settings()->imageFile()->saveLocation(), SaveLocation::documents);

    const DataState copying = reduce(DataActions::UpdateMakeCopy { true }, documents);
    const DataState renaming = reduce(DataActions::UpdateRenameUsingDateFormat { true }, copying);
    const DataState typed = reduce(DataActions::UpdateImageTypes { { ImageType::dng, ImageType::jpeg } }, renaming);
    // Sets a value that is already true, to see what a case does when nothing differs.
    const DataState again = reduce(DataActions::UpdateMakeCopy { true }, typed);

    const ImageFileSettingsData& imageFile = *again.settings()->imageFile();
    EXPECT_TRUE(imageFile.shouldMakeCopy());
    EXPECT_TRUE(imageFile.shouldUseDateFormat());
    EXPECT_EQ(imageFile.saveLocation(), SaveLocation::documents);
    // Two image types give three extensions, because jpeg stands for both "jpg" and "jpeg". Their
    // order follows the order of the types.
    EXPECT_EQ(imageFile.availableExtensions(), (QStringList { "dng", "jpg", "jpeg" }));
    // Settings must be a new object in each of these states, while recent tags, people and the
    // active data are still those of the start state. The last state is left out because it is
    // compared with its direct predecessor below.
    for (const DataState* state : { &documents, &copying, &renaming, &typed }) {
        EXPECT_NE(state->settings(), start.settings());
        EXPECT_EQ(state->settings()->recentTags(), start.settings()->recentTags());
        EXPECT_EQ(state->people(), start.people());
        EXPECT_EQ(state->active(), start.active());
    }
    EXPECT_NE(again.settings(), typed.settings()) << "an unchanged value still gives a new settings object";
}

TEST_F(PeopleSettingsCasesTest, ABackupFolderIsRecordedOnlyWhenItExists)
{
    // QTemporaryDir creates its folder at once, so its own path exists, while "not/made" below it
    // is never created.
    QTemporaryDir folders;
    const auto backupFolder = [](const QString& path) {
        auto item = std::make_shared<BackupFolderItem>();
        item->setPath(path);
        return item;
    };
    const DataState start = caseState();

    const auto existing = backupFolder(folders.path());
    const DataState recorded = reduce(DataActions::UpdateBackupFolder { Payload<BackupFolderItem>(existing) }, start);
    EXPECT_EQ(recorded.settings()->backupFolder(), existing);
    EXPECT_EQ(recorded.settings()->imageFile(), start.settings()->imageFile());

    const auto missing = backupFolder(folders.filePath("not/made"));
    // Reduced from the state that already has a folder, so the check shows that a missing folder
    // neither replaces nor clears the recorded one.
    const DataState kept = reduce(DataActions::UpdateBackupFolder { Payload<BackupFolderItem>(missing) }, recorded);
    EXPECT_EQ(kept.settings(), recorded.settings());
}

// Takes the switch through on, on again, off and on. The switch itself changes with the dispatch,
// but the names arrive later in an updateContacts follow-up, hence the waits.
TEST_F(PeopleSettingsCasesTest, SwitchingLookupOnAsksOnceStoresTheAnswerAndFetchesTheNames)
{
    writeAddressBook();
    int questions = 0;
    CaseTestStore store(caseState());
    // Answers yes at once and counts the calls, so the test can prove that the question comes up a
    // single time over all the switching.
    store.services().accessQuestion = [&questions](std::function<void(bool)> reply) {
        ++questions;
        reply(true);
    };
    // The question is asked only while no answer is stored, so the count below means something
    // only from this starting point.
    ASSERT_EQ(SettingsPersistence::loadContactsAuthorization(), ContactsAuthorizationStatus::notDetermined);

    store.dispatch(DataActions::HandleContactsLookupState { true });
    EXPECT_TRUE(store.state().settings()->contactsLookupEnabled());
    ASSERT_TRUE(store.waitForCount("updateContacts", 1));
    EXPECT_EQ(store.state().people()->contacts(), (QStringList { "Rose Miller", "Carmen Reyes" }));
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(SettingsPersistence::loadContactsAuthorization(), ContactsAuthorizationStatus::authorized);

    const SettingsDataRef on = store.state().settings();
    store.dispatch(DataActions::HandleContactsLookupState { true });
    EXPECT_EQ(store.state().settings(), on) << "already on: nothing changes";

    store.dispatch(DataActions::HandleContactsLookupState { false });
    EXPECT_FALSE(store.state().settings()->contactsLookupEnabled());
    // Switching off also sends updateContacts, with an empty list. The count is 2 because the
    // repeated "on" before it sent nothing.
    ASSERT_TRUE(store.waitForCount("updateContacts", 2));
    EXPECT_TRUE(store.state().people()->contacts().isEmpty());

    store.dispatch(DataActions::HandleContactsLookupState { true });
    ASSERT_TRUE(store.waitForCount("updateContacts", 3));
    EXPECT_EQ(store.state().people()->contacts().size(), 2);
    EXPECT_EQ(questions, 1) << "the stored answer is not asked again";
    // Runs whatever is still queued, so that a surplus delivery would raise the count above the 3
    // already seen.
    store.runFollowUps();
    EXPECT_EQ(store.receivedCount("updateContacts"), 3);
}

// Sources stored in the settings are read in addition to the default folder, whose names come
// first.
TEST_F(PeopleSettingsCasesTest, AddressBooksAddedInTheSettingsAreRead)
{
    writeAddressBook();
    QTemporaryDir elsewhere;
    QFile single(elsewhere.filePath("single.vcf"));
    ASSERT_TRUE(single.open(QIODevice::WriteOnly));
    single.write("BEGIN:VCARD\nVERSION:3.0\nFN:Luis Reyes\nEND:VCARD\n");
    single.close();
    // The second source does not exist. It must add no names and must not stop the other sources
    // from being read.
    ASSERT_TRUE(SettingsPersistence::storeContactsSources({ single.fileName(), elsewhere.filePath("gone") }));
    // With the permission already stored, the lookup can start without a question, so the test
    // sets no accessQuestion.
    ASSERT_TRUE(SettingsPersistence::storeContactsAuthorization(ContactsAuthorizationStatus::authorized));
    CaseTestStore store(caseState());

    store.dispatch(DataActions::HandleContactsLookupState { true });
    ASSERT_TRUE(store.waitForCount("updateContacts", 1));
    EXPECT_EQ(store.state().people()->contacts(), (QStringList { "Rose Miller", "Carmen Reyes", "Luis Reyes" }));
}

// The reply is held back, so the test decides when the answer arrives relative to the switch. It
// covers a late yes after switching off, then a refusal, then a new question that is granted.
TEST_F(PeopleSettingsCasesTest, ARefusalIsStoredAndALateAnswerDoesNotRefillTheContacts)
{
    writeAddressBook();
    // Guards pendingReply, which the question handler fills and answered() empties.
    std::mutex mutex;
    std::function<void(bool)> pendingReply;
    const auto answered = [&]() -> std::function<void(bool)> {
        std::lock_guard lock(mutex);
        // Taking the reply leaves an empty function behind, so the next wait ends only when a new
        // question has been asked.
        return std::exchange(pendingReply, {});
    };
    CaseTestStore store(caseState());
    store.services().accessQuestion = [&](std::function<void(bool)> reply) {
        std::lock_guard lock(mutex);
        pendingReply = std::move(reply);
    };

    store.dispatch(DataActions::HandleContactsLookupState { true });
    std::function<void(bool)> reply;
    // The condition assigns reply on each try. It stays empty until the question has been asked,
    // and afterwards holds the function that answers it.
    ASSERT_TRUE(waitOnMainQueue([&] { return (reply = answered()) != nullptr; }));
    // The switch goes off while the question is still open, so the yes that follows is stored as
    // the answer but must not bring names in.
    store.dispatch(DataActions::HandleContactsLookupState { false });
    reply(true);
    // No updateContacts is expected for the late answer, so the stored permission is the only sign
    // that it was handled.
    ASSERT_TRUE(store.runFollowUpsUntil(
        [] { return SettingsPersistence::loadContactsAuthorization() == ContactsAuthorizationStatus::authorized; }));
    store.runFollowUps();
    EXPECT_EQ(store.receivedCount("updateContacts"), 1) << "only the switch-off's empty list";
    EXPECT_TRUE(store.state().people()->contacts().isEmpty());

    // The late yes was stored, so without this reset the next switch-on would not ask.
    ASSERT_TRUE(SettingsPersistence::storeContactsAuthorization(ContactsAuthorizationStatus::notDetermined));
    store.dispatch(DataActions::HandleContactsLookupState { true });
    ASSERT_TRUE(waitOnMainQueue([&] { return (reply = answered()) != nullptr; }));
    reply(false);
    // The first updateContacts came from switching off, the second is the empty list sent after
    // the refusal.
    ASSERT_TRUE(store.waitForCount("updateContacts", 2));
    EXPECT_TRUE(store.state().people()->contacts().isEmpty());
    EXPECT_EQ(SettingsPersistence::loadContactsAuthorization(), ContactsAuthorizationStatus::denied);
    EXPECT_TRUE(store.state().settings()->contactsLookupEnabled()) << "the switch stays on";

    // The refusal left the switch on, and turning on a switch that is already on does nothing, so
    // it has to go off first.
    store.dispatch(DataActions::HandleContactsLookupState { false });
    store.dispatch(DataActions::HandleContactsLookupState { true });
    ASSERT_TRUE(waitOnMainQueue([&] { return (reply = answered()) != nullptr; }))
        << "turning the switch on again after a refusal asks again";
    reply(true);
    // Two more than before: the empty list of switching off, then the names after the yes.
    ASSERT_TRUE(store.waitForCount("updateContacts", 4));
    EXPECT_EQ(store.state().people()->contacts(), (QStringList { "Rose Miller", "Carmen Reyes" }));
    EXPECT_EQ(SettingsPersistence::loadContactsAuthorization(), ContactsAuthorizationStatus::authorized);
}

// The group is called without the runner and only the resulting state is used. value() requires
// that the group handles the action. The settings are then written as a whole, which must leave
// the separately stored refusal alone.
TEST_F(PeopleSettingsCasesTest, TheStoredAnswerSurvivesSettingsWrites)
{
    ASSERT_TRUE(SettingsPersistence::storeContactsAuthorization(ContactsAuthorizationStatus::denied));
    const DataState changed
        = reducePeopleAndSettingsCases(DataActions::UpdateMakeCopy { true }, caseState()).value().state;
    ASSERT_TRUE(SettingsPersistence::persistSettingsData(*changed.settings()));
    EXPECT_EQ(SettingsPersistence::loadContactsAuthorization(), ContactsAuthorizationStatus::denied);
    EXPECT_TRUE(SettingsPersistence::loadSettingsData()->imageFile()->shouldMakeCopy());
}

// The data reducer writes the settings record whenever a command replaced the settings, into
// the one record, and not for other commands.
TEST_F(PeopleSettingsCasesTest, TheSettingsRecordIsRewrittenAfterEachSettingsCommand)
{
    TestDataReducer reducer;
    DataState state = caseState();
    // This action belongs to the data reducer too but replaces no settings, so it must not create
    // the record.
    state = reducer(DataActions::HideTaggedItems { false }, state);
    EXPECT_FALSE(Database::defaultDatabase().first<SettingsStorage>()) << "no settings command, nothing stored";

    state = reducer(DataActions::UpdateSaveImageLocation { SaveLocation::documents }, state);
    EXPECT_EQ(Database::defaultDatabase().objects<SettingsStorage>().size(), 1u);
    EXPECT_EQ(SettingsPersistence::loadSettingsData()->imageFile()->saveLocation(), SaveLocation::documents);
    EXPECT_FALSE(SettingsPersistence::loadSettingsData()->imageFile()->shouldMakeCopy());

    state = reducer(DataActions::UpdateMakeCopy { true }, state);
    state = reducer(DataActions::UpdateImageTypes { { ImageType::png } }, state);
    // Three settings commands have run by now, and the record must have been rewritten each time,
    // not added to.
    EXPECT_EQ(Database::defaultDatabase().objects<SettingsStorage>().size(), 1u);
    // Read back from the database rather than from the state, so values of all three commands must
    // have survived the later writes.
    const SettingsDataRef stored = SettingsPersistence::loadSettingsData();
    EXPECT_EQ(stored->imageFile()->saveLocation(), SaveLocation::documents);
    EXPECT_TRUE(stored->imageFile()->shouldMakeCopy());
    EXPECT_EQ(stored->imageFile()->availableExtensions(), QStringList { "png" });
}

// The gallery holds a, b, c and a missing image, and all but c are selected. Tagging should
// succeed for a and b, leave c alone and fail for the missing one.
TEST_F(PeopleSettingsCasesTest, SavingTheMetadataToTheSelectionTagsItsImagesAndKeepsCopies)
{
    QTemporaryDir folder;
    QDir(folder.path()).mkpath("photos");
    QDir(folder.path()).mkpath("backup");
    auto photos = std::make_shared<FolderItem>();
    photos->setPath(folder.filePath("photos"));
    auto backup = std::make_shared<BackupFolderItem>();
    backup->setPath(folder.filePath("backup"));
    GalleryItemSet items;
    GalleryItemSet selection;
    for (const char* name : { "a.tif", "b.tif", "c.tif" }) {
        const QString path = folder.filePath(QStringLiteral("photos/") + name);
        writeTestTiff(path, {});
        auto item = std::make_shared<GalleryItem>(QUrl::fromLocalFile(path), photos);
        items.insert(item);
        if (name[0] != 'c') {
            selection.insert(item);
        }
    }
    // No file is written for this item, so its tagging has to fail although it is selected.
    const auto gone = std::make_shared<GalleryItem>(QUrl::fromLocalFile(folder.filePath("photos/gone.tif")), photos);
    items.insert(gone);
    selection.insert(gone);
    // This date comes back as the "(2019-05-06)" at the start of the new file names.
    const QDateTime date(QDate(2019, 5, 6), QTime(8, 0));
    const auto metadata = ReadableMetadata::fromFile(
        Metadata().with({ .date = date, .describe = QStringLiteral("Picnic"), .people = QStringList { "Ann Lee" } }));
    const DataState paired = withPair(caseState(), folder.filePath("back.tif"), metadata);
    // Both flags of the image file settings are on and a backup folder is set, which is why copies
    // and dated names are expected below.
    const DataState start = paired.copyWith({ .gallery = std::make_shared<const GalleryData>(items),
        .active
        = std::make_shared<const ActiveData>(photos, selection, nullptr, paired.active()->imageEditing(), nullptr),
        .settings = std::make_shared<const SettingsData>(
            std::make_shared<const ImageFileSettingsData>(
                std::vector<ImageType> { ImageType::tiff }, true, true, SaveLocation::desktop),
            false, backup, std::make_shared<RecentlyUsedNLTTags>()) });

    const DataState saved = reduce(DataActions::SaveMetedataToSelectedGalleryItems {}, start);

    EXPECT_EQ(saved.active()->folder(), photos);
    EXPECT_TRUE(saved.active()->galleryItems().empty());
    EXPECT_EQ(saved.active()->imageEditing(), nullptr);
    // The copies keep the names the images had before they were renamed.
    EXPECT_EQ(QDir(folder.filePath("backup")).entryList(QDir::Files, QDir::Name), (QStringList { "a.tif", "b.tif" }));
    const QStringList renamed = QDir(folder.filePath("photos")).entryList({ "(2019-05-06)*.tif" }, QDir::Files);
    ASSERT_EQ(renamed.size(), 2);
    EXPECT_EQ(saved.globalImages()->taggedItems().size(), 2u);
    // Two renamed images, the unselected c and the missing one make four, so the old a and b
    // entries must have been replaced and not kept beside the new ones.
    ASSERT_EQ(saved.gallery()->items().size(), 4u);
    EXPECT_TRUE(saved.gallery()->items().contains(gone)) << "an image that could not be tagged stays in the gallery";
    // Tagged items must be the same objects as in the gallery, point at the renamed files and have
    // the description written into those files.
    for (const GalleryItemRef& item : saved.globalImages()->taggedItems()) {
        EXPECT_TRUE(saved.gallery()->items().contains(item));
        EXPECT_TRUE(renamed.contains(item->imageUrl().fileName())) << qPrintable(item->imageUrl().fileName());
        EXPECT_EQ(item->folder(), photos);
        const ReadableMetadataRef written = readImageMetadata(item->imageUrl());
        ASSERT_NE(written, nullptr);
        EXPECT_EQ(written->metadata()->describe(), "Picnic");
    }
    EXPECT_TRUE(QFile::exists(folder.filePath("photos/c.tif")));

    // The same gallery and selection without a pair, so there is no metadata to write. The action
    // must print a message and leave the state as it was.
    const DataState unpaired = start.copyWith(
        { .active = std::make_shared<const ActiveData>(photos, selection, nullptr, nullptr, nullptr) });
    // capturedOutput returns the printed text, so the reduced state has to leave the lambda
    // through this variable.
    std::optional<DataState> unchanged;
    const std::string output
        = capturedOutput([&] { unchanged = reduce(DataActions::SaveMetedataToSelectedGalleryItems {}, unpaired); });
    EXPECT_NE(output.find("Failed to create metadata writer for active state: <ActiveData "), std::string::npos);
    EXPECT_EQ(unchanged->active(), unpaired.active());
    EXPECT_EQ(unchanged->gallery(), unpaired.gallery());
}
