/*
 * Tests the Database class against real SQLite files: creating and reopening them, adding,
 * updating and removing records, rolling back failed writes, and recovering when a file is
 * damaged, too new or impossible to open. Most checks write through one Database object and then
 * read through another, or through a bare SQLite connection, so that they see the file itself.
 * Where two openings follow each other, an inner block closes the first before the second begins.
 * Messages that Database prints are captured from standard output and searched for their key
 * words.
 */
#include "Model/Database.h"
#include "Model/FolderItem.h"
#include "Model/SettingsStorage.h"
#include "config/Settings.h"

#include "TemporaryDatabase.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// The bookmark is simply the path's bytes, so a test can predict it without a real folder on disk.
// The item has no row id until a write adds it.
std::shared_ptr<FolderItem> folder(const QString& path)
{
    auto item = std::make_shared<FolderItem>();
    item->setPath(path);
    item->setBookmark(path.toUtf8());
    item->setRealmBacked(true);
    return item;
}

// Keeps the order of the items, so comparing the result checks the sequence of the records as well
// as their contents.
QStringList paths(const std::vector<std::shared_ptr<FolderItem>>& items)
{
    QStringList result;
    for (const auto& item : items) {
        result << item->path();
    }
    return result;
}

// Runs one statement on the file through a connection of its own and gives the first column.
QString query(const QString& file, const char* sql)
{
    sqlite3* connection = nullptr;
    QString result;
    // sqlite3_open creates a file that does not exist yet, which lets a test build a database from
    // nothing with this helper alone.
    if (sqlite3_open(QFile::encodeName(file).constData(), &connection) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW) {
            // The text belongs to the statement and is gone after sqlite3_finalize, so it is
            // copied into the QString first. SQLite converts numbers on the way: a user_version of
            // 2 arrives as "2".
            result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        }
        // Finalizing comes before closing because sqlite3_close refuses while a statement is open.
        // A null statement, left by a failed prepare, is accepted.
        sqlite3_finalize(statement);
    }
    sqlite3_close(connection);
    return result;
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Gives each test a fresh folder, removed with the fixture, so that no database file is carried
// over from one test to the next.
class DatabaseFile : public testing::Test {
protected:
    QTemporaryDir folder_;
    Database::Configuration configuration() const
    {
        // This only names the file and does not create it. Repeated calls give the same path,
        // which is how a test reopens its database.
        return { folder_.filePath("Pelmora.sqlite"), Database::currentSchemaVersion };
    }
};

}

TEST_F(DatabaseFile, NewFileHasSchemaVersion2InWalMode)
{
    {
        // The block closes the database before the file is examined from outside.
        Database database(configuration());
        EXPECT_FALSE(database.openingProblem());
        EXPECT_FALSE(database.isInMemory());
    }
    EXPECT_EQ(query(configuration().filePath, "PRAGMA user_version"), "2");
    // The WAL mode is recorded in the file itself, so a separate connection sees it too.
    EXPECT_EQ(query(configuration().filePath, "PRAGMA journal_mode"), "wal");
}

TEST_F(DatabaseFile, SettingsRecordWithEveryFieldSurvivesReopening)
{
    {
        Database database(configuration());
        SettingsStorage storage;
        // The flags, the location, the backup folder and the recent tags get values that a fresh
        // record does not have, so a field lost on the way to the file shows up as a difference
        // after reopening.
        storage.setTypesData(SettingsStorage::encodeAvailableTypes({ ImageType::jpeg, ImageType::dng }));
        storage.setShouldMakeCopy(true);
        storage.setShouldUseDateFormat(true);
        storage.setContactsLookupEnabled(true);
        auto backup = std::make_shared<BackupFolderItem>();
        backup->setPath("/backups/Dunvale");
        backup->setBookmark(QByteArray("/backups/Dunvale"));
        storage.setBackupFolder(backup);
        storage.setSaveImageLocation(1);
        storage.setRecentTagsEncoded(QStringLiteral("{\"people\":[],\"places\":[],\"dates\":[]}"));
        storage.setContactsAuthorization(ContactsAuthorizationStatus::denied);
        storage.setContactsSources({ "/books/family", "/books/work.vcf" });
        ASSERT_TRUE(database.write([&] { database.add(storage); }));
        EXPECT_TRUE(storage.rowId());
        // Only the settings record was added by hand; the row id here shows that the nested backup
        // folder was stored with it.
        EXPECT_TRUE(backup->rowId());
    }
    Database reopened(configuration());
    const auto storage = reopened.first<SettingsStorage>();
    ASSERT_TRUE(storage);
    EXPECT_EQ(SettingsStorage::decodeAvailableTypes(storage->typesData(), Settings::program().defaultImageTypes),
        (std::vector { ImageType::jpeg, ImageType::dng }));
    EXPECT_TRUE(storage->shouldMakeCopy());
    EXPECT_TRUE(storage->shouldUseDateFormat());
    EXPECT_TRUE(storage->contactsLookupEnabled());
    ASSERT_TRUE(storage->backupFolder());
    EXPECT_EQ(storage->backupFolder()->className(), "BackupFolderItem");
    EXPECT_EQ(storage->backupFolder()->path(), "/backups/Dunvale");
    EXPECT_EQ(storage->backupFolder()->bookmark(), QByteArray("/backups/Dunvale"));
    EXPECT_EQ(storage->saveImageLocation(), 1);
    EXPECT_EQ(storage->recentTagsEncoded(), QStringLiteral("{\"people\":[],\"places\":[],\"dates\":[]}"));
    EXPECT_EQ(storage->contactsAuthorization(), ContactsAuthorizationStatus::denied);
    EXPECT_EQ(storage->contactsSources(), (QStringList { "/books/family", "/books/work.vcf" }));
    EXPECT_TRUE(reopened.objects<FolderItem>().empty()) << "a backup folder is no root folder";
}

