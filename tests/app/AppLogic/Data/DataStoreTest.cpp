/*
 * Checks how the program's first state is put together from the stored settings, root folders,
 * list files and address books, and how contact names reach it afterwards. The state is returned
 * before the names are known; they follow later through the main queue, so tests run or drain that
 * queue before judging deliveries. The tests work on the real settings folder and the process-wide
 * default database, which is why the fixture clears both before each test. The last tests use the
 * program's own stores, which live until the process ends.
 */
#include "AppLogic/Reducers/DataStore.h"

#include "AppLogic/Services/ContactsLookup.h"
#include "AppLogic/Services/ListFiles.h"
#include "AppLogic/Services/RootFolders.h"
#include "AppLogic/Services/SettingsPersistence.h"
#include "Model/SettingsStorage.h"
#include "base/MainQueue.h"
#include "config/Settings.h"
#include "shell/Stores.h"

#include "CapturedOutput.h"
#include "MainQueueWait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Used for clearing the files and for checking that none exist. Neither use depends on the order.
const QStringList listFiles { "Locations.txt", "Names.txt", "GEDCOM.txt", "Relationships.txt" };

// Creates the parent folders first, so a nested path works in a folder that was just removed. The
// content is complete on disk once the QFile closes at the end of the function.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void writeListFile(const QString& name, const QByteArray& content)
{
    writeFile(ListFiles::filePath(name), content);
}

// Apart from the flag, the values differ from the defaults on purpose: png alone, copies on, and
// documents instead of desktop. A test can thus tell stored settings from default ones.
void storeSettings(bool contactsLookupEnabled)
{
    const auto imageFile = std::make_shared<const ImageFileSettingsData>(
        std::vector<ImageType> { ImageType::png }, true, false, SaveLocation::documents);
    ASSERT_TRUE(SettingsPersistence::persistSettingsData(
        SettingsData(imageFile, contactsLookupEnabled, nullptr, std::make_shared<RecentlyUsedNLTTags>())));
}

// One file in a subfolder holds two cards of different vCard versions. The tests expect both names
// in card order, so the lookup has to descend into folders and read past the first card.
void writeAddressBook()
{
    writeFile(ContactStore::defaultAddressBooksFolder() + "/family/two.vcf",
        "BEGIN:VCARD\nVERSION:3.0\nFN:Rose Miller\nEND:VCARD\nBEGIN:VCARD\nVERSION:4.0\nFN:Carmen Reyes\nEND:VCARD\n");
}

// The lines the list file readers print, in order.
QStringList listReadingLines(const std::string& output)
{
    // Keeps only the start, end and total lines, so other output during start-up does not disturb
    // the comparison.
    QStringList lines;
    for (const QString& line : QString::fromStdString(output).split('\n')) {
        if (line.startsWith("Start ") || line.startsWith("End ") || line.contains(" total: ")) {
            lines << line;
        }
    }
    return lines;
}

// The program's database file in the settings folder, removed while no connection is open.
void removeStandardDatabase()
{
    // The default database is pointed at a temporary file first, so the standard file is no longer
    // the one in use while it is deleted.
    QTemporaryDir aside;
    Database::setDefaultConfiguration({ aside.filePath("aside.sqlite"), Database::currentSchemaVersion });
    const QString file = Database::standardConfiguration().filePath;
    // SQLite keeps its journal, write-ahead log and shared memory in files beside the database.
    // They go too, because a leftover log could be applied to the new database. A file that does
    // not exist is simply passed over.
    for (const char* suffix : { "", "-journal", "-wal", "-shm" }) {
        QFile::remove(file + suffix);
    }
    // Switches back to the program's database before the temporary folder disappears at the end of
    // the function.
    Database::configureDefaultDatabase();
}

