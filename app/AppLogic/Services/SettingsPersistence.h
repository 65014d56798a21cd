#pragma once

#include "AppLogic/Data/SettingsData.h"
#include "base/Contacts.h"

// Reads and writes the settings record of the default database.
class SettingsPersistence {
public:
    SettingsPersistence() = delete;

    // The settings of the first stored record, or the defaults without storing anything.
    static SettingsDataRef loadSettingsData();
    // Writes the settings into the first stored record (made when there is none) in one write
    // transaction; false, printed, when it failed.
    static bool persistSettingsData(const SettingsData& settings);

    // The stored answer to the contacts question; not determined while nobody was asked.
    static ContactsAuthorizationStatus loadContactsAuthorization();
    // Stores the answer in the first record (made with the default settings when there is none);
    // false, printed, when it failed.
    static bool storeContactsAuthorization(ContactsAuthorizationStatus status);

    // The address books the user added beyond $XDG_DATA_HOME/contacts.
    static QStringList loadContactsSources();
    // Stores them like the contacts answer.
    static bool storeContactsSources(const QStringList& sources);
};