// The table is built by hand without the contacts authorization and sources columns, yet
// user_version is already 2. The version number therefore cannot reveal the gap, and opening has
// to compare the columns themselves.
TEST_F(DatabaseFile, ASettingsTableOfAnEarlierVersionGainsTheNewColumn)
{
    sqlite3* connection = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(configuration().filePath).constData(), &connection), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(connection,
            "CREATE TABLE \"SettingsStorage\" (id INTEGER PRIMARY KEY, \"typesData\" BLOB NOT NULL DEFAULT x'5b5d', "
            "\"shouldMakeCopy\" INTEGER NOT NULL DEFAULT 0, \"shouldUseDateFormat\" INTEGER NOT NULL DEFAULT 0, "
            "\"contactsLookupEnabled\" INTEGER NOT NULL DEFAULT 0, \"backupFolder\" INTEGER, "
            "\"_saveImageLocation\" INTEGER NOT NULL DEFAULT 0, \"recentTagsEncoded\" TEXT);"
            "INSERT INTO \"SettingsStorage\" (\"shouldMakeCopy\", \"_saveImageLocation\") VALUES (1, 1);"
            "PRAGMA user_version = 2;",
            nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(connection);

    Database database(configuration());
    EXPECT_FALSE(database.openingProblem());
    const auto storage = database.first<SettingsStorage>();
    ASSERT_TRUE(storage);
    // The row inserted by hand must survive the change of the table: both of its values of 1 are
    // still there, and the column that was added reads as its default.
    EXPECT_TRUE(storage->shouldMakeCopy());
    EXPECT_EQ(storage->saveImageLocation(), 1);
    EXPECT_EQ(storage->contactsAuthorization(), ContactsAuthorizationStatus::notDetermined);
    storage->setContactsAuthorization(ContactsAuthorizationStatus::authorized);
    // The record already has a row, so addOrUpdate is needed; a plain add would leave the stored
    // values as they were.
    ASSERT_TRUE(database.write([&] { database.addOrUpdate(*storage); }));
    EXPECT_EQ(database.first<SettingsStorage>()->contactsAuthorization(), ContactsAuthorizationStatus::authorized);
}

TEST_F(DatabaseFile, FreshRecordHasTheDefaults)
{
    // No database is opened here: these are the values the object has from construction, before
    // anything is stored or read.
    const SettingsStorage storage;
    EXPECT_TRUE(
        SettingsStorage::decodeAvailableTypes(storage.typesData(), Settings::program().defaultImageTypes).empty());
    EXPECT_FALSE(storage.shouldMakeCopy() || storage.shouldUseDateFormat() || storage.contactsLookupEnabled());
    EXPECT_FALSE(storage.backupFolder());
    EXPECT_EQ(storage.saveImageLocation(), 0);
    EXPECT_FALSE(storage.recentTagsEncoded());
}