// Each test starts without list files, address books or database file in the settings folder.
class DataStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        removeStandardDatabase();
        for (const QString& name : listFiles) {
            QFile::remove(ListFiles::filePath(name));
        }
        QDir(ContactStore::defaultAddressBooksFolder()).removeRecursively();
    }

    void TearDown() override
    {
        // Deliveries still waiting in the queue call back into this fixture through a captured
        // pointer, so they have to run while it exists.
        drainMainQueue();
        QDir(ContactStore::defaultAddressBooksFolder()).removeRecursively();
    }

    // The first state over the program's services, with the address books the maker gives: by
    // default those the user allowed the program to read.
    DataState createState(ContactsLookup::StoreMaker makeContactStore
        = [] { return ContactStore(ContactsAuthorizationStatus::authorized, {}, {}); })
    {
        // All services are the program's own except the contacts lookup, which is swapped so that
        // a test can choose the access status and the answer to the question.
        DataServices services = programDataServices();
        services.lookUpContacts = [contacts = ContactsLookup(std::move(makeContactStore))](
                                      std::function<void(const QStringList&)> deliver) {
            // The lookup gets a way to post its result to the main queue, so names are delivered
            // when that queue runs and not while the state is being created.
            contacts.lookUpNames(
                [](std::function<void()> block) { MainQueue::async(std::move(block)); }, std::move(deliver));
        };
        return initialDataState(services, [this](const QStringList& names) { deliveries.push_back(names); });
    }

    // One entry per delivery. No entry means nothing was delivered, while an entry with an empty
    // list means the lookup ran and found or was allowed nothing.
    std::vector<QStringList> deliveries;
};

}

TEST_F(DataStoreTest, FirstStartGivesTheDefaultsAndStoresNothing)
{
    const DataState state = createState();

    EXPECT_EQ(Database::defaultDatabase().filePath(),
        QDir(Settings::program().settingsFolder.toLocalFile()).filePath("Pelmora.sqlite"));
    EXPECT_FALSE(Database::defaultDatabase().isInMemory());
    // The single folder is a built-in entry with no record behind it, as the database check
    // further down confirms.
    ASSERT_EQ(state.folders()->items().size(), 1u);
    EXPECT_FALSE(state.folders()->items().front()->realmBacked());
    EXPECT_TRUE(state.gallery()->items().empty());
    EXPECT_TRUE(state.globalImages()->taggedHidden());
    EXPECT_TRUE(state.globalImages()->taggedItems().empty());
    EXPECT_EQ(state.active()->description(), "<ActiveData >");
    EXPECT_TRUE(state.places()->places().empty());
    EXPECT_EQ(state.people()->description(), "<PeopleData 0 people >");
    EXPECT_TRUE(state.people()->peopleGedcom().isEmpty());
    EXPECT_TRUE(state.displayedGalleryItems().empty());

    const SettingsData& settings = *state.settings();
    EXPECT_EQ(settings.imageFile()->availableTypes(), Settings::program().defaultImageTypes);
    EXPECT_EQ(
        settings.imageFile()->availableExtensions(), extensionsForImageTypes(Settings::program().defaultImageTypes));
    EXPECT_FALSE(settings.imageFile()->shouldMakeCopy());
    EXPECT_FALSE(settings.imageFile()->shouldUseDateFormat());
    EXPECT_EQ(settings.imageFile()->saveLocation(), SaveLocation::desktop);
    EXPECT_FALSE(settings.contactsLookupEnabled());
    EXPECT_EQ(settings.backupFolder(), nullptr);
    EXPECT_TRUE(settings.recentTags()->people.empty());

    // Reading must not write: the defaults are handed out without a settings record, a folder
    // record or a list file being created.
    EXPECT_EQ(Database::defaultDatabase().first<SettingsStorage>(), nullptr);
    EXPECT_TRUE(Database::defaultDatabase().objects<FolderItem>().empty());
    for (const QString& name : listFiles) {
        EXPECT_FALSE(QFile::exists(ListFiles::filePath(name))) << qPrintable(name);
    }
    // A delivery would come through the main queue, so the queue is emptied before the absence of
    // one means anything.
    drainMainQueue();
    EXPECT_TRUE(deliveries.empty());
}

