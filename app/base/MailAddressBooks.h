#pragma once

#include "base/Contacts.h"

#include <vector>

// The local address books (abook.sqlite, abook-N.sqlite) of every profile of the mail program
// below the home folder (its own folder, and those of its Flatpak and Snap packages), in path
// order. Each file is opened read-only and immutable, so that a running mail program is neither
// locked out nor waited for; changes it has not yet moved out of its write-ahead log are not seen.
std::vector<AddressBookNames> readMailAddressBooks(const QString& home);
