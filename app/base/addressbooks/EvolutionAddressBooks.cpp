// The service's headers name struct members "signals", which Qt's keywords would replace.
#include <libebook/libebook.h>

#include "base/addressbooks/AddressBookEntryPoints.h"

#include <algorithm>
#include <memory>

namespace {

// Drops one reference when the owning pointer goes; the object itself lives on while others hold
// references. unique_ptr skips the deleter for null, so g_object_unref gets a real object.
template <typename T>
struct GObjectRelease {
    void operator()(T* object) const { g_object_unref(object); }
};

template <typename T>
using GObjectPointer = std::unique_ptr<T, GObjectRelease<T>>;

struct GErrorRelease {
    void operator()(GError* error) const { g_error_free(error); }
};

QString text(const char* value)
{
    return value == nullptr ? QString() : QString::fromUtf8(value);
}

// Takes ownership of the error and frees it, so an error may be passed here once only and not used
// afterwards.
QString messageOf(GError* error)
{
    const std::unique_ptr<GError, GErrorRelease> owned(error);
    return owned ? text(owned->message) : QStringLiteral("unknown error");
}

// Makes a new main context the thread's default for its lifetime, so that the service's
// objects made meanwhile dispatch there and never on another thread's context.
class PrivateMainContext {
public:
    PrivateMainContext()
        : context_(g_main_context_new())
    {
        g_main_context_push_thread_default(context_);
    }
    ~PrivateMainContext()
    {
        // Lets sources the service's objects left behind run their course before the context goes.
        while (g_main_context_iteration(context_, FALSE)) { }
        // The context must still be this thread's default when popped, so construction and
        // destruction belong on the same thread, in nested order.
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }
    // A copy would pop and release the same context a second time.
    PrivateMainContext(const PrivateMainContext&) = delete;
    PrivateMainContext& operator=(const PrivateMainContext&) = delete;

private:
    GMainContext* context_;
};

ContactCard cardOf(EContact* contact)
{
    ContactCard card;
    // The const getter lends text that the contact owns, and text() copies it, so the card
    // outlives the contact.
    card.formattedName = text(static_cast<const char*>(e_contact_get_const(contact, E_CONTACT_FULL_NAME)));
    card.nickname = text(static_cast<const char*>(e_contact_get_const(contact, E_CONTACT_NICKNAME)));
    card.organisation = text(static_cast<const char*>(e_contact_get_const(contact, E_CONTACT_ORG)));
    card.isGroup = GPOINTER_TO_INT(e_contact_get(contact, E_CONTACT_IS_LIST)) != 0;
    // Unlike the texts above, the name arrives as a newly allocated structure, or null, and must
    // be freed here.
    if (auto* name = static_cast<EContactName*>(e_contact_get(contact, E_CONTACT_NAME))) {
        card.prefixes = text(name->prefixes);
        card.givenName = text(name->given);
        card.additionalNames = text(name->additional);
        card.familyName = text(name->family);
        card.suffixes = text(name->suffixes);
        e_contact_name_free(name);
    }
    return card;
}

// Books are read as the service holds them now, without waiting for a remote book to go online
// (a book on this machine would wait the whole time when the network is down).
constexpr guint32 connectSeconds = 1;

ContactsError bookError(const QString& title, GError* error)
{
    return { QStringLiteral("cannot read the address book %1: %2").arg(title, messageOf(error)) };
}

// Connects to one book, asks for its contacts and copies them into cards. A failure of either step
// becomes an error naming the book, and bookError frees the GError.
ContactsResult<std::vector<ContactCard>> cardsInBook(ESource* source, const QString& title)
{
    GError* error = nullptr;
    const GObjectPointer<EClient> client(e_book_client_connect_sync(source, connectSeconds, nullptr, &error));
    if (!client) {
        return bookError(title, error);
    }
    EBookQuery* everyone = e_book_query_any_field_contains("");
    char* query = e_book_query_to_string(everyone);
    e_book_query_unref(everyone);
    GSList* contacts = nullptr;
    const bool read
        = e_book_client_get_contacts_sync(E_BOOK_CLIENT(client.get()), query, &contacts, nullptr, &error) != FALSE;
    // Freed before the result is checked, so that both the failing and the succeeding path release
    // it.
    g_free(query);
    if (!read) {
        return bookError(title, error);
    }
    std::vector<ContactCard> cards;
    for (GSList* entry = contacts; entry != nullptr; entry = entry->next) {
        cards.push_back(cardOf(E_CONTACT(entry->data)));
    }
    // Frees the list and drops its reference to each contact; the cards hold copies by now.
    g_slist_free_full(contacts, g_object_unref);
    return cards;
}

}

void pelmoraReadEvolutionAddressBooks(std::vector<AddressBookCards>& books)
{
    // Declared first so that it is destroyed last, after the registry and the built-in source,
    // whose clean-up may still leave work on this context.
    const PrivateMainContext context;
    GError* error = nullptr;
    const GObjectPointer<ESourceRegistry> registry(e_source_registry_new_sync(nullptr, &error));
    if (!registry) {
        books = { { QStringLiteral("the desktop's address books"),
            ContactsError { QStringLiteral("the address-book service cannot be reached: ") + messageOf(error) } } };
        return;
    }
    const GObjectPointer<ESource> builtin(e_source_registry_ref_builtin_address_book(registry.get()));
    GList* sources = e_source_registry_list_enabled(registry.get(), E_SOURCE_EXTENSION_ADDRESS_BOOK);
    // These pointers are borrowed from `sources`, which therefore has to stay alive until the last
    // book is read.
    std::vector<ESource*> ordered;
    for (GList* entry = sources; entry != nullptr; entry = entry->next) {
        ordered.push_back(E_SOURCE(entry->data));
    }
    // With "Archive", "Personal" and "Work", where "Personal" is the built-in book, the order
    // becomes Personal, Archive, Work. Books with equal names keep the service's order, because
    // the sort is stable.
    std::stable_sort(ordered.begin(), ordered.end(), [&builtin](ESource* left, ESource* right) {
        const bool leftBuiltin = builtin && e_source_equal(left, builtin.get());
        const bool rightBuiltin = builtin && e_source_equal(right, builtin.get());
        if (leftBuiltin != rightBuiltin) {
            return leftBuiltin;
        }
        return text(e_source_get_display_name(left)).localeAwareCompare(text(e_source_get_display_name(right))) < 0;
    });
    books.clear();
    for (ESource* source : ordered) {
        // The identifier in the title tells apart two books that share a display name.
        const QString title
            = QStringLiteral("%1 (%2)").arg(text(e_source_get_display_name(source)), text(e_source_get_uid(source)));
        // A book that fails keeps its error in its own entry, and the loop goes on with the next
        // one.
        books.push_back({ title, cardsInBook(source, title) });
    }
    g_list_free_full(sources, g_object_unref);
}
