#pragma once

#include "Model/Database.h"
#include "Model/FolderItem.h"
#include "Model/ImageType.h"
#include "base/Contacts.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The one stored record of the user's settings. The enabled image types are kept as the JSON
// array of their raw values ("[1,2,3]").
class SettingsStorage : public DatabaseObject {
public:
    SettingsStorage() = default;

    static const DatabaseTable& recordTable();

    // The image types of typesData; `defaultTypes` when it is not a list of numbers.
    static std::vector<ImageType> decodeAvailableTypes(
        const QByteArray& typesData, const std::vector<ImageType>& defaultTypes);
    static QByteArray encodeAvailableTypes(const std::vector<ImageType>& types);

    const QByteArray& typesData() const { return typesData_; }
    void setTypesData(const QByteArray& typesData) { typesData_ = typesData; }
    bool shouldMakeCopy() const { return shouldMakeCopy_; }
    void setShouldMakeCopy(bool value) { shouldMakeCopy_ = value; }
    bool shouldUseDateFormat() const { return shouldUseDateFormat_; }
    void setShouldUseDateFormat(bool value) { shouldUseDateFormat_ = value; }
    bool contactsLookupEnabled() const { return contactsLookupEnabled_; }
    void setContactsLookupEnabled(bool value) { contactsLookupEnabled_ = value; }
    const std::shared_ptr<BackupFolderItem>& backupFolder() const { return backupFolder_; }
    void setBackupFolder(const std::shared_ptr<BackupFolderItem>& folder) { backupFolder_ = folder; }
    std::int64_t saveImageLocation() const { return saveImageLocation_; }
    void setSaveImageLocation(std::int64_t value) { saveImageLocation_ = value; }
    const std::optional<QString>& recentTagsEncoded() const { return recentTagsEncoded_; }
    void setRecentTagsEncoded(const std::optional<QString>& text) { recentTagsEncoded_ = text; }
    // The user's answer to the question whether the program may read the address books.
    ContactsAuthorizationStatus contactsAuthorization() const { return contactsAuthorization_; }
    void setContactsAuthorization(ContactsAuthorizationStatus status) { contactsAuthorization_ = status; }
    // Address books beyond $XDG_DATA_HOME/contacts: folders of vCard files or single .vcf files.
    const QStringList& contactsSources() const { return contactsSources_; }
    void setContactsSources(const QStringList& sources) { contactsSources_ = sources; }

protected:
    const DatabaseTable& table() const override;
    // Stores the linked backup folder first.
    std::vector<DatabaseValue> values(Database& database) const override;
    void setValues(const std::vector<DatabaseValue>& values, Database& database) override;

private:
    QByteArray typesData_ = encodeAvailableTypes({});
    bool shouldMakeCopy_ = false;
    bool shouldUseDateFormat_ = false;
    bool contactsLookupEnabled_ = false;
    std::shared_ptr<BackupFolderItem> backupFolder_;
    std::int64_t saveImageLocation_ = 0;
    std::optional<QString> recentTagsEncoded_;
    ContactsAuthorizationStatus contactsAuthorization_ = ContactsAuthorizationStatus::notDetermined;
    QStringList contactsSources_;
};
