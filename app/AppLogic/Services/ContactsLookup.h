#pragma once

#include "base/Contacts.h"

#include <QStringList>

#include <functional>

// Reading the contact names while contacts lookup is on. Main thread.
class ContactsLookup {
public:
    ContactsLookup() = delete;

    using NamesDelivery = std::function<void(const QStringList& names)>;

    // The address books the program reads: the user's vCard folders, with the answer the user
    // gave to the access question as stored in the settings record, and the question set by
    // useAccessQuestion. Another maker can be set in its place.
    static ContactStore contactStore();
    static void useContactStore(std::function<ContactStore()> makeStore);

    // How the user is asked, the first time lookup is switched on, whether the program may read
    // the address books. Called on a worker thread; its reply may be given later, from any thread.
    // Without a question access is refused, and asked again next time.
    static void useAccessQuestion(ContactStore::AccessQuestion question);

    // Runs a block on the main thread, after everything queued before it.
    using MainQueue = std::function<void(std::function<void()> block)>;

    // With access granted, fetches the names at once on a worker thread; otherwise asks for
    // access and fetches on the answering thread, or gives no names when access was refused. An answer
    // to the question is stored in the settings record. The names reach `deliver` through the
    // main queue, after this call has returned.
    static void lookUpNames(const ContactStore& store, const MainQueue& mainQueue, NamesDelivery deliver);
};
