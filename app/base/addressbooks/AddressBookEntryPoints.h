#pragma once

// The library that reads address books: the desktop's address-book service and vCard text. It
// links the service's client and the vCard parser with all they bring, so the program loads it
// only when it first reads contacts (see AddressBooksLibrary.cpp). Its entry points have C names.

#include "base/Contacts.h"

#include <QByteArray>

#include <vector>

#define PELMORA_ADDRESS_BOOKS_EXPORT __attribute__((visibility("default")))

// The cards of one address book, in the book's order; a book that cannot be read is an error.
struct AddressBookCards {
    QString title;
    ContactsResult<std::vector<ContactCard>> cards;
};

extern "C" {
// The enabled address books of the desktop's service: the built-in book first, then the others
// by title; one error when the service cannot be reached.
PELMORA_ADDRESS_BOOKS_EXPORT void pelmoraReadEvolutionAddressBooks(std::vector<AddressBookCards>& books);
// The cards of a vCard text, in text order.
PELMORA_ADDRESS_BOOKS_EXPORT void pelmoraCardsInVCardText(const QByteArray& vcards, std::vector<ContactCard>& cards);
}
