#include "AppLogic/Reducers/ContactsLookup.h"

#include "Model/Printing.h"
#include "shell/MainQueue.h"

#include <utility>

namespace {

std::function<ContactStore()>& storeMaker()
{
    static std::function<ContactStore()> makeStore = [] {
        return ContactStore(ContactsAuthorizationStatus::authorized, {}, {});
    };
    return makeStore;
}

void deliverOnMainQueue(const ContactsLookup::NamesDelivery& deliver, QStringList names)
{
    MainQueue::async([deliver, names = std::move(names)] { deliver(names); });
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

void ContactsLookup::lookUpNames(const ContactStore& store, NamesDelivery deliver)
{
    if (store.authorizationStatus() == ContactsAuthorizationStatus::authorized) {
        deliverOnMainQueue(deliver, fetchContactNames(store));
        return;
    }
    store.requestAccess([store, deliver = std::move(deliver)](bool granted, const std::optional<ContactsError>& error) {
        if (error) {
            printLine(QStringLiteral("failed to fetch contacts, error: ") + error->message);
        }
        deliverOnMainQueue(deliver, granted ? fetchContactNames(store) : QStringList {});
    });
}
