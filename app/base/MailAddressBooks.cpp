#include "base/MailAddressBooks.h"

#include "base/VCardCards.h"

#include <QDir>
#include <QHash>
#include <QUrl>

#include <sqlite3.h>

#include <memory>

namespace {

struct DatabaseClose {
    void operator()(sqlite3* database) const { sqlite3_close(database); }
};

struct StatementFinalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

QStringList addressBookFiles(const QString& home)
{
    const QStringList profileRoots {
        QStringLiteral("/.thunderbird"),
        QStringLiteral("/.var/app/org.mozilla.Thunderbird/.thunderbird"),
        QStringLiteral("/snap/thunderbird/common/.thunderbird"),
    };
    QStringList files;
    for (const QString& root : profileRoots) {
        const QDir profiles(home + root);
        for (const QString& profile : profiles.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            const QDir folder(profiles.filePath(profile));
            const QStringList books = folder.entryList(
                { QStringLiteral("abook.sqlite"), QStringLiteral("abook-*.sqlite") }, QDir::Files, QDir::Name);
            for (const QString& book : books) {
                files << folder.filePath(book);
            }
        }
    }
    return files;
}

QString text(const unsigned char* value)
{
    return value == nullptr ? QString() : QString::fromUtf8(reinterpret_cast<const char*>(value));
}

// One card's properties, by property name.
using Properties = QHash<QString, QString>;

ContactCard cardOf(const Properties& properties)
{
    const QString vcard = properties.value(QStringLiteral("_vCard"));
    if (!vcard.isEmpty()) {
        const std::vector<ContactCard> cards = cardsInVCardText(vcard.toUtf8());
        if (!cards.empty()) {
            ContactCard card = cards.front();
            if (card.formattedName.trimmed().isEmpty()) {
                card.formattedName = properties.value(QStringLiteral("DisplayName"));
            }
            return card;
        }
    }
    ContactCard card;
    card.formattedName = properties.value(QStringLiteral("DisplayName"));
    card.givenName = properties.value(QStringLiteral("FirstName"));
    card.familyName = properties.value(QStringLiteral("LastName"));
    card.nickname = properties.value(QStringLiteral("NickName"));
    card.organisation = properties.value(QStringLiteral("Company"));
    return card;
}

ContactsResult<QStringList> namesInBook(const QString& path)
{
    const auto failure = [&path](sqlite3* database) {
        const QString reason
            = database != nullptr ? QString::fromUtf8(sqlite3_errmsg(database)) : QStringLiteral("out of memory");
        return ContactsError { QStringLiteral("cannot read the address book %1: %2").arg(path, reason) };
    };
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded() + "?immutable=1";
    sqlite3* opened = nullptr;
    const int openResult = sqlite3_open_v2(uri.constData(), &opened, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    const std::unique_ptr<sqlite3, DatabaseClose> database(opened);
    if (openResult != SQLITE_OK) {
        return failure(database.get());
    }
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(
            database.get(), "SELECT card, name, value FROM properties ORDER BY rowid", -1, &prepared, nullptr)
        != SQLITE_OK) {
        return failure(database.get());
    }
    const std::unique_ptr<sqlite3_stmt, StatementFinalize> statement(prepared);
    QStringList order;
    QHash<QString, Properties> cards;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
        const QString card = text(sqlite3_column_text(statement.get(), 0));
        if (!cards.contains(card)) {
            order << card;
        }
        cards[card].insert(
            text(sqlite3_column_text(statement.get(), 1)), text(sqlite3_column_text(statement.get(), 2)));
    }
    if (step != SQLITE_DONE) {
        return failure(database.get());
    }
    QStringList names;
    for (const QString& card : order) {
        const QString name = contactFullName(cardOf(cards.value(card)));
        if (!name.isEmpty()) {
            names << name;
        }
    }
    return names;
}

}

std::vector<AddressBookNames> readMailAddressBooks(const QString& home)
{
    std::vector<AddressBookNames> books;
    for (const QString& path : addressBookFiles(home)) {
        books.push_back({ path, namesInBook(path) });
    }
    return books;
}
