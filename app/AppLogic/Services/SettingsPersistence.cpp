/*
 * Keeps the settings, the contacts answer and the contacts sources together in the first
 * SettingsStorage record of the default database. Loading falls back to default values and stores
 * no record. Each store loads the record, or makes one, and changes its own part inside a single
 * write.
 */
#include "AppLogic/Services/SettingsPersistence.h"

#include "Model/Database.h"
#include "Model/SettingsStorage.h"

#include <functional>

SettingsDataRef SettingsPersistence::loadSettingsData()
{
    if (const std::shared_ptr<SettingsStorage> storage = Database::defaultDatabase().first<SettingsStorage>()) {
        return SettingsData::fromStorage(*storage);
    }
    return SettingsData::defaults();
}

bool SettingsPersistence::persistSettingsData(const SettingsData& settings)
{
    Database& database = Database::defaultDatabase();
    // Working on the loaded record keeps its row id, so addOrUpdate changes that row; a fresh
    // object would be inserted as a second record.
    std::shared_ptr<SettingsStorage> storage = database.first<SettingsStorage>();
    if (!storage) {
        storage = std::make_shared<SettingsStorage>();
    }
    return database.write([&] {
        updateFromSettings(*storage, settings);
        database.addOrUpdate(*storage);
    });
}

ContactsAuthorizationStatus SettingsPersistence::loadContactsAuthorization()
{
    const std::shared_ptr<SettingsStorage> storage = Database::defaultDatabase().first<SettingsStorage>();
    return storage ? storage->contactsAuthorization() : ContactsAuthorizationStatus::notDetermined;
}

namespace {

// Changes the first stored record (made with the default settings when there is none) in one
// write transaction.
bool updateStoredRecord(const std::function<void(SettingsStorage&)>& change)
{
    Database& database = Database::defaultDatabase();
    std::shared_ptr<SettingsStorage> storage = database.first<SettingsStorage>();
    if (!storage) {
        storage = std::make_shared<SettingsStorage>();
        // Once this record exists, loadSettingsData reads it instead of the defaults, so it must
        // hold them even when only a contacts value is being stored.
        updateFromSettings(*storage, *SettingsData::defaults());
    }
    return database.write([&] {
        // Runs only once the transaction has begun; if it can't begin, the loaded record is left
        // unchanged.
        change(*storage);
        database.addOrUpdate(*storage);
    });
}

}

bool SettingsPersistence::storeContactsAuthorization(ContactsAuthorizationStatus status)
{
    return updateStoredRecord([status](SettingsStorage& storage) { storage.setContactsAuthorization(status); });
}

QStringList SettingsPersistence::loadContactsSources()
{
    const std::shared_ptr<SettingsStorage> storage = Database::defaultDatabase().first<SettingsStorage>();
    return storage ? storage->contactsSources() : QStringList {};
}

bool SettingsPersistence::storeContactsSources(const QStringList& sources)
{
    // Capturing by reference is enough, since the change runs before this call returns.
    return updateStoredRecord([&sources](SettingsStorage& storage) { storage.setContactsSources(sources); });
}
