#include "base/Workspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>

#include <utility>

namespace {

// Through the file manager's D-Bus interface; without one, the folder holding the file opens.
void revealWithDesktop(const QUrl& url)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    call << QStringList { url.toString(QUrl::FullyEncoded) } << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage) {
        return;
    }
    if (url.isLocalFile()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).absolutePath()));
    }
}

Workspace::Handlers& handlers()
{
    static Workspace::Handlers current {
        revealWithDesktop,
        [](const QUrl& url) { QDesktopServices::openUrl(url); },
    };
    return current;
}

}

void Workspace::revealInFileManager(const QUrl& url)
{
    if (handlers().reveal) {
        handlers().reveal(url);
    }
}

void Workspace::open(const QUrl& url)
{
    if (handlers().open) {
        handlers().open(url);
    }
}

Workspace::Handlers Workspace::replaceHandlers(Handlers replacement)
{
    return std::exchange(handlers(), std::move(replacement));
}