TEST_F(DataStoreTest, ReadsTheRecordsAndListFilesInOrder)
{
    QTemporaryDir folders;
    QDir(folders.path()).mkpath("Scans");
    auto scans = std::make_shared<FolderItem>();
    scans->setPath(folders.filePath("Scans"));
    // The stored folder carries a bookmark made from its real path, which is why the folder is
    // created on disk first.
    scans->setBookmark(createBookmark(QUrl::fromLocalFile(scans->path())));
    ASSERT_TRUE(RootFolders::storeRootFolder(*scans));
    storeSettings(false);
    writeListFile("Locations.txt", "Paris\nOslo\n");
    writeListFile("Names.txt", "Ann Lee\nBob Stone\n");
    writeListFile("GEDCOM.txt", "Eve Old\n");
    writeListFile("Relationships.txt", "mother\nson\nuncle\n");

    std::optional<DataState> state;
    const std::string output = capturedOutput([&] { state.emplace(createState()); });

    // Places are read first, then people, then the GEDCOM names with the same reader as people,
    // then relationships. The totals 2, 2, 1 and 3 match the lines written above and show which
    // file each block belongs to.
    EXPECT_EQ(listReadingLines(output),
        (QStringList { "Start parcing places string", "Places total: 2", "End parcing places string",
            "Start parcing people string", "Tokens total: 2", "End parcing people string",
            "Start parcing people string", "Tokens total: 1", "End parcing people string",
            "Start parcing relationships string", "Tokens total: 3", "End parcing relationships string" }));

    // The stored folder joins the built-in one, which makes two. The search accepts either
    // position, so the order of the folders is left open.
    ASSERT_EQ(state->folders()->items().size(), 2u);
    EXPECT_TRUE(std::any_of(state->folders()->items().begin(), state->folders()->items().end(),
        [&](const FolderItemRef& item) { return item->realmBacked() && item->path() == scans->path(); }));
    EXPECT_EQ(state->places()->placesListText(), "Paris\nOslo\n");
    EXPECT_EQ(state->people()->people(), (QStringList { "Ann Lee", "Bob Stone" }));
    EXPECT_EQ(state->people()->peopleGedcom(), QStringList { "Eve Old" });
    EXPECT_EQ(state->people()->relationships(), (QStringList { "mother", "son", "uncle" }));
    EXPECT_TRUE(state->people()->contacts().isEmpty());
    EXPECT_TRUE(state->settings()->imageFile()->shouldMakeCopy());
    EXPECT_EQ(state->settings()->imageFile()->saveLocation(), SaveLocation::documents);
    EXPECT_EQ(state->settings()->imageFile()->availableExtensions(), QStringList { "png" });
}

// The same address book is there in both halves, so the stored flag alone decides whether names
// arrive.
TEST_F(DataStoreTest, ContactNamesArriveAfterCreationOnlyWhileLookupIsOn)
{
    writeAddressBook();

    storeSettings(false);
    createState();
    drainMainQueue();
    EXPECT_TRUE(deliveries.empty());

    storeSettings(true);
    const DataState state = createState();
    // With lookup on, the fresh state still has no contacts and nothing has been delivered, since
    // the main queue has not run yet.
    EXPECT_TRUE(state.people()->contacts().isEmpty());
    EXPECT_TRUE(state.settings()->contactsLookupEnabled());
    EXPECT_TRUE(deliveries.empty());
    ASSERT_TRUE(waitOnMainQueue([&] { return !deliveries.empty(); }));
    EXPECT_EQ(deliveries, (std::vector<QStringList> { { "Rose Miller", "Carmen Reyes" } }));
}

