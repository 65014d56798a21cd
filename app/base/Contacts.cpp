/*
 * Gathers contact names from the desktop service, vCard files and the mail program, and merges
 * them into one list. fetchContactNames takes the books from the store in that order, prints the
 * errors and keeps the first spelling of each name. vCard sources are read here, with their text
 * parsed by cardsInVCardText and each card's name chosen by contactFullName. readAddressBooks
 * doesn't look at the authorization status, so access has to be settled through requestAccess
 * before it is called.
 */
#include "base/Contacts.h"

#include "base/EvolutionAddressBooks.h"
#include "base/MailAddressBooks.h"
#include "base/Paths.h"
#include "base/VCardCards.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThreadPool>

#include <cstdio>

namespace {

// Empty parts are left out before joining, so they leave no double spaces: "Dr.", "" and "Anna"
// give "Dr. Anna".
QString joinedParts(const QStringList& parts)
{
    QStringList present;
    for (const QString& part : parts) {
        const QString trimmed = part.simplified();
        if (!trimmed.isEmpty()) {
            present << trimmed;
        }
    }
    return present.join(QLatin1Char(' '));
}

// A file stands for itself, whatever its suffix. A folder gives the vCard files directly in it,
// not those in its subfolders, sorted because QDirIterator promises no order.
QStringList vcardFilesOf(const QString& path)
{
    const QFileInfo info(path);
    if (info.isFile()) {
        return { info.absoluteFilePath() };
    }
    QStringList files;
    QDirIterator entries(path, { QStringLiteral("*.vcf"), QStringLiteral("*.vcard") }, QDir::Files | QDir::Readable);
    while (entries.hasNext()) {
        files << entries.next();
    }
    files.sort();
    return files;
}

// The result is all or nothing for a source: when one file of a folder can't be opened, the error
// takes the place of the names already read from the others.
ContactsResult<QStringList> namesInVCardSource(const QString& source)
{
    const QFileInfo info(source);
    if (!info.exists() || !info.isReadable()) {
        return ContactsError { QStringLiteral("cannot read the address book %1").arg(source) };
    }
    QStringList names;
    for (const QString& path : vcardFilesOf(source)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return ContactsError { QStringLiteral("cannot read %1: %2").arg(path, file.errorString()) };
        }
        for (const ContactCard& card : cardsInVCardText(file.readAll())) {
            const QString name = contactFullName(card);
            if (!name.isEmpty()) {
                names << name;
            }
        }
    }
    return names;
}

// The vCard folders below the default folder, in name order, then the extra sources.
QStringList vcardSources(const QStringList& extraSources)
{
    // A missing default folder lists no entries and so is no error, while a missing extra source
    // stays in the list and becomes one in namesInVCardSource.
    QStringList sources;
    const QDir books(ContactStore::defaultAddressBooksFolder());
    for (const QString& folder : books.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        sources << books.filePath(folder);
    }
    for (const QString& source : extraSources) {
        if (!source.isEmpty()) {
            sources << QDir::cleanPath(source);
        }
    }
    return sources;
}

void printFailure(const QString& message)
{
    std::fprintf(stderr, "failed to fetch contacts, error: %s\n", qPrintable(message));
    std::fflush(stderr);
}

// Two spellings of one name meet here: composed the same way, spaces made single, case folded.
QString nameKey(const QString& name)
{
    // For example "JOSÉ" and "José", with the last letter as one character or as e plus U+0301,
    // share the key "josé". The key serves for comparing only; the name is shown as it was
    // written.
    return name.normalized(QString::NormalizationForm_C).simplified().toCaseFolded();
}

}

QString contactFullName(const ContactCard& card)
{
    if (card.isGroup) {
        return {};
    }
    // Spacing is evened out before the comparison with the organisation below, so a difference in
    // spaces alone doesn't make a person of it.
    const QString formatted = card.formattedName.simplified();
    const QString assembled
        = joinedParts({ card.prefixes, card.givenName, card.additionalNames, card.familyName, card.suffixes });
    const QString nickname = card.nickname.simplified();
    const QString organisation = card.organisation.simplified();
    if (!formatted.isEmpty()) {
        // A card that names only its organisation (its formatted name is the organisation's)
        // is not a person.
        const bool onlyOrganisation = assembled.isEmpty() && nickname.isEmpty() && formatted == organisation;
        return onlyOrganisation ? QString() : formatted;
    }
    return assembled.isEmpty() ? nickname : assembled;
}

ContactStore::ContactStore(ContactsAuthorizationStatus status, QStringList extraSources, AccessQuestion question)
    : status_(status)
    , extraSources_(std::move(extraSources))
    , question_(std::move(question))
{
}

QString ContactStore::defaultAddressBooksFolder()
{
    return Paths::dataHome() + QStringLiteral("/contacts");
}

void ContactStore::requestAccess(std::function<void(bool, std::optional<ContactsError>)> completion) const
{
    // Copied so that the task doesn't refer to this store, which may be gone by the time the task
    // runs.
    const ContactsAuthorizationStatus status = status_;
    AccessQuestion question = question_;
    QThreadPool::globalInstance()->start([status, question, completion = std::move(completion)]() mutable {
        switch (status) {
        case ContactsAuthorizationStatus::authorized:
            completion(true, std::nullopt);
            return;
        case ContactsAuthorizationStatus::denied:
        case ContactsAuthorizationStatus::restricted:
            completion(false, std::nullopt);
            return;
        case ContactsAuthorizationStatus::notDetermined:
            break;
        }
        if (!question) {
            completion(false, ContactsError { QStringLiteral("nobody to ask for access to the contacts") });
            return;
        }
        // Here completion runs on whichever thread the question answers on, not necessarily this
        // worker.
        question([completion = std::move(completion)](bool granted) { completion(granted, std::nullopt); });
    });
}

std::vector<AddressBookNames> ContactStore::readAddressBooks() const
{
    std::vector<AddressBookNames> books = readEvolutionAddressBooks();
    for (const QString& source : vcardSources(extraSources_)) {
        // A source that fails still gets its entry, with the error in place of the names.
        books.push_back({ source, namesInVCardSource(source) });
    }
    for (AddressBookNames& book : readMailAddressBooks(Paths::home())) {
        books.push_back(std::move(book));
    }
    return books;
}

QStringList fetchContactNames(const ContactStore& store)
{
    QStringList names;
    QSet<QString> seen;
    for (const AddressBookNames& book : store.readAddressBooks()) {
        if (const auto* error = std::get_if<ContactsError>(&book.names)) {
            printFailure(error->message);
            continue;
        }
        for (const QString& name : std::get<QStringList>(book.names)) {
            const QString key = nameKey(name);
            // The first spelling met wins, so the order of the books decides which one is shown.
            if (!seen.contains(key)) {
                seen.insert(key);
                names << name;
            }
        }
    }
    return names;
}
