#include "AppLogic/Reducers/ContactsLookup.h"
#include "AppLogic/Reducers/ListFiles.h"
#include "AppLogic/Reducers/SettingsPersistence.h"
#include "Model/SettingsStorage.h"
#include "shell/Analytics.h"
#include "shell/Settings.h"

#include "CaseStates.h"
#include "CaseTestStore.h"
#include "TemporaryDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>
#include <utility>

namespace {

QString fileText(const QString& name)
{
    QFile file(ListFiles::filePath(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

void writeAddressBook()
{
    const QString path = ContactStore::defaultAddressBooksFolder() + "/family/two.vcf";
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("BEGIN:VCARD\nVERSION:3.0\nFN:Rose Miller\nEND:VCARD\nBEGIN:VCARD\nVERSION:4.0\nFN:Carmen Reyes\nEND:VCARD\n");
}

// Each test has its own database, no list files and no address books; usage events are collected.
class PeopleSettingsCasesTest : public testing::Test {
protected:
    void SetUp() override
    {
        const PeopleSettings& files = Settings::people();
        for (const QString& name : { files.peopleFileName, files.relationshipsFileName, files.gedcomFileName }) {
            QFile::remove(ListFiles::filePath(name));
        }
        QDir(ContactStore::defaultAddressBooksFolder()).removeRecursively();
        previousSink_ = UsageReporter::replaceSink([this](const QString& name) { events << name; });
    }

    void TearDown() override
    {
        drainMainQueue();
        UsageReporter::replaceSink(previousSink_);
        ContactsLookup::useAccessQuestion({});
        QDir(ContactStore::defaultAddressBooksFolder()).removeRecursively();
    }

    TemporaryDatabase database_;
    UsageReporter::Sink previousSink_;
    QStringList events;
};

}

TEST_F(PeopleSettingsCasesTest, ListsAreSavedReadBackAndReloaded)
{
    const PeopleSettings& files = Settings::people();
    CaseTestStore store(caseState());

    store.dispatch(DataActions::UpdatePeople { { "Ann Lee", "Bob Stone" } });
    store.dispatch(DataActions::UpdateRelationships { { "Mom = Rose Miller", "uncle" } });
    store.dispatch(DataActions::UpdatePeopleGedcom { { "Eve Old" } });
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
    EXPECT_EQ(events, (QStringList { "GEDCOMSave", "GEDCOMSave" }));

    store.dispatch(DataActions::UpdatePeople { {} });
    store.dispatch(DataActions::SavePeople {});
    EXPECT_EQ(fileText(files.peopleFileName), "");

    QFile names(ListFiles::filePath(files.peopleFileName));
    ASSERT_TRUE(names.open(QIODevice::WriteOnly));
    names.write("Carl Ray\nDee Fox\n");
    names.close();
    store.dispatch(DataActions::UpdateRelationships { {} });
    store.dispatch(DataActions::ReloadPeople {});
    store.dispatch(DataActions::ReloadRelationships {});
    EXPECT_TRUE(store.state().people()->people().isEmpty()) << "the lists arrive with the follow-ups";
    ASSERT_TRUE(store.waitForCount("updateRelationships", 3));
    EXPECT_EQ(store.state().people()->people(), (QStringList { "Carl Ray", "Dee Fox" }));
    EXPECT_EQ(store.state().people()->relationships(), (QStringList { "Mom = Rose Miller", "uncle" }));

    QFile::remove(ListFiles::filePath(files.peopleFileName));
    store.dispatch(DataActions::ReloadPeople {});
    ASSERT_TRUE(store.waitForCount("updatePeople", 4));
    EXPECT_TRUE(store.state().people()->people().isEmpty());
}

TEST_F(PeopleSettingsCasesTest, EachSettingsCaseBuildsNewSettingsAndKeepsTheOtherValues)
{
    const DataState start = caseState();
    const auto reduce = [](const DataAction& action, const DataState& state) {
        return reducePeopleAndSettingsCases(action, state).value();
    };
    const DataState documents = reduce(DataActions::UpdateSaveImageLocation { SaveLocation::documents }, start);
    EXPECT_EQ(documents.settings()->imageFile()->saveLocation(), SaveLocation::documents);

    const DataState copying = reduce(DataActions::UpdateMakeCopy { true }, documents);
    const DataState renaming = reduce(DataActions::UpdateRenameUsingDateFormat { true }, copying);
    const DataState typed = reduce(DataActions::UpdateImageTypes { { ImageType::dng, ImageType::jpeg } }, renaming);
    const DataState again = reduce(DataActions::UpdateMakeCopy { true }, typed);

    const ImageFileSettingsData& imageFile = *again.settings()->imageFile();
    EXPECT_TRUE(imageFile.shouldMakeCopy());
    EXPECT_TRUE(imageFile.shouldUseDateFormat());
    EXPECT_EQ(imageFile.saveLocation(), SaveLocation::documents);
    EXPECT_EQ(imageFile.availableExtensions(), (QStringList { "dng", "jpg", "jpeg" }));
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
    QTemporaryDir folders;
    const auto backupFolder = [](const QString& path) {
        auto item = std::make_shared<BackupFolderItem>();
        item->setPath(path);
        return item;
    };
    const DataState start = caseState();

    const auto existing = backupFolder(folders.path());
    const DataState recorded
        = reducePeopleAndSettingsCases(DataActions::UpdateBackupFolder { Payload<BackupFolderItem>(existing) }, start).value();
    EXPECT_EQ(recorded.settings()->backupFolder(), existing);
    EXPECT_EQ(recorded.settings()->imageFile(), start.settings()->imageFile());

    const auto missing = backupFolder(folders.filePath("not/made"));
    const DataState kept
        = reducePeopleAndSettingsCases(DataActions::UpdateBackupFolder { Payload<BackupFolderItem>(missing) }, recorded).value();
    EXPECT_EQ(kept.settings(), recorded.settings());
}

TEST_F(PeopleSettingsCasesTest, SwitchingLookupOnAsksOnceStoresTheAnswerAndFetchesTheNames)
{
    writeAddressBook();
    int questions = 0;
    ContactsLookup::useAccessQuestion([&questions](std::function<void(bool)> reply) {
        ++questions;
        reply(true);
    });
    CaseTestStore store(caseState());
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
    ASSERT_TRUE(store.waitForCount("updateContacts", 2));
    EXPECT_TRUE(store.state().people()->contacts().isEmpty());

    store.dispatch(DataActions::HandleContactsLookupState { true });
    ASSERT_TRUE(store.waitForCount("updateContacts", 3));
    EXPECT_EQ(store.state().people()->contacts().size(), 2);
    EXPECT_EQ(questions, 1) << "the stored answer is not asked again";
    drainMainQueue();
    EXPECT_EQ(store.receivedCount("updateContacts"), 3);
}

TEST_F(PeopleSettingsCasesTest, ARefusalIsStoredAndALateAnswerDoesNotRefillTheContacts)
{
    writeAddressBook();
    std::mutex mutex;
    std::function<void(bool)> pendingReply;
    ContactsLookup::useAccessQuestion([&](std::function<void(bool)> reply) {
        std::lock_guard lock(mutex);
        pendingReply = std::move(reply);
    });
    const auto answered = [&]() -> std::function<void(bool)> {
        std::lock_guard lock(mutex);
        return std::exchange(pendingReply, {});
    };
    CaseTestStore store(caseState());

    store.dispatch(DataActions::HandleContactsLookupState { true });
    std::function<void(bool)> reply;
    ASSERT_TRUE(waitOnMainQueue([&] { return (reply = answered()) != nullptr; }));
    store.dispatch(DataActions::HandleContactsLookupState { false });
    reply(true);
    ASSERT_TRUE(waitOnMainQueue([] {
        return SettingsPersistence::loadContactsAuthorization() == ContactsAuthorizationStatus::authorized;
    }));
    drainMainQueue();
    EXPECT_EQ(store.receivedCount("updateContacts"), 1) << "only the switch-off's empty list";
    EXPECT_TRUE(store.state().people()->contacts().isEmpty());

    ASSERT_TRUE(SettingsPersistence::storeContactsAuthorization(ContactsAuthorizationStatus::notDetermined));
    store.dispatch(DataActions::HandleContactsLookupState { true });
    ASSERT_TRUE(waitOnMainQueue([&] { return (reply = answered()) != nullptr; }));
    reply(false);
    ASSERT_TRUE(store.waitForCount("updateContacts", 2));
    EXPECT_TRUE(store.state().people()->contacts().isEmpty());
    EXPECT_EQ(SettingsPersistence::loadContactsAuthorization(), ContactsAuthorizationStatus::denied);
    EXPECT_TRUE(store.state().settings()->contactsLookupEnabled()) << "the switch stays on";

    store.dispatch(DataActions::HandleContactsLookupState { false });
    store.dispatch(DataActions::HandleContactsLookupState { true });
    ASSERT_TRUE(store.waitForCount("updateContacts", 4));
    EXPECT_EQ(answered(), nullptr) << "a stored refusal is not asked again";
    EXPECT_TRUE(store.state().people()->contacts().isEmpty());
}

TEST_F(PeopleSettingsCasesTest, TheStoredAnswerSurvivesSettingsWrites)
{
    ASSERT_TRUE(SettingsPersistence::storeContactsAuthorization(ContactsAuthorizationStatus::denied));
    const DataState changed = reducePeopleAndSettingsCases(DataActions::UpdateMakeCopy { true }, caseState()).value();
    ASSERT_TRUE(SettingsPersistence::persistSettingsData(*changed.settings()));
    EXPECT_EQ(SettingsPersistence::loadContactsAuthorization(), ContactsAuthorizationStatus::denied);
    EXPECT_TRUE(SettingsPersistence::loadSettingsData()->imageFile()->shouldMakeCopy());
}