TEST_F(DatabaseFile, FoldersKeepTheirOrderAndDeletedOnesStayReadable)
{
    // Declared outside the block so that the item outlives both its row and the Database object
    // that stored it.
    std::shared_ptr<FolderItem> second;
    {
        Database database(configuration());
        const auto first = folder("/a/Scans");
        second = folder("/b/Scans");
        const auto third = folder("/c/Pictures");
        ASSERT_TRUE(database.write([&] {
            database.add(*first);
            database.add(*second);
            database.add(*third);
        }));
        EXPECT_EQ(paths(database.objects<FolderItem>()), QStringList({ "/a/Scans", "/b/Scans", "/c/Pictures" }));

        ASSERT_TRUE(database.write([&] { database.remove(*second); }));
        // Removal clears the row id but nothing else, so the path and bookmark can still be read
        // below after the database is closed.
        EXPECT_FALSE(second->rowId());
    }
    EXPECT_EQ(second->path(), "/b/Scans");
    EXPECT_EQ(second->bookmark(), QByteArray("/b/Scans"));

    Database reopened(configuration());
    const auto stored = reopened.objects<FolderItem>();
    EXPECT_EQ(paths(stored), QStringList({ "/a/Scans", "/c/Pictures" }));
    for (const auto& item : stored) {
        // Items read from the file are marked as backed by the database, but their sub-folders are
        // not listed yet.
        EXPECT_TRUE(item->realmBacked());
        EXPECT_FALSE(item->loaded());
    }
}

TEST_F(DatabaseFile, AddLeavesAStoredRecordAndAddOrUpdateWritesIt)
{
    Database database(configuration());
    const auto item = folder("/old");
    ASSERT_TRUE(database.write([&] { database.add(*item); }));
    // Changes the object in memory only. The add that follows succeeds but skips an item that has
    // a row, so the file still says "/old"; addOrUpdate then writes "/changed" into the same row,
    // and the list keeps one entry.
    item->setPath("/changed");
    ASSERT_TRUE(database.write([&] { database.add(*item); }));
    EXPECT_EQ(paths(database.objects<FolderItem>()), QStringList({ "/old" }));
    ASSERT_TRUE(database.write([&] { database.addOrUpdate(*item); }));
    EXPECT_EQ(paths(database.objects<FolderItem>()), QStringList({ "/changed" }));
}

TEST_F(DatabaseFile, ChangesOutsideAWriteAreRefused)
{
    Database database(configuration());
    const auto item = folder("/outside");
    testing::internal::CaptureStdout();
    // Called without write on purpose. The refusal is reported only as a printed message, and the
    // item must stay without a row id, or it would later pass for a stored one.
    database.add(*item);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("outside a write transaction"), std::string::npos) << output;
    EXPECT_FALSE(item->rowId());
    EXPECT_TRUE(database.objects<FolderItem>().empty());
}

TEST_F(DatabaseFile, AFailedWriteStoresNothingAndTakesRowIdsBack)
{
    Database database(configuration());
    // Takes the table away through another connection while the database is open. The settings
    // table remains, so the first add in the write below can succeed and only the second one
    // fails.
    query(configuration().filePath, "DROP TABLE FolderItem");
    SettingsStorage storage;
    const auto item = folder("/lost");
    testing::internal::CaptureStdout();
    const bool written = database.write([&] {
        database.add(storage);
        database.add(*item);
    });
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(written);
    EXPECT_NE(output.find("Database write failed"), std::string::npos) << output;
    // The first add had a row to point to until the rollback. Its id has to be taken back, because
    // an object with a stale id would be treated as stored and skipped by a later add.
    EXPECT_FALSE(storage.rowId());
    EXPECT_FALSE(database.first<SettingsStorage>()) << "the first add was rolled back with the second";
}

