/*
 * Runs a session bus as a child process and adds contacts to address books through libebook on
 * that bus. The constructor publishes the bus address in DBUS_SESSION_BUS_ADDRESS, which is how
 * the later calls in addContacts find this bus. Start-up problems stay in failure_, while
 * addContacts returns its own, so failure() should be empty before contacts are added. The
 * destructor stops the daemon and removes the address.
 */
#include <libebook/libebook.h>

#include "AddressBookService.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <chrono>
#include <thread>

namespace {

// Frees the error as well as reading it. The parameter is a copy, so the caller's pointer still
// holds the old address and must not go into another call; addContacts makes no further use of it
// once a failure is recorded.
QString takeError(GError* error)
{
    const QString message = error != nullptr ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
    g_clear_error(&error);
    return message;
}

// The executable a session bus service file starts.
QString serviceExecutable(const QString& serviceFile)
{
    QFile file(serviceFile);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("Exec=")) {
            // Drops the five characters of "Exec=" and keeps the text up to the first space:
            // "Exec=/usr/libexec/factory --quiet" gives "/usr/libexec/factory".
            return QString::fromUtf8(line.mid(5).trimmed()).section(QLatin1Char(' '), 0, 0);
        }
    }
    return {};
}

}

bool AddressBookService::factoryInstalled()
{
    const QDir services(QStringLiteral("/usr/share/dbus-1/services"));
    for (const QString& name :
        services.entryList({ QStringLiteral("org.gnome.evolution.dataserver.AddressBook*.service") }, QDir::Files)) {
        const QString executable = serviceExecutable(services.filePath(name));
        if (!executable.isEmpty() && QFileInfo(executable).isExecutable()) {
            return true;
        }
    }
    return false;
}

AddressBookService::AddressBookService()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The services the bus starts take its environment: the test's home, settings in memory.
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    daemon_.setProcessEnvironment(environment);
    // --nofork keeps the daemon our direct child, so the destructor's terminate() reaches it;
    // --print-address=1 writes the address to standard output, where readLine() below takes it.
    daemon_.start(QStringLiteral("dbus-daemon"), { "--session", "--nofork", "--print-address=1" });
    if (!daemon_.waitForReadyRead(10000)) {
        failure_ = QStringLiteral("the session bus did not start: ") + daemon_.errorString();
        return;
    }
    const QByteArray address = daemon_.readLine().trimmed();
    if (address.isEmpty()) {
        failure_ = QStringLiteral("the session bus gave no address");
        return;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
}

AddressBookService::~AddressBookService()
{
    // The process's shared session connection would end the process when the bus goes.
    if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        g_dbus_connection_set_exit_on_close(bus, FALSE);
        g_object_unref(bus);
    }
    daemon_.terminate();
    if (!daemon_.waitForFinished(10000)) {
        daemon_.kill();
        daemon_.waitForFinished();
    }
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

QString AddressBookService::addContacts(const QString& bookTitle, const QList<QByteArray>& vcards, bool enabled)
{
    GMainContext* context = g_main_context_new();
    // The registry delivers its change notices to the context that is the thread's default when it
    // is created, so the push comes before e_source_registry_new_sync. Without it, running this
    // context below would not bring a new book into view.
    g_main_context_push_thread_default(context);
    QString failure;
    GError* error = nullptr;
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
    ESource* book = nullptr;
    if (registry == nullptr) {
        failure = takeError(error);
    } else {
        GList* books = e_source_registry_list_sources(registry, E_SOURCE_EXTENSION_ADDRESS_BOOK);
        for (GList* entry = books; entry != nullptr && book == nullptr; entry = entry->next) {
            if (QString::fromUtf8(e_source_get_display_name(E_SOURCE(entry->data))) == bookTitle) {
                // The list's references are dropped right after the loop, so the match takes one
                // of its own, released once the contacts are in.
                book = E_SOURCE(g_object_ref(entry->data));
            }
        }
        g_list_free_full(books, g_object_unref);
    }
    if (registry != nullptr && book == nullptr) {
        ESource* scratch = e_source_new(nullptr, nullptr, &error);
        e_source_set_display_name(scratch, bookTitle.toUtf8().constData());
        e_source_set_parent(scratch, "local-stub");
        e_source_backend_set_backend_name(
            E_SOURCE_BACKEND(e_source_get_extension(scratch, E_SOURCE_EXTENSION_ADDRESS_BOOK)), "local");
        if (!e_source_registry_commit_source_sync(registry, scratch, nullptr, &error)) {
            failure = takeError(error);
        } else {
            const QByteArray uid = e_source_get_uid(scratch);
            // A committed book reaches the registry only later. Up to 200 tries with 50 ms pauses
            // wait about 10 seconds, running the pending notices before each lookup.
            for (int attempt = 0; attempt < 200 && book == nullptr; ++attempt) {
                while (g_main_context_iteration(context, FALSE)) { }
                book = e_source_registry_ref_source(registry, uid.constData());
                if (book == nullptr) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            }
            if (book == nullptr) {
                failure = QStringLiteral("the new book %1 did not appear").arg(bookTitle);
            }
        }
        g_object_unref(scratch);
    }
    if (book != nullptr) {
        // A new book's backend starts in the service's own time, which a loaded machine makes long.
        EClient* client = e_book_client_connect_sync(book, 30, nullptr, &error);
        if (client == nullptr) {
            failure = takeError(error);
        } else {
            GSList* contacts = nullptr;
            for (const QByteArray& vcard : vcards) {
                contacts = g_slist_append(contacts, e_contact_new_from_vcard(vcard.constData()));
            }
            if (!e_book_client_add_contacts_sync(
                    E_BOOK_CLIENT(client), contacts, E_BOOK_OPERATION_FLAG_NONE, nullptr, nullptr, &error)) {
                failure = takeError(error);
            }
            g_slist_free_full(contacts, g_object_unref);
            g_object_unref(client);
        }
        if (failure.isEmpty() && !enabled) {
            // This changes only our object; the write below sends it to the service. A failed add
            // skips both, as its error is already freed.
            e_source_set_enabled(book, FALSE);
            if (!e_source_write_sync(book, nullptr, &error)) {
                failure = takeError(error);
            }
        }
        g_object_unref(book);
    }
    if (registry != nullptr) {
        g_object_unref(registry);
    }
    // Runs what releasing the objects left pending, while the context still exists.
    while (g_main_context_iteration(context, FALSE)) { }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return failure;
}
