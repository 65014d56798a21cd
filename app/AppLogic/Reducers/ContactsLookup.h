#pragma once

#include "shell/Contacts.h"

#include <QStringList>

#include <functional>

// Reading the contact names while contacts lookup is on.
class ContactsLookup {
public:
    ContactsLookup() = delete;

    using NamesDelivery = std::function<void(const QStringList& names)>;

    // The address books the program reads: the user's vCard folders. Turning contacts lookup on
    // is the user's consent, so access counts as granted unless another store is in use.
    static ContactStore contactStore();
    static void useContactStore(std::function<ContactStore()> makeStore);

    // With access granted, fetches the names at once on this thread; otherwise asks for access
    // and fetches on the answering thread, or gives no names when access was refused. The names
    // reach `deliver` through the main queue, after this call has returned.
    static void lookUpNames(const ContactStore& store, NamesDelivery deliver);
};
