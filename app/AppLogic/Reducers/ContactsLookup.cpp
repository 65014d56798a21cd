/*
 * Fetches contact names and hands them over on the main queue, dropping those that a newer lookup
 * has overtaken. Each lookup takes a number from a shared counter, carries it through the access
 * question and the fetch, and delivers only if the counter still holds it. Stores come from a
 * replaceable maker that runs anew on each request.
 */
#include "AppLogic/Reducers/ContactsLookup.h"

#include "AppLogic/Reducers/SettingsPersistence.h"
#include "base/Console.h"
#include "base/MainQueue.h"

#include <cstdint>
#include <utility>

namespace {

ContactStore::AccessQuestion& accessQuestion()
{
    static ContactStore::AccessQuestion question;
    return question;
}

std::function<ContactStore()>& storeMaker()
{
    static std::function<ContactStore()> makeStore = [] {
        // Settings and question are read when a store is made, so a question set later reaches
        // only stores made after it.
        return ContactStore(SettingsPersistence::loadContactsAuthorization(),
            SettingsPersistence::loadContactsSources(), accessQuestion());
    };
    return makeStore;
}

// The number of the newest lookup; older lookups deliver nothing.
std::uint64_t& newestLookup()
{
    static std::uint64_t number = 0;
    return number;
}

// On the main queue: stores the answer to the question, when there was one, then hands the
// names on while the lookup is the newest.
void finishOnMainQueue(std::uint64_t lookup, std::optional<ContactsAuthorizationStatus> answer,
    const ContactsLookup::NamesDelivery& deliver, QStringList names)
{
    MainQueue::async([lookup, answer, deliver, names = std::move(names)] {
        if (answer) {
            SettingsPersistence::storeContactsAuthorization(*answer);
        }
        // If lookup 5 starts while 4 waits, 4 delivers nothing, though its answer was stored
        // above.
        if (lookup == newestLookup()) {
            deliver(names);
        }
    });
}

}

ContactStore ContactsLookup::contactStore()
{
    return storeMaker()();
}

void ContactsLookup::useContactStore(std::function<ContactStore()> makeStore)
{
    storeMaker() = std::move(makeStore);
}

void ContactsLookup::useAccessQuestion(ContactStore::AccessQuestion question)
{
    accessQuestion() = std::move(question);
}

void ContactsLookup::lookUpNames(const ContactStore& store, NamesDelivery deliver)
{
    // The counter is not atomic and is compared on the main queue, so lookups have to start on the
    // main thread.
    const std::uint64_t lookup = ++newestLookup();
    if (store.authorizationStatus() == ContactsAuthorizationStatus::authorized) {
        finishOnMainQueue(lookup, std::nullopt, deliver, fetchContactNames(store));
        return;
    }
    const bool asksTheUser = store.authorizationStatus() == ContactsAuthorizationStatus::notDetermined;
    store.requestAccess([store, lookup, asksTheUser, deliver = std::move(deliver)](
                            bool granted, const std::optional<ContactsError>& error) {
        if (error) {
            printLine(QStringLiteral("failed to fetch contacts, error: ") + error->message);
        }
        std::optional<ContactsAuthorizationStatus> answer;
        // An earlier decision is not written again, and a failed request is not recorded as a
        // refusal.
        if (asksTheUser && !error) {
            answer = granted ? ContactsAuthorizationStatus::authorized : ContactsAuthorizationStatus::denied;
        }
        finishOnMainQueue(lookup, answer, deliver, granted ? fetchContactNames(store) : QStringList {});
    });
}

void ContactsLookup::cancelLookups()
{
    ++newestLookup();
}