TEST_F(DatabaseFile, DamagedFileIsKeptAsideAndANewOneStarted)
{
    // Pairs a kind of damage with a name for the failure messages. Each damage function receives
    // the path and must leave an unusable file there with no connection open.
    struct Case {
        const char* name;
        std::function<void(const QString&)> damage;
    };
    const Case cases[] = {
        { "not a database",
            [](const QString& path) {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(QByteArray(8192, 'x'));
            } },
        { "damaged pages",
            [&](const QString& path) {
                {
                    Database database({ path, Database::currentSchemaVersion });
                    database.write([&] {
                        // Each row holds a path of 50 to 52 characters twice, as path and as
                        // bookmark. 400 rows come to roughly 40,000 bytes, well over the 16,384
                        // that the size check below asks for.
                        for (int index = 0; index < 400; ++index) {
                            auto item = folder(QStringLiteral("/folder/%1/").arg(index) + QString(40, 'p'));
                            database.add(*item);
                        }
                    });
                }
                // Moves what is left in the write-ahead log into the main file and empties the
                // log, so that no intact copy of the pages remains beside the damaged ones.
                query(path, "PRAGMA wal_checkpoint(TRUNCATE)");
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                ASSERT_GT(file.size(), 4 * 4096);
                // Overwrites bytes 8192 to 16383. The SQLite header at the start stays whole, so
                // unlike the first case the file still looks like a database and the damage is
                // found only further in.
                file.seek(2 * 4096);
                file.write(QByteArray(2 * 4096, '\x5a'));
            } },
    };
    for (const Case& c : cases) {
        // Each case gets its own folder, so the file set aside in one cannot be mistaken for that
        // of the other.
        QTemporaryDir temporary;
        const QString path = temporary.filePath("Pelmora.sqlite");
        c.damage(path);
        QFile original(path);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        // Read before Database touches the file, as the reference for the copy set aside.
        const QByteArray damagedBytes = original.readAll();
        original.close();

        testing::internal::CaptureStdout();
        Database database({ path, Database::currentSchemaVersion });
        const std::string output = testing::internal::GetCapturedStdout();

        ASSERT_TRUE(database.openingProblem()) << c.name;
        EXPECT_TRUE(database.openingProblem()->contains("damaged")) << c.name << ": " << output;
        // Recovery has to end with a new file on disk; falling back to memory would lose
        // everything at exit.
        EXPECT_FALSE(database.isInMemory()) << c.name;
        EXPECT_TRUE(database.objects<FolderItem>().empty()) << c.name;
        const auto item = std::make_shared<FolderItem>();
        // An empty item is enough to show that the replacement has its tables and takes writes.
        EXPECT_TRUE(database.write([&] { database.add(*item); })) << c.name;

        // The name ends in a part that varies, hence the pattern. The check asks for at least one
        // match and compares the first with the bytes read earlier.
        const QStringList aside = QDir(temporary.path()).entryList({ "Pelmora.sqlite.damaged-*" }, QDir::Files);
        ASSERT_FALSE(aside.isEmpty()) << c.name << ": " << filesIn(temporary.path()).join(' ').toStdString();
        QFile kept(temporary.filePath(aside.first()));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), damagedBytes) << c.name;
    }
}

TEST_F(DatabaseFile, NewerSchemaIsKeptAsideUntouched)
{
    const QString path = configuration().filePath;
    // This creates the file too, since the helper opens a path where nothing exists yet. Version 3
    // is then one above the 2 that Database writes.
    query(path, "CREATE TABLE Future (x)");
    query(path, "PRAGMA user_version = 3");
    ASSERT_EQ(query(path, "PRAGMA user_version"), "3");

    testing::internal::CaptureStdout();
    Database database(configuration());
    // The text is not needed, but this call is also what ends the capture.
    testing::internal::GetCapturedStdout();

    ASSERT_TRUE(database.openingProblem());
    EXPECT_TRUE(database.openingProblem()->contains("newer")) << database.openingProblem()->toStdString();
    // The usual path now holds a new database with version 2, while the file set aside below must
    // still say 3, which shows that it was moved and not converted.
    EXPECT_EQ(query(path, "PRAGMA user_version"), "2");
    const QStringList aside = QDir(folder_.path()).entryList({ "Pelmora.sqlite.newer-schema-*" }, QDir::Files);
    ASSERT_EQ(aside.size(), 1) << filesIn(folder_.path()).join(' ').toStdString();
    EXPECT_EQ(query(folder_.filePath(aside.first()), "PRAGMA user_version"), "3");
}

TEST_F(DatabaseFile, FileThatCannotBeOpenedGivesADatabaseInMemory)
{
    // Puts a folder where the database file belongs, so SQLite can neither open nor create a file
    // at that path.
    QDir().mkpath(configuration().filePath);
    testing::internal::CaptureStdout();
    Database database(configuration());
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(database.isInMemory());
    // The fallback is not silent: the problem stays available to the caller although reads and
    // writes work.
    ASSERT_TRUE(database.openingProblem());
    const auto item = folder("/kept/in/memory");
    EXPECT_TRUE(database.write([&] { database.add(*item); }));
    EXPECT_EQ(paths(database.objects<FolderItem>()), QStringList({ "/kept/in/memory" }));
    EXPECT_TRUE(QFileInfo(configuration().filePath).isDir()) << "the folder in the way is left alone";
}

TEST_F(DatabaseFile, TextsAreBoundNotPastedIntoStatements)
{
    Database database(configuration());
    // Pasted into a statement, the quote and bracket would end the value and the rest would run as
    // SQL. Bound as a parameter, the text comes back character for character and the table is
    // still there to be read.
    const QString path = QStringLiteral("/x'); DROP TABLE FolderItem; --\"");
    const auto item = folder(path);
    ASSERT_TRUE(database.write([&] { database.add(*item); }));
    EXPECT_EQ(paths(database.objects<FolderItem>()), QStringList({ path }));
}
