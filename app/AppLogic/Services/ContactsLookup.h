#pragma once

#include "base/Contacts.h"

#include <QStringList>

#include <functional>

// Reading the contact names while contacts lookup is on, from the address books its maker gives.
// Main thread.
class ContactsLookup {
public:
    using NamesDelivery = std::function<void(const QStringList& names)>;
    // Runs a block on the main thread, after everything queued before it.
    using MainQueue = std::function<void(std::function<void()> block)>;
    // The address books as they are now; called for each lookup.
    using StoreMaker = std::function<ContactStore()>;

    explicit ContactsLookup(StoreMaker makeStore);

    // The address books the program reads: the user's vCard folders, with the answer the user
    // gave to the access question as stored in the settings record. The question asks the user,
    // the first time lookup is switched on, whether the program may read the address books; it
    // is called on a worker thread and its reply may be given later, from any thread. Without a
    // question access is refused, and asked again next time.
    static ContactStore storedAddressBooks(ContactStore::AccessQuestion question);

    ContactStore contactStore() const { return makeStore_(); }

    // Looks the names up in the address books the maker gives now (see the static form).
    void lookUpNames(const MainQueue& mainQueue, NamesDelivery deliver) const;

    // With access granted, fetches the names at once on a worker thread; otherwise asks for
    // access and fetches on the answering thread, or gives no names when access was refused. An answer
    // to the question is stored in the settings record. The names reach `deliver` through the
    // main queue, after this call has returned.
    static void lookUpNames(const ContactStore& store, const MainQueue& mainQueue, NamesDelivery deliver);

private:
    StoreMaker makeStore_;
};
