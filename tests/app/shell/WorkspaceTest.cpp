/*
 * Checks that revealing a file asks the desktop's file manager over D-Bus without blocking, and
 * opens the folder only when that fails. The suite starts a private dbus-daemon and points the
 * session bus address at it before Qt first connects. A fake file manager, registered on a second
 * connection, records what it is asked to show. Opened URLs land in the same fake, whether they
 * come through the program's handlers or QDesktopServices, so a test reads both outcomes in one
 * place.
 */
#include "base/Workspace.h"

#include "MainQueueWait.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The file manager's D-Bus interface, answering on the test's own connection.
class FakeFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
    bool fails = false;
    QList<QUrl> opened;

public Q_SLOTS:
    // Files the desktop would open, also when they are opened without the program's handlers.
    void openFile(const QUrl& url) { opened << url; }

    // The name and signature have to match the D-Bus method, because the slot is exported as it
    // stands.
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        Q_UNUSED(startupId);
        shown << uris;
        if (fails) {
            // Replaces the normal reply with an error, which is what the caller sees as a failed
            // reveal. The request is still recorded in shown.
            sendErrorReply(QDBusError::Failed, QStringLiteral("cannot show"));
        }
    }
};

// A session bus of the test's own, which the program's session connection uses.
class WorkspaceTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        daemon_ = new QProcess;
        // With --nofork the daemon stays the child that QProcess can kill later, and
        // --print-address=1 writes its address to standard output, where it is read below.
        daemon_->start(QStringLiteral("dbus-daemon"), { "--session", "--nofork", "--print-address=1" });
        ASSERT_TRUE(daemon_->waitForReadyRead(10000));
        const QByteArray address = daemon_->readLine().trimmed();
        ASSERT_FALSE(address.isEmpty());
        // Must come before the first sessionBus() call, since Qt opens that connection once and
        // keeps it.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "the session bus was opened before the test";
        fileManager_ = new FakeFileManager;
        // A separate named connection, so calls travel through the daemon as they would to another
        // program. Qt keeps it open under this name until it is disconnected by name.
        QDBusConnection service = QDBusConnection::connectToBus(QString::fromUtf8(address), "file manager");
        ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        ASSERT_TRUE(service.registerObject(
            QStringLiteral("/org/freedesktop/FileManager1"), fileManager_, QDBusConnection::ExportAllSlots));
    }

    static void TearDownTestSuite()
    {
        // The connection goes first, so no call can reach the fake once it is deleted.
        QDBusConnection::disconnectFromBus(QStringLiteral("file manager"));
        delete fileManager_;
        daemon_->kill();
        daemon_->waitForFinished();
        delete daemon_;
    }

    void SetUp() override
    {
        fileManager_->shown.clear();
        fileManager_->fails = false;
        fileManager_->opened.clear();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), fileManager_, "openFile");
        // The first swap only fetches the current handlers. The second puts the real reveal back
        // and replaces just the opening of URLs.
        previous_ = Workspace::replaceHandlers({});
        Workspace::replaceHandlers({ previous_.reveal, [](const QUrl& url) { fileManager_->opened << url; } });
    }

    void TearDown() override
    {
        Workspace::replaceHandlers(previous_);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    static QProcess* daemon_;
    static FakeFileManager* fileManager_;
    Workspace::Handlers previous_;
};

QProcess* WorkspaceTest::daemon_ = nullptr;
FakeFileManager* WorkspaceTest::fileManager_ = nullptr;

// The file manager answers on this thread: a call that waited for the answer would time out and
// open the folder instead, after holding up the program.
TEST_F(WorkspaceTest, RevealingAFileDoesNotWaitForTheFileManager)
{
    const QUrl file = QUrl::fromLocalFile("/home/anna/Scans/front 1.tif");
    Workspace::revealInFileManager(file);
    // Nothing may have arrived yet: the request can be answered only once this thread's event loop
    // runs again.
    EXPECT_TRUE(fileManager_->shown.isEmpty());
    EXPECT_TRUE(fileManager_->opened.isEmpty());
    ASSERT_TRUE(waitOnMainQueue([&] { return !fileManager_->shown.isEmpty(); }, 10000));
    // The URI is sent percent-encoded, so the space in "front 1.tif" arrives as "%201.tif".
    EXPECT_EQ(fileManager_->shown, QStringList { file.toString(QUrl::FullyEncoded) });
    // Lets a late fallback run before checking that the folder was not opened as well.
    drainMainQueue();
    EXPECT_TRUE(fileManager_->opened.isEmpty());
}

TEST_F(WorkspaceTest, AFailedRevealOpensTheFolderLater)
{
    fileManager_->fails = true;
    Workspace::revealInFileManager(QUrl::fromLocalFile("/home/anna/Scans/front 1.tif"));
    EXPECT_TRUE(fileManager_->opened.isEmpty());
    ASSERT_TRUE(waitOnMainQueue([&] { return !fileManager_->opened.isEmpty(); }, 10000));
    // The parent folder is opened, not the file, and exactly once.
    EXPECT_EQ(fileManager_->opened, QList<QUrl> { QUrl::fromLocalFile("/home/anna/Scans") });
}

}

#include "WorkspaceTest.moc"
