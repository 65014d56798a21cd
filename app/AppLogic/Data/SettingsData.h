#pragma once

#include "Model/FolderItem.h"
#include "Model/ImageType.h"
#include "Model/Place.h"
#include "Model/ScanFileCheck.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class SettingsStorage;

// The image types the gallery lists and the flip-photo panel accepts, and the save options.
// Immutable; the extensions always follow from the types.
class ImageFileSettingsData {
public:
    ImageFileSettingsData(std::vector<ImageType> availableTypes, bool shouldMakeCopy, bool shouldUseDateFormat,
        SaveLocation saveLocation, int64_t scanPixelLimit = kDefaultScanPixelLimit);

    const QStringList& availableExtensions() const { return availableExtensions_; }
    const std::vector<ImageType>& availableTypes() const { return availableTypes_; }
    bool shouldMakeCopy() const { return shouldMakeCopy_; }
    bool shouldUseDateFormat() const { return shouldUseDateFormat_; }
    SaveLocation saveLocation() const { return saveLocation_; }
    // The most pixels a front or back scan may have.
    int64_t scanPixelLimit() const { return scanPixelLimit_; }

    // "<ImageFileSettingsData availableTypes: \" [\"tif\", \"tiff\"] \", shouldMakeCopy: false, ...>"
    QString description() const;

private:
    QStringList availableExtensions_;
    std::vector<ImageType> availableTypes_;
    bool shouldMakeCopy_;
    bool shouldUseDateFormat_;
    SaveLocation saveLocation_;
    int64_t scanPixelLimit_;
};

// The people lists, places and dates of the descriptions applied last, most recent first, at
// most 15 of each. Shared by the settings objects of old and new states and changed in place.
class RecentlyUsedNLTTags {
public:
    static constexpr size_t maximumCount = 15;

    std::vector<QStringList> people;
    std::vector<LocatedPlaceRef> places;
    std::vector<QDateTime> dates;

    // Puts the values of an applied description at the front of their lists, drops an earlier
    // equal entry (places compared by value) and trims each list to 15 entries.
    void addRecent(const std::optional<QStringList>& appliedPeople, const std::optional<QDateTime>& appliedDate,
        const LocatedPlaceRef& appliedPlace);

    // {"people": [[...]], "places": [{...}], "dates": [seconds since 2001-01-01 UTC]}; none
    // when a value cannot be written (a date that is not valid).
    std::optional<QByteArray> encodeJson() const;
    // Fails, with the reason, when the text is no JSON object or a member is missing or not an
    // array. An element that cannot be read is left out; the lists are trimmed to 15 entries.
    static std::shared_ptr<RecentlyUsedNLTTags> decodeJson(const QByteArray& json, QString& error);
};

// The settings part of the data state; mirrors the stored settings record. Immutable apart
// from the shared recent values.
class SettingsData {
public:
    SettingsData(std::shared_ptr<const ImageFileSettingsData> imageFile, bool contactsLookupEnabled,
        std::shared_ptr<BackupFolderItem> backupFolder, std::shared_ptr<RecentlyUsedNLTTags> recentTags);

    // The settings used while no record is stored: tiff, png, jpeg, no copy, no renaming, the
    // Desktop, no contacts lookup, no backup folder, no recent values.
    static std::shared_ptr<const SettingsData> defaults();
    static std::shared_ptr<const SettingsData> fromStorage(const SettingsStorage& storage);

    const std::shared_ptr<const ImageFileSettingsData>& imageFile() const { return imageFile_; }
    bool contactsLookupEnabled() const { return contactsLookupEnabled_; }
    const std::shared_ptr<BackupFolderItem>& backupFolder() const { return backupFolder_; }
    const std::shared_ptr<RecentlyUsedNLTTags>& recentTags() const { return recentTags_; }

    // The recent values as JSON text; none when they cannot be written.
    std::optional<QString> recentTagsJSON() const;

    QString description() const;

private:
    std::shared_ptr<const ImageFileSettingsData> imageFile_;
    bool contactsLookupEnabled_;
    std::shared_ptr<BackupFolderItem> backupFolder_;
    std::shared_ptr<RecentlyUsedNLTTags> recentTags_;
};

// Overwrites every field of the stored record from the settings except the contacts
// authorization, which the settings do not hold. Call inside a database write.
void updateFromSettings(SettingsStorage& storage, const SettingsData& settings);

using SettingsDataRef = std::shared_ptr<const SettingsData>;

// A list of texts as the state descriptions print it: ["a", "b \"c\""].
QString printedTextList(const QStringList& texts);
