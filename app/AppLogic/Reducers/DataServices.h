#pragma once

#include "AppLogic/Actions/DataAction.h"
#include "AppLogic/Data/SettingsData.h"
#include "AppLogic/Reducers/ListFormat.h"
#include "Model/FolderItem.h"
#include "Model/GalleryItem.h"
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
    // The home folder (not stored) and every stored root folder, in root folder order.
    std::function<std::vector<FolderItemRef>()> load;
    // Marks the item as a stored root folder and stores it; false when that failed.
    std::function<bool(FolderItem& item)> store;
    // Deletes a stored root folder's record; false when that failed.
    std::function<bool(FolderItem& item)> remove;
};

// The folders on the disk.
struct FolderFileService {
    // The image files of the folder itself (no sub-folders, no hidden files) whose lower-case
    // extension is one of the extensions, as gallery items of the folder in natural order (each
    // file once); never null.
    std::function<GalleryItemListRef(const FolderItemRef& folder, const QStringList& extensions)> listGalleryItems;
    // The text under which two paths name the same folder: where they resolve to.
    std::function<QString(const QString& path)> folderKey;
    // A new folder item for the folder's URL, with its bookmark; not stored.
    std::function<FolderItemRef(const QUrl& url)> makeFolderItem;
    // Whether a folder exists at the URL.
    std::function<bool(const QUrl& url)> isFolder;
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
    // Reports a command as an action event, before the reducer prints it.
    std::function<void(const DataAction& action)> trackAction;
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
    // Readies the tag writing for a coming write; returns at once.
    std::function<void()> prepareTagWriter;
    ListFileService listFiles;
    SettingsRecordService settingsRecord;
    RootFolderService rootFolders;
    FolderFileService folderFiles;
    // Looks the contact names up (asking for access when needed); `deliver` gets them on the main
    // queue after this call has returned, or no names when access was refused.
    std::function<void(std::function<void(const QStringList& names)> deliver)> lookUpContacts;
    DescriptionParserService descriptionParser;
    // Starts playing a named sound, when there is one.
    std::function<void(const QString& name)> playSound;
    // Reports a named usage event.
    std::function<void(const QString& name)> trackUsageEvent;
};
