#pragma once

#include "base/Contacts.h"

#include <vector>

// The enabled address books of the desktop's address-book service, read over the session bus on
// the calling thread (through a private main context made that thread's default meanwhile): the
// built-in book first, then the others by title. When the service cannot be reached, one error.
std::vector<AddressBookNames> readEvolutionAddressBooks();
