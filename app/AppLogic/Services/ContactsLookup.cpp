/*
 * Fetches contact names away from the main thread and hands them back through the main queue. The
 * access status of the store decides the path: an authorized store is read at once on a pool
 * thread, any other goes through requestAccess first.
 */
#include "AppLogic/Services/ContactsLookup.h"

#include "AppLogic/Services/SettingsPersistence.h"
#include "base/Console.h"

#include <QThreadPool>

#include <utility>

namespace {

// On the main queue: stores the answer to the question, when there was one, then hands the
// names on.
void finishOnMainQueue(const ContactsLookup::MainQueue& mainQueue, std::optional<ContactsAuthorizationStatus> answer,
    const ContactsLookup::NamesDelivery& deliver, QStringList names)
{
    // Storing the answer and delivering the names share one block, so the record is already
    // written when `deliver` runs, and the worker itself doesn't write it.
    mainQueue([answer, deliver, names = std::move(names)] {
        if (answer) {
            SettingsPersistence::storeContactsAuthorization(*answer);
        }
        deliver(names);
    });
}

}

ContactsLookup::ContactsLookup(StoreMaker makeStore)
    : makeStore_(std::move(makeStore))
{
}

ContactStore ContactsLookup::storedAddressBooks(ContactStore::AccessQuestion question)
{
    return ContactStore(SettingsPersistence::loadContactsAuthorization(), SettingsPersistence::loadContactsSources(),
        std::move(question));
}

void ContactsLookup::lookUpNames(const MainQueue& mainQueue, NamesDelivery deliver) const
{
    // The maker is called anew, so an answer stored since the last lookup can take effect.
    lookUpNames(makeStore_(), mainQueue, std::move(deliver));
}

void ContactsLookup::lookUpNames(const ContactStore& store, const MainQueue& mainQueue, NamesDelivery deliver)
{
    if (store.authorizationStatus() == ContactsAuthorizationStatus::authorized) {
        // The address-book service answers over the bus, which may take long: never on this thread.
        QThreadPool::globalInstance()->start([store, mainQueue, deliver = std::move(deliver)] {
            finishOnMainQueue(mainQueue, std::nullopt, deliver, fetchContactNames(store));
        });
        return;
    }
    // Taken before the request, so that only a real first question leads to a stored answer; a
    // status already settled is not written again.
    const bool asksTheUser = store.authorizationStatus() == ContactsAuthorizationStatus::notDetermined;
    store.requestAccess([store, mainQueue, asksTheUser, deliver = std::move(deliver)](
                            bool granted, const std::optional<ContactsError>& error) {
        if (error) {
            printLine(QStringLiteral("failed to fetch contacts, error: ") + error->message);
        }
        std::optional<ContactsAuthorizationStatus> answer;
        // After an error the status stays undetermined in the record, so the user can be asked
        // again.
        if (asksTheUser && !error) {
            answer = granted ? ContactsAuthorizationStatus::authorized : ContactsAuthorizationStatus::denied;
        }
        finishOnMainQueue(mainQueue, answer, deliver, granted ? fetchContactNames(store) : QStringList {});
    });
}
