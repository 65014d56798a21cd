/*
 * Reads address books and vCard text through two functions resolved from a separately loaded
 * library, and reduces the books' cards to names. Both readers go through one record of the entry
 * points, built on first use, so loading is tried once and its outcome stands until the program
 * ends. After a failed load the address books come back as a single error entry, while vCard text
 * gives no cards.
 */
#include "base/EvolutionAddressBooks.h"
#include "base/ProgramLibrary.h"
#include "base/VCardCards.h"
#include "base/addressbooks/AddressBookEntryPoints.h"

#include <QDebug>

// The address books are read through a library of their own, loaded with the first read.
namespace {

using ReadBooks = void (*)(std::vector<AddressBookCards>&);
using ReadCards = void (*)(const QByteArray&, std::vector<ContactCard>&);

// An empty error means that both pointers are set. A non-empty one doesn't say which is missing,
// so callers test the pointer they need.
struct AddressBooksLibrary {
    ReadBooks readBooks = nullptr;
    ReadCards readCards = nullptr;
    QString error;
};

const AddressBooksLibrary& addressBooksLibrary()
{
    static const AddressBooksLibrary loaded = [] {
        // Static, so that the library object outlives the lambda along with the pointers resolved
        // from it.
        static ProgramLibrary library(QStringLiteral(PELMORA_ADDRESS_BOOKS_LIBRARY));
        AddressBooksLibrary entries { reinterpret_cast<ReadBooks>(library.resolve("pelmoraReadEvolutionAddressBooks")),
            reinterpret_cast<ReadCards>(library.resolve("pelmoraCardsInVCardText")), library.error() };
        // Fills in a reason only when the library gave none, so that its own message isn't
        // overwritten.
        if (entries.error.isEmpty() && (entries.readBooks == nullptr || entries.readCards == nullptr)) {
            entries.error = QStringLiteral("its entry points are missing");
        }
        if (!entries.error.isEmpty()) {
            qWarning().noquote() << "The address-book library could not be loaded (" + entries.error + ")";
        }
        return entries;
    }();
    return loaded;
}

}

std::vector<AddressBookNames> readEvolutionAddressBooks()
{
    const AddressBooksLibrary& library = addressBooksLibrary();
    if (library.readBooks == nullptr) {
        return { { QStringLiteral("the desktop's address books"),
            ContactsError { QStringLiteral("the address-book library could not be loaded: ") + library.error } } };
    }
    std::vector<AddressBookCards> books;
    library.readBooks(books);
    std::vector<AddressBookNames> names;
    for (const AddressBookCards& book : books) {
        // The error is kept under the book's title and the loop goes on, so one unreadable book
        // doesn't hide the others.
        if (const auto* error = std::get_if<ContactsError>(&book.cards)) {
            names.push_back({ book.title, *error });
            continue;
        }
        QStringList bookNames;
        for (const ContactCard& card : std::get<std::vector<ContactCard>>(book.cards)) {
            const QString name = contactFullName(card);
            if (!name.isEmpty()) {
                bookNames << name;
            }
        }
        names.push_back({ book.title, bookNames });
    }
    return names;
}

std::vector<ContactCard> cardsInVCardText(const QByteArray& vcards)
{
    std::vector<ContactCard> cards;
    if (const AddressBooksLibrary& library = addressBooksLibrary(); library.readCards != nullptr) {
        library.readCards(vcards, cards);
    }
    return cards;
}
