/*
 * Keeps the program's settings and the user's answer on contacts access in one SettingsStorage
 * record, the first one in the default database. Loading never creates the record and falls back
 * to defaults; storing creates it when needed. Both kinds of store change the record inside the
 * write block.
 */
#include "AppLogic/Reducers/SettingsPersistence.h"

#include "Model/Database.h"
#include "Model/SettingsStorage.h"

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
    std::shared_ptr<SettingsStorage> storage = database.first<SettingsStorage>();
    if (!storage) {
        storage = std::make_shared<SettingsStorage>();
    }
    return database.write([&] {
        storage->updateFromSettings(settings);
        database.addOrUpdate(*storage);
    });
}

ContactsAuthorizationStatus SettingsPersistence::loadContactsAuthorization()
{
    const std::shared_ptr<SettingsStorage> storage = Database::defaultDatabase().first<SettingsStorage>();
    return storage ? storage->contactsAuthorization() : ContactsAuthorizationStatus::notDetermined;
}

bool SettingsPersistence::storeContactsAuthorization(ContactsAuthorizationStatus status)
{
    Database& database = Database::defaultDatabase();
    std::shared_ptr<SettingsStorage> storage = database.first<SettingsStorage>();
    // The answer may be stored before any settings were. The new record is filled with the
    // defaults first, so that loadSettingsData, which then finds a record, has settings to read.
    if (!storage) {
        storage = std::make_shared<SettingsStorage>();
        storage->updateFromSettings(*SettingsData::defaults());
    }
    return database.write([&] {
        storage->setContactsAuthorization(status);
        database.addOrUpdate(*storage);
    });
}
