#include "AppLogic/Services/ContactsLookup.h"
#include "AddressBookService.h"
#include "AppLogic/Services/SettingsPersistence.h"
#include "MainQueueWait.h"
#include "TemporaryDatabase.h"
#include "base/Contacts.h"
#include "base/MainQueue.h"
#include "shell/Stores.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

namespace {

// Stands in for the address-book service's source registry and holds every call it gets
// unanswered, until the test answers it.
class HeldRegistry : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        held << message;
        return true;
    }
    QList<QDBusMessage> held;
};

}

// The names are read on a worker thread: while the address-book service has not answered, the
// main thread goes on, and the service's answer is what the lookup hears.
TEST(ContactsLookup, TheMainThreadGoesOnWhileTheAddressBooksAreRead)
{
    AddressBookService bus;
    ASSERT_TRUE(bus.failure().isEmpty()) << qPrintable(bus.failure());
    const QString folder = ContactStore::defaultAddressBooksFolder() + QStringLiteral("/family");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile card(folder + QStringLiteral("/rose.vcf"));
    ASSERT_TRUE(card.open(QIODevice::WriteOnly));
    card.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Rose Miller\r\nEND:VCARD\r\n");
    card.close();
    HeldRegistry registry;
    QDBusConnection connection
        = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("registry"));
    ASSERT_TRUE(connection.registerService(QStringLiteral("org.gnome.evolution.dataserver.Sources5")));
    ASSERT_TRUE(connection.registerVirtualObject(QStringLiteral("/"), &registry, QDBusConnection::SubPath));

    std::optional<QStringList> delivered;
    testing::internal::CaptureStderr();
    ContactsLookup::lookUpNames(
        ContactStore(ContactsAuthorizationStatus::authorized, {}, {}),
        [](std::function<void()> block) { MainQueue::async(std::move(block)); },
        [&delivered](const QStringList& names) { delivered = names; });
    const bool heardWhileReading = waitOnMainQueue([&registry] { return !registry.held.isEmpty(); });
    for (const QDBusMessage& call : registry.held) {
        connection.send(call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
            QStringLiteral("the registry is closed for the test")));
    }
    const bool namesArrived = waitOnMainQueue([&delivered] { return delivered.has_value(); }, 60000);
    const std::string log = testing::internal::GetCapturedStderr();
    QDBusConnection::disconnectFromBus(QStringLiteral("registry"));
    QDir(ContactStore::defaultAddressBooksFolder()).removeRecursively();

    EXPECT_TRUE(heardWhileReading) << "the registry was asked while the main thread went on";
    ASSERT_TRUE(namesArrived);
    EXPECT_EQ(*delivered, QStringList { "Rose Miller" });
    EXPECT_NE(log.find("the registry is closed for the test"), std::string::npos) << log;
}

// The program's lookup asks with the question given last, also when it was given after the lookup
// was made (the program's store makes its lookup once), and stores the answer.
TEST(ContactsLookup, TheProgramsLookupAsksWithTheQuestionGivenLast)
{
    TemporaryDatabase database;
    std::atomic<int> earlier = 0;
    std::atomic<int> later = 0;
    useContactsAccessQuestion([&earlier](std::function<void(bool)> reply) {
        ++earlier;
        reply(true);
    });
    const ContactsLookup lookup = programContactsLookup();
    useContactsAccessQuestion([&later](std::function<void(bool)> reply) {
        ++later;
        reply(false);
    });

    std::optional<QStringList> delivered;
    lookup.lookUpNames([](std::function<void()> block) { MainQueue::async(std::move(block)); },
        [&delivered](const QStringList& names) { delivered = names; });
    ASSERT_TRUE(waitOnMainQueue([&delivered] { return delivered.has_value(); }));
    useContactsAccessQuestion({});
    EXPECT_EQ(earlier, 0);
    EXPECT_EQ(later, 1);
    EXPECT_TRUE(delivered->isEmpty());
    EXPECT_EQ(SettingsPersistence::loadContactsAuthorization(), ContactsAuthorizationStatus::denied);
}
