#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// The desktop's address-book service (its source registry and address-book factory), started
// by a session bus of the test's own that the process's session connections use. The service
// keeps its books below the test's home. Start it before anything in the process opens the
// session bus; it ends with the bus when this object goes.
class AddressBookService {
public:
    // Whether the address-book factory is installed where the session bus starts it from.
    static bool factoryInstalled();

    AddressBookService();
    ~AddressBookService();
    AddressBookService(const AddressBookService&) = delete;
    AddressBookService& operator=(const AddressBookService&) = delete;

    // Empty when the bus is up; else what went wrong.
    QString failure() const { return failure_; }

    // Adds the vCards to the built-in book ("Personal"), or to a book of that title made for it
    // when there is none yet; a disabled book is made disabled after the contacts are in.
    // Returns what went wrong, or an empty text.
    QString addContacts(const QString& bookTitle, const QList<QByteArray>& vcards, bool enabled = true);

private:
    QProcess daemon_;
    QString failure_;
};
