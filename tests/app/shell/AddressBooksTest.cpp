/*
 * Fills several kinds of address book and checks which names fetchContactNames offers from them.
 * Cards go into the address-book service through addContacts, into a vCard file and into an SQLite
 * database; a ContactStore then reads them and the names are compared with a table. The service is
 * started once for the suite and shared through service_; where its factory is not installed the
 * pointer stays null and the test is skipped. Folders holding the written files are removed after
 * the test.
 */
#include "AddressBookService.h"
#include "base/Contacts.h"
#include "base/Paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Creates the parent folders first, because QFile::open does not. The file is flushed and closed
// when it goes out of scope, so a reader started after the call finds the whole content. A failed
// ASSERT leaves this helper, not the calling test.
void write(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// END:VCARD is appended directly, so the lines passed in must end with their own CRLF, as in
// "NICKNAME:Granny\r\n".
QByteArray card(const QByteArray& lines)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + lines + "END:VCARD\r\n";
}

// An address book as the mail program keeps it: one row per property of a card.
struct MailProperty {
    const char* card;
    const char* name;
    QByteArray value;
};

void writeMailAddressBook(const QString& path, const std::vector<MailProperty>& properties)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &database), SQLITE_OK);
    // Closes the database also when an ASSERT below returns early. sqlite3_close refuses while a
    // prepared statement is still open, which is why the loop finalizes its insert in each round.
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> closing(database, &sqlite3_close);
    // The list "Bridge Club" has no row in properties. Its name is not among the expected ones, so
    // offering a list as a person would fail the test.
    ASSERT_EQ(sqlite3_exec(database,
                  "PRAGMA journal_mode=WAL;"
                  "CREATE TABLE properties (card TEXT, name TEXT, value TEXT);"
                  "CREATE TABLE lists (uid TEXT PRIMARY KEY, name TEXT, nickName TEXT, description TEXT);"
                  "CREATE TABLE list_cards (list TEXT, card TEXT, PRIMARY KEY(list, card));"
                  "INSERT INTO lists VALUES ('l1', 'Bridge Club', '', '');",
                  nullptr, nullptr, nullptr),
        SQLITE_OK)
        << sqlite3_errmsg(database);
    for (const MailProperty& property : properties) {
        sqlite3_stmt* insert = nullptr;
        ASSERT_EQ(
            sqlite3_prepare_v2(database, "INSERT INTO properties VALUES (?, ?, ?)", -1, &insert, nullptr), SQLITE_OK);
        sqlite3_bind_text(insert, 1, property.card, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, property.name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, property.value.constData(), int(property.value.size()), SQLITE_TRANSIENT);
        // EXPECT instead of ASSERT, so that a failed insert still reaches sqlite3_finalize.
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_finalize(insert);
    }
}

// Works on its own copy, so the caller's list keeps its order.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// The desktop's address-book service on a session bus of the test's own, with its books below
// the test's home.
class AddressBooksTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (AddressBookService::factoryInstalled()) {
            service_ = new AddressBookService;
        }
    }

    static void TearDownTestSuite()
    {
        delete service_;
        service_ = nullptr;
    }

    void SetUp() override
    {
        if (service_ == nullptr) {
            GTEST_SKIP() << "the address-book factory (evolution-data-server) is not installed";
        }
        ASSERT_TRUE(service_->failure().isEmpty()) << qPrintable(service_->failure());
    }

    void TearDown() override
    {
        // Runs after a skipped SetUp too, so nothing here may use service_.
        QDir(ContactStore::defaultAddressBooksFolder()).removeRecursively();
        QDir(Paths::home() + "/.thunderbird").removeRecursively();
    }

    // Owned by the suite: null before SetUpTestSuite, after TearDownTestSuite, and throughout when
    // the factory is missing.
    static AddressBookService* service_;
};

AddressBookService* AddressBooksTest::service_ = nullptr;

}

TEST_F(AddressBooksTest, EveryKindOfBookOffersEachPersonOnce)
{
    ASSERT_EQ(service_->addContacts("Personal",
                  {
                      card("FN:Zoë Ångström\r\nN:Ångström;Zoë;;;\r\n"),
                      card("N:Brennan;Eileen;Mary;Dr.;\r\n"),
                      card("NICKNAME:Granny\r\n"),
                      card("ORG:Acme Removals\r\n"),
                      card("FN:Kowalski Plumbing\r\nORG:Kowalski Plumbing\r\n"),
                      card("FN:Bridge Club\r\nX-EVOLUTION-LIST:TRUE\r\n"),
                  }),
        "");
    ASSERT_EQ(service_->addContacts("Family", { card("FN:Rose Müller\r\n"), card("FN:Walter Kowalski\r\n") }), "");
    // The last argument makes this a disabled book; its card must not be offered.
    ASSERT_EQ(service_->addContacts("Old Work", { card("FN:Nobody Enabled\r\n") }, false), "");
    // The same person once more: in another kind of book, decomposed, in other case, spaced apart.
    write(ContactStore::defaultAddressBooksFolder() + "/family/cards.vcf",
        card("FN:Carmen Reyes\r\n") + card(QString::fromUtf8("FN:rose  mu\u0308ller\r\n").toUtf8()));
    // Rows with the same card id form one person: c3 is put together from two rows to "Ines
    // Duarte". c4 has just a company and yields no name, and c5 repeats a person of the "Personal"
    // book.
    writeMailAddressBook(Paths::home() + "/.thunderbird/x1.default-release/abook.sqlite",
        {
            { "c1", "DisplayName", "Luis Reyes" },
            { "c1", "PrimaryEmail", "luis@example.org" },
            { "c2", "_vCard", card("FN:Ana Łukasiewicz\r\nN:Łukasiewicz;Ana;;;\r\n") },
            { "c3", "FirstName", "Ines" },
            { "c3", "LastName", "Duarte" },
            { "c4", "Company", "Bakery Lopes" },
            { "c5", "DisplayName", "Zoë Ångström" },
        });
    ContactStore store(ContactsAuthorizationStatus::authorized, {}, {});

    const QStringList names = fetchContactNames(store);

    struct Case {
        const char* card;
        const char* offeredAs; // empty: not offered
    };
    // The parts in "N:Brennan;Eileen;Mary;Dr.;" are family, given, additional and prefix, so the
    // offered name puts them in speaking order: "Dr. Eileen Mary Brennan". The card whose
    // formatted name equals its organisation counts as a company and is left out.
    const Case cases[] = {
        { "accents in the formatted name", "Zoë Ångström" },
        { "only parts of a name", "Dr. Eileen Mary Brennan" },
        { "only a nickname", "Granny" },
        { "only an organisation", "" },
        { "an organisation's formatted name", "" },
        { "a contact list", "" },
        { "in a second enabled book", "Walter Kowalski" },
        { "in a disabled book", "" },
        { "in two books", "Rose Müller" },
        { "in a vCard folder", "Carmen Reyes" },
        { "in the mail program's book by its properties", "Luis Reyes" },
        { "in the mail program's book as a vCard", "Ana Łukasiewicz" },
        { "in the mail program's book by first and last name", "Ines Duarte" },
    };
    QStringList expected;
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.offeredAs);
        if (!name.isEmpty()) {
            EXPECT_EQ(names.count(name), 1) << c.card << ": " << qPrintable(names.join("|"));
            expected << name;
        }
    }
    // Sorting leaves the order of the books out of the comparison, while a missing, extra or
    // repeated name still fails. This also covers the cases with an empty offeredAs, which the
    // loop passes over.
    EXPECT_EQ(sorted(names), sorted(expected)) << qPrintable(names.join("|"));
}
