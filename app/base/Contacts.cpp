#include "base/Contacts.h"

#include "base/Paths.h"

#include <KContacts/Addressee>
#include <KContacts/VCardConverter>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <cstdio>

namespace {

QString fullName(const KContacts::Addressee& contact)
{
    const QString formatted = contact.formattedName().trimmed();
    return formatted.isEmpty() ? contact.assembledName().trimmed() : formatted;
}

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

void printFailure(const ContactsError& error)
{
    std::fprintf(stderr, "failed to fetch contacts, error: %s\n", qPrintable(error.message));
    std::fflush(stderr);
}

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
        question([completion = std::move(completion)](bool granted) { completion(granted, std::nullopt); });
    });
}

ContactsResult<std::vector<ContactContainer>> ContactStore::containers() const
{
    std::vector<ContactContainer> found;
    const QString books = defaultAddressBooksFolder();
    const QStringList folders = QDir(books).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& folder : folders) {
        found.push_back({ QDir(books).filePath(folder) });
    }
    for (const QString& source : extraSources_) {
        if (!source.isEmpty()) {
            found.push_back({ QDir::cleanPath(source) });
        }
    }
    return found;
}

ContactsResult<QStringList> ContactStore::fullNamesInContainer(const ContactContainer& container) const
{
    const QFileInfo info(container.identifier);
    if (!info.exists() || !info.isReadable()) {
        return ContactsError { QStringLiteral("cannot read the address book %1").arg(container.identifier) };
    }
    KContacts::VCardConverter converter;
    QStringList names;
    for (const QString& path : vcardFilesOf(container.identifier)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return ContactsError { QStringLiteral("cannot read %1: %2").arg(path, file.errorString()) };
        }
        const KContacts::Addressee::List contacts = converter.parseVCards(file.readAll());
        for (const KContacts::Addressee& contact : contacts) {
            const QString name = fullName(contact);
            if (!name.isEmpty()) {
                names << name;
            }
        }
    }
    return names;
}

QStringList fetchContactNames(const ContactStore& store)
{
    const auto containers = store.containers();
    if (const auto* error = std::get_if<ContactsError>(&containers)) {
        printFailure(*error);
        return {};
    }
    QStringList names;
    for (const ContactContainer& container : std::get<std::vector<ContactContainer>>(containers)) {
        const auto namesInContainer = store.fullNamesInContainer(container);
        if (const auto* error = std::get_if<ContactsError>(&namesInContainer)) {
            printFailure(*error);
            continue;
        }
        names += std::get<QStringList>(namesInContainer);
    }
    return names;
}
