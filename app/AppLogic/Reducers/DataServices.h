#pragma once

#include "AppLogic/Data/SettingsData.h"
#include "AppLogic/Reducers/ListFiles.h"
#include "Model/FolderItem.h"
#include "Model/Place.h"
#include "base/Contacts.h"
#include "metadata/MultiPageTiffWriter.h"
#include "metadata/ReadableMetadata.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class VXParserResult;
class VXPeopleEntitled;
class VXTextRecognitionConfig;

// What the data reducer's cases and effects reach outside the state: each service a small
// function interface. `shell/Stores` makes the program's (`programDataServices`); tests make fakes.

// The names of the four list files in the settings folder.
struct ListFileNames {
    QString places;
    QString people;
    QString relationships;
    QString gedcom;
};

// The user's list files.
struct ListFileService {
    ListFileNames names;
    // The entries of a token list file, between the two messages; empty when it is missing.
    std::function<QStringList(const QString& fileName, const QString& startMessage, const QString& endMessage)>
        loadTextList;
    std::function<std::vector<PlaceRef>(const QString& fileName)> loadPlaces;
    // Replaces the file with the text; failures are printed.
    std::function<bool(const QString& text, const QString& fileName, ListFormat format)> saveTextFile;
};

// The stored settings record.
struct SettingsRecordService {
    std::function<SettingsDataRef()> load;
    std::function<bool(const SettingsData& settings)> persist;
    std::function<ContactsAuthorizationStatus()> loadContactsAuthorization;
    std::function<bool(ContactsAuthorizationStatus status)> storeContactsAuthorization;
};

// The stored root folders.
struct RootFolderService {
    // Marks the item as a stored root folder and stores it; false when that failed.
    std::function<bool(FolderItem& item)> store;
    // Deletes a stored root folder's record; false when that failed.
    std::function<bool(FolderItem& item)> remove;
};

// The description parser with the program's recognition configuration.
struct DescriptionParserService {
    // None when the system offers no language to recognise.
    std::shared_ptr<VXTextRecognitionConfig> configuration;
    using Completion = std::function<void(std::shared_ptr<const VXParserResult> result)>;
    // Makes a parser (it replaces the one made before) and starts a parse of the text; the
    // completion may run on any thread. False, with nothing started, when no parser was made.
    std::function<bool(const std::shared_ptr<VXTextRecognitionConfig>& configuration,
        const std::shared_ptr<const VXPeopleEntitled>& entitled, const QString& text, Completion completion)>
        parse;
};

struct DataServices {
    // Runs the block on the main thread after everything queued before it. Callable from any thread.
    std::function<void(std::function<void()> block)> mainQueue;
    // Geocodes an address text with the web service; the answer (none found or a failure: no
    // records) may come on any thread.
    std::function<void(const QString& address, std::function<void(std::vector<VXTarnvelRef> records)> answer)> geocode;
    // Reads the tags of an image file (a front photo), every value marked as read from the file;
    // none when the tag service gives no answer.
    std::function<ReadableMetadataRef(const QUrl& image)> readTags;
    // Writes tags into an image file: the flip-photo save and the selected gallery items.
    TagWriter writeTags;
    ListFileService listFiles;
    SettingsRecordService settingsRecord;
    RootFolderService rootFolders;
    // Looks the contact names up (asking for access when needed); `deliver` gets them on the main
    // queue after this call has returned, or no names when access was refused.
    std::function<void(std::function<void(const QStringList& names)> deliver)> lookUpContacts;
    DescriptionParserService descriptionParser;
    // Starts playing a named sound, when there is one.
    std::function<void(const QString& name)> playSound;
    // Reports a named usage event.
    std::function<void(const QString& name)> trackUsageEvent;
};
