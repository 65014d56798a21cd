/*
 * Passes each request to reveal or open a URL on to a replaceable pair of handlers, which start
 * out as the desktop's own. The default reveal sends a D-Bus call and returns. If an error comes
 * back, it goes through Workspace::open, so a replaced open handler also receives that fallback.
 */
#include "base/Workspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>

#include <utility>

namespace {

// Through the file manager's D-Bus interface, without waiting for its answer; when it has none
// or fails, the folder holding the file opens.
void revealWithDesktop(const QUrl& url)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    call << QStringList { url.toString(QUrl::FullyEncoded) } << QString();
    // The watcher has no parent, so the finished handler must delete it; the reply arrives through
    // the event loop.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [url](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        if (finished->isError() && url.isLocalFile()) {
            Workspace::open(QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).absolutePath()));
        }
    });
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
    // Calling an empty std::function would throw, so a handler left empty turns the request into
    // nothing.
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
