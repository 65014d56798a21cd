#pragma once

#include "AppLogic/Data/SettingsData.h"

// Reads and writes the settings record of the default database.
class SettingsPersistence {
public:
    SettingsPersistence() = delete;

    // The settings of the first stored record, or the defaults without storing anything.
    static SettingsDataRef loadSettingsData();
    // Writes the settings into the first stored record (made when there is none) in one write
    // transaction; false, printed, when it failed.
    static bool persistSettingsData(const SettingsData& settings);
};
