#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

// The user's address books, read from vCard files. Each folder below $XDG_DATA_HOME/contacts
// (one .vcf file per contact, or several contacts per file) is one container; further folders or
// single .vcf files can be added as containers of their own.

enum class ContactsAuthorizationStatus : int {
    notDetermined = 0,
    restricted = 1,
    denied = 2,
    authorized = 3,
};

struct ContactContainer {
    QString identifier; // the container's path
};

struct ContactsError {
    QString message;
};

template <typename T>
using ContactsResult = std::variant<T, ContactsError>;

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

    ContactsResult<std::vector<ContactContainer>> containers() const;
    // The full names of the contacts of one container, in file and card order; contacts without
    // a name are left out.
    ContactsResult<QStringList> fullNamesInContainer(const ContactContainer& container) const;

    static QString defaultAddressBooksFolder();

private:
    ContactsAuthorizationStatus status_;
    QStringList extraSources_;
    AccessQuestion question_;
};

// The full names of the contacts of every container. A container that cannot be read is
// reported and skipped; the others still count.
QStringList fetchContactNames(const ContactStore& store);