TEST_F(DataStoreTest, ContactsAccessIsAskedForUnlessGranted)
{
    writeAddressBook();
    storeSettings(true);
    struct Case {
        const char* name;
        ContactsAuthorizationStatus status;
        // The reply given if the question is put. The denied and restricted cases set it to true
        // and still expect no names, which shows that the answer is not consulted there.
        bool answer;
        QStringList names;
    };
    const Case cases[] = {
        { "not asked yet, granted", ContactsAuthorizationStatus::notDetermined, true,
            { "Rose Miller", "Carmen Reyes" } },
        { "not asked yet, refused", ContactsAuthorizationStatus::notDetermined, false, {} },
        { "denied", ContactsAuthorizationStatus::denied, true, {} },
        { "restricted", ContactsAuthorizationStatus::restricted, true, {} },
    };
    for (const Case& c : cases) {
        // Atomic, so the count holds whichever thread the question is asked on.
        std::atomic<int> questions = 0;
        const bool answer = c.answer;
        const auto status = c.status;
        // The wait below ends as soon as there is a delivery, so one left from the previous case
        // would end it too early.
        deliveries.clear();
        createState([&questions, answer, status] {
            return ContactStore(status, {}, [&questions, answer](auto reply) {
                ++questions;
                reply(answer);
            });
        });
        // A refusal is delivered as well, as one empty list, so every case can wait for the same
        // condition.
        ASSERT_TRUE(waitOnMainQueue([&] { return !deliveries.empty(); })) << c.name;
        EXPECT_EQ(deliveries, std::vector<QStringList> { c.names }) << c.name;
        // Only an undecided status leads to a question, and to exactly one. Denied and restricted
        // are taken as final.
        EXPECT_EQ(questions, c.status == ContactsAuthorizationStatus::notDetermined ? 1 : 0) << c.name;
    }
}

TEST_F(DataStoreTest, TheProgramsStoreIsMadeOnceAndHearsTheContacts)
{
    // The files and settings have to be in place before the first call to dataStore(), because the
    // state is read when the store is made and later calls return that same store.
    writeListFile("Names.txt", "Ann Lee\n");
    writeAddressBook();
    storeSettings(true);

    DataStore& store = dataStore();
    EXPECT_EQ(&dataStore(), &store);
    EXPECT_EQ(store.state().people()->people(), QStringList { "Ann Lee" });

    int published = 0;
    const Disposable subscription = store.subscribe([&](const DataState&) { ++published; });
    // Subscribing publishes the current state at once, which makes the first count. The second
    // comes when the contact names change the state.
    EXPECT_EQ(published, 1);
    // The contact names come back as a command on the store.
    ASSERT_TRUE(waitOnMainQueue([&] { return published == 2; }));
}

TEST_F(DataStoreTest, TheProgramsStoresAreNeverDestroyed)
{
    // In this style the child process starts the test program afresh and runs this test up to the
    // exit statement, so its stores are made anew there and not inherited from earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each subscriber holds a marker that says when it goes; only a destroyed store drops its subscribers.
    struct Marker {
        explicit Marker(const char* name)
            : store(name)
        {
        }
        // Copying is forbidden so that each marker prints its line at most once, when its last
        // shared owner lets go.
        Marker(const Marker&) = delete;
        Marker& operator=(const Marker&) = delete;
        // Writes to stderr because that is the stream the exit check compares with its pattern.
        ~Marker() { std::fprintf(stderr, "%s let its subscribers go\n", store); }
        const char* store;
    };
    // Once the local pointers are reset, only the subscribers hold the markers. std::exit destroys
    // static objects but not local ones, so the subscriptions here stay in force and a marker
    // could speak only if a store were destroyed at exit. The test passes when the exit code is 0
    // and no such line was printed.
    EXPECT_EXIT(
        {
            auto data = std::make_shared<Marker>("dataStore");
            auto interface = std::make_shared<Marker>("interfaceStore");
            auto stateless = std::make_shared<Marker>("statelessActions");
            const Disposable dataSubscription = dataStore().subscribe([data](const DataState&) {});
            const Disposable interfaceSubscription = interfaceStore().subscribe([interface](const InterfaceState&) {});
            const Disposable statelessSubscription
                = statelessActions().subscribe([stateless](const InterfaceStatelessAction&) {});
            data.reset();
            interface.reset();
            stateless.reset();
            std::exit(0);
        },
        testing::ExitedWithCode(0), testing::Not(testing::HasSubstr("let its subscribers go")));
}
