#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

// The user's address books: every enabled address book of the desktop's address-book service
// (Evolution Data Server, over the session bus), the vCard folders below $XDG_DATA_HOME/contacts
// (one .vcf file per contact, or several contacts per file) with the further folders or single
// .vcf files named in the settings, and the local address books of the mail program's profiles
// (abook.sqlite files, opened read-only).

enum class ContactsAuthorizationStatus : int {
    notDetermined = 0,
    restricted = 1,
    denied = 2,
    authorized = 3,
};

struct ContactsError {
    QString message;
};

template <typename T>
using ContactsResult = std::variant<T, ContactsError>;

// What a contact's card says about whom it names.
struct ContactCard {
    QString formattedName;
    QString prefixes;
    QString givenName;
    QString additionalNames;
    QString familyName;
    QString suffixes;
    QString nickname;
    QString organisation;
    bool isGroup = false; // a contact list or group card, not a person
};

// The name a card is offered under: its formatted name, else its assembled name, else its
// nickname. Empty for a group and for a card whose only name is its organisation.
QString contactFullName(const ContactCard& card);

// The names of one address book, in the book's order; a book that cannot be read is an error.
struct AddressBookNames {
    QString title; // where the book is, for the log
    ContactsResult<QStringList> names;
};

class ContactStore {
public:
    // Asks the user whether the program may read the address books and answers once, on any
    // thread, with the user's decision.
    using AccessQuestion = std::function<void(std::function<void(bool granted)>)>;

    ContactStore(ContactsAuthorizationStatus status, QStringList extraSources, AccessQuestion question);

    ContactsAuthorizationStatus authorizationStatus() const { return status_; }
    // Answers on a worker thread: granted at once when authorized, refused at once when denied or
    // restricted, else after the question.
    void requestAccess(std::function<void(bool granted, std::optional<ContactsError> error)> completion) const;

    // Reads every address book: the address-book service's first, then the vCard folders, then
    // the mail program's. The service's books are read through a private main context made the
    // thread's default for the call, so any thread may call it. When the service cannot be
    // reached, that is one error in place of its books.
    std::vector<AddressBookNames> readAddressBooks() const;

    static QString defaultAddressBooksFolder();

private:
    ContactsAuthorizationStatus status_;
    QStringList extraSources_;
    AccessQuestion question_;
};

// The names of the contacts of every address book, each person once: a name met again, in the
// same or another book, is left out (compared without regard to case, composition or spacing).
// A book that cannot be read is reported and skipped; the others still count.
QStringList fetchContactNames(const ContactStore& store);
