/*
 * Checks how ContactStore reads names from vCard files, how it answers access requests, and that a
 * source it cannot read does not cost the others their names. The fixture's tests write books
 * below the default folder, which is shared by them and therefore removed after each one. Access
 * replies are collected in a callback while the test waits on the main queue.
 */
#include "base/Contacts.h"

#include "MainQueueWait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

// Makes the missing parent folders, since QFile::open would fail without them, and closes the file
// on return, before the store reads it.
void write(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Address books below $XDG_DATA_HOME/contacts, removed again after each test.
class ContactsTest : public testing::Test {
protected:
    void TearDown() override { QDir(ContactStore::defaultAddressBooksFolder()).removeRecursively(); }
    QString book(const QString& name) const { return ContactStore::defaultAddressBooksFolder() + "/" + name; }
};

}

TEST_F(ContactsTest, NamesFromEveryVCardVersion)
{
    // In quoted-printable, =C3=BC stands for the two UTF-8 bytes of "ü", so "M=C3=BCller" must be
    // read as "Müller".
    write(book("family/rose.vcf"),
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;Rose;;;\r\n"
        "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Rose M=C3=BCller\r\nEND:VCARD\r\n");
    // Three cards in one file. The first has a folded line: the line break and the one space after
    // it are removed, so "Walter Kow" and "alski" join to "Walter Kowalski". The second has no FN
    // and is named from N as "Eileen Brennan". The third has a telephone number alone and must not
    // turn into a blank name.
    write(book("family/two.vcf"),
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Kowalski;Walter;;;\r\nFN:Walter Kow\r\n alski\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Brennan;Eileen;;;\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:4.0\r\nTEL:+1 555 0100\r\nEND:VCARD\r\n");
    // Bare line feeds are accepted as well as CRLF.
    write(book("work/carmen.vcf"), "BEGIN:VCARD\nVERSION:4.0\nFN:Carmen Reyes\nEND:VCARD\n");
    // A card without its END must not keep the names of the other files from being read.
    write(book("work/broken.vcf"), "BEGIN:VCARD\nVERSION:4.0\nFN:Never Ended\n");

    ContactStore store(ContactsAuthorizationStatus::authorized, {}, {});
    const QStringList names = fetchContactNames(store);
    EXPECT_TRUE(names.contains(QString::fromUtf8("Rose Müller"))) << qPrintable(names.join("|"));
    EXPECT_TRUE(names.contains("Walter Kowalski")) << qPrintable(names.join("|"));
    EXPECT_TRUE(names.contains("Eileen Brennan")) << qPrintable(names.join("|"));
    EXPECT_TRUE(names.contains("Carmen Reyes")) << qPrintable(names.join("|"));
    for (const QString& name : names) {
        EXPECT_FALSE(name.trimmed().isEmpty());
    }
    // The family book comes before the work book. The contains checks above matter here, because
    // indexOf gives -1 for a missing name and would pass as smaller.
    EXPECT_LT(names.indexOf("Walter Kowalski"), names.indexOf("Carmen Reyes"));
}

TEST_F(ContactsTest, AFailingContainerSkipsOnlyItself)
{
    write(book("family/rose.vcf"), "BEGIN:VCARD\nVERSION:3.0\nFN:Rose Miller\nEND:VCARD\n");
    QTemporaryDir extra;
    write(extra.filePath("single.vcf"), "BEGIN:VCARD\nVERSION:3.0\nFN:Luis Reyes\nEND:VCARD\n");
    // The missing folder stands before the readable file, so the test would notice if reading
    // stopped at the first failure. An extra container may be a single file; its names follow
    // those of the default folder.
    ContactStore store(ContactsAuthorizationStatus::authorized,
        { extra.filePath("missing-folder"), extra.filePath("single.vcf") }, {});
    EXPECT_EQ(fetchContactNames(store), (QStringList { "Rose Miller", "Luis Reyes" }));
}

TEST(ContactsAccess, AnswersFollowTheStatusAndTheQuestion)
{
    struct Case {
        ContactsAuthorizationStatus status;
        std::optional<bool> userAnswer; // none: nobody to ask
        bool granted;
        bool asked;
    };
    // A settled status decides by itself: the question is there and would say yes, but it is not
    // asked, and denied stays denied. With notDetermined the user's answer decides, and with
    // nobody to ask access is refused.
    const Case cases[] = {
        { ContactsAuthorizationStatus::authorized, true, true, false },
        { ContactsAuthorizationStatus::denied, true, false, false },
        { ContactsAuthorizationStatus::restricted, true, false, false },
        { ContactsAuthorizationStatus::notDetermined, true, true, true },
        { ContactsAuthorizationStatus::notDetermined, false, false, true },
        { ContactsAuthorizationStatus::notDetermined, std::nullopt, false, false },
    };
    for (const Case& c : cases) {
        std::atomic<bool> asked { false };
        ContactStore::AccessQuestion question;
        // Without an answer the question stays an empty function, which is how the store learns
        // that there is nobody to ask.
        if (c.userAnswer) {
            const bool answer = *c.userAnswer;
            question = [&asked, answer](std::function<void(bool)> reply) {
                asked = true;
                reply(answer);
            };
        }
        ContactStore store(c.status, {}, question);
        std::mutex lock;
        std::optional<bool> granted;
        int calls = 0;
        // The mutex guards the result because the reply may come on another thread than the one
        // waiting below.
        store.requestAccess([&](bool answer, std::optional<ContactsError>) {
            std::lock_guard<std::mutex> guard(lock);
            granted = answer;
            ++calls;
        });
        // ASSERT, because the next check dereferences granted, which is empty if no reply came.
        ASSERT_TRUE(waitOnMainQueue([&] {
            std::lock_guard<std::mutex> guard(lock);
            return granted.has_value();
        }));
        EXPECT_EQ(*granted, c.granted) << static_cast<int>(c.status);
        EXPECT_EQ(asked.load(), c.asked) << static_cast<int>(c.status);
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(ContactsTest, AnUnreachableAddressBookServiceIsLoggedAndTheOtherBooksCount)
{
    QTemporaryDir nowhere;
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // The socket path lies in a fresh temporary folder where nothing listens, so connecting to the
    // bus fails.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + nowhere.filePath("no-bus").toUtf8());
    write(book("family/rose.vcf"), "BEGIN:VCARD\nVERSION:3.0\nFN:Rose Miller\nEND:VCARD\n");
    // The same person in a second book; the expected list has the name once.
    write(book("friends/rose.vcf"), "BEGIN:VCARD\nVERSION:3.0\nFN:Rose Miller\nEND:VCARD\n");
    ContactStore store(ContactsAuthorizationStatus::authorized, {}, {});

    testing::internal::CaptureStderr();
    const QStringList names = fetchContactNames(store);
    const std::string log = testing::internal::GetCapturedStderr();
    // The variable is put back before the checks, so a failure cannot leave later tests without
    // their bus. An empty value is removed instead of being set to an empty text.
    if (bus.isEmpty()) {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    } else {
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    }

    EXPECT_EQ(names, QStringList { "Rose Miller" });
    EXPECT_NE(
        log.find("failed to fetch contacts, error: the address-book service cannot be reached"), std::string::npos)
        << log;
}
