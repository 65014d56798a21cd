#include "AppLogic/Reducers/ContactsLookup.h"
#include "AppLogic/Reducers/DataReducerCases.h"
#include "AppLogic/Reducers/FollowUps.h"
#include "AppLogic/Reducers/ListFiles.h"
#include "AppLogic/Reducers/SettingsPersistence.h"
#include "base/Analytics.h"
#include "base/Console.h"
#include "metadata/MetadataWriter.h"
#include "shell/config/Settings.h"

#include <QFileInfo>

using namespace ReducerCases;

namespace {

const QString gedcomSaveEvent = QStringLiteral("GEDCOMSave");

enum class PeopleList { people, contacts, relationships, peopleGedcom };

DataState replacingList(const DataState& state, PeopleList list, const QStringList& names)
{
    const PeopleData& people = *state.people();
    return state.copyWith(
        { .people = std::make_shared<const PeopleData>(list == PeopleList::people ? names : people.people(),
              list == PeopleList::contacts ? names : people.contacts(),
              list == PeopleList::relationships ? names : people.relationships(),
              list == PeopleList::peopleGedcom ? names : people.peopleGedcom()) });
}

// Every entry followed by a line feed; empty for no entries.
void saveList(const QStringList& entries, const QString& fileName)
{
    QString text;
    for (const QString& entry : entries) {
        text += entry + QLatin1Char('\n');
    }
    ListFiles::saveTextFile(text, fileName, ListFormat::tokens);
}

template <class Reloaded>
void reloadList(const QString& fileName, const QString& startMessage, const QString& endMessage)
{
    const QStringList entries = ListFiles::loadTextList(fileName, startMessage, endMessage);
    onFollowUpStore([entries](DataStore& store) { store.dispatch(Reloaded { entries }); });
}

DataState withSettings(const DataState& state, std::shared_ptr<const ImageFileSettingsData> imageFile,
    bool contactsLookupEnabled, std::shared_ptr<BackupFolderItem> backupFolder)
{
    return state.copyWith({ .settings = std::make_shared<const SettingsData>(std::move(imageFile),
                                contactsLookupEnabled, std::move(backupFolder), state.settings()->recentTags()) });
}

DataState withImageFile(const DataState& state, std::vector<ImageType> types, bool shouldMakeCopy,
    bool shouldUseDateFormat, SaveLocation saveLocation)
{
    const SettingsData& settings = *state.settings();
    return withSettings(state,
        std::make_shared<const ImageFileSettingsData>(
            std::move(types), shouldMakeCopy, shouldUseDateFormat, saveLocation),
        settings.contactsLookupEnabled(), settings.backupFolder());
}

// Records the backup folder only when a folder exists where it points.
DataState updateBackupFolder(const Payload<BackupFolderItem>& folder, const DataState& state)
{
    const std::shared_ptr<BackupFolderItem>& item = folder.shared();
    const QUrl url = item ? item->resolvedUrl() : QUrl();
    if (!url.isLocalFile() || !QFileInfo(url.toLocalFile()).isDir()) {
        printLine(QStringLiteral("Backup folder not recorded, there is no folder at ") + url.toDisplayString());
        return state;
    }
    const SettingsData& settings = *state.settings();
    return withSettings(state, settings.imageFile(), settings.contactsLookupEnabled(), item);
}

DataState handleContactsLookupState(bool enabled, const DataState& state)
{
    const SettingsData& settings = *state.settings();
    if (enabled == settings.contactsLookupEnabled()) {
        return state;
    }
    if (enabled) {
        // The user turning the switch on after a refusal is asked again.
        if (SettingsPersistence::loadContactsAuthorization() == ContactsAuthorizationStatus::denied) {
            SettingsPersistence::storeContactsAuthorization(ContactsAuthorizationStatus::notDetermined);
        }
        ContactsLookup::lookUpNames(ContactsLookup::contactStore(),
            [](const QStringList& names) { followUpStore().dispatch(DataActions::UpdateContacts { names }); });
    } else {
        ContactsLookup::cancelLookups();
        onFollowUpStore([](DataStore& store) { store.dispatch(DataActions::UpdateContacts {}); });
    }
    return withSettings(state, settings.imageFile(), enabled, settings.backupFolder());
}

// Writes the edited tags into the image of each selected gallery item; an item that was tagged
// counts as tagged and takes the place of the selected one in the gallery (a renamed file as a
// new item), one that was not stays as it was.
DataState saveMetadataToSelectedGalleryItems(const DataState& state)
{
    const ActiveData& active = *state.active();
    const ReadableMetadataRef metadata = active.imageEditing() ? active.imageEditing()->metadata() : nullptr;
    if (!metadata) {
        printLine(QStringLiteral("Failed to create metadata writer for active state: ") + active.description());
        return state;
    }
    const SettingsData& settings = *state.settings();
    const ImageFileSettingsData& imageFile = *settings.imageFile();
    const MetadataWriter writer(metadata->metadata()->tagTextsForWriting(),
        imageFile.shouldMakeCopy() ? settings.backupFolder() : nullptr,
        imageFile.shouldUseDateFormat() ? metadata->metadata()->date() : std::nullopt);
    GalleryItemSet gallery = state.gallery()->items();
    GalleryItemSet tagged = state.globalImages()->taggedItems();
    for (const GalleryItemRef& item : sortedGalleryItems(active.galleryItems())) {
        if (const GalleryItemRef written = writer.writeGalleryItem(item)) {
            gallery.erase(item);
            gallery.insert(written);
            tagged.insert(written);
        }
    }
    return state.copyWith({ .gallery = std::make_shared<const GalleryData>(std::move(gallery)),
        .globalImages
        = std::make_shared<const GlobalImagesData>(state.globalImages()->taggedHidden(), std::move(tagged)),
        .active = std::make_shared<const ActiveData>(active.folder(), GalleryItemSet {}, nullptr, nullptr, nullptr) });
}

}

namespace DataCases {

using namespace DataActions;

DataState reduceCase(const UpdatePeople& command, const DataState& state)
{
    return replacingList(state, PeopleList::people, command.people);
}

DataState reduceCase(const UpdatePeopleGedcom& command, const DataState& state)
{
    UsageReporter::trackEvent(gedcomSaveEvent);
    return replacingList(state, PeopleList::peopleGedcom, command.people);
}

DataState reduceCase(const UpdateRelationships& command, const DataState& state)
{
    return replacingList(state, PeopleList::relationships, command.relationships);
}

DataState reduceCase(const UpdateContacts& command, const DataState& state)
{
    return replacingList(state, PeopleList::contacts, command.contacts);
}

DataState reduceCase(const ReloadPeople&, const DataState& state)
{
    const PeopleSettings& files = Settings::people();
    reloadList<UpdatePeople>(files.peopleFileName, QStringLiteral("Start parcing people string"),
        QStringLiteral("End parcing people string"));
    return state;
}

DataState reduceCase(const ReloadRelationships&, const DataState& state)
{
    const PeopleSettings& files = Settings::people();
    reloadList<UpdateRelationships>(files.relationshipsFileName, QStringLiteral("Start parcing relationships string"),
        QStringLiteral("End parcing relationships string"));
    return state;
}

DataState reduceCase(const SavePeople&, const DataState& state)
{
    const PeopleSettings& files = Settings::people();
    saveList(state.people()->people(), files.peopleFileName);
    return state;
}

DataState reduceCase(const SaveRelationships&, const DataState& state)
{
    const PeopleSettings& files = Settings::people();
    saveList(state.people()->relationships(), files.relationshipsFileName);
    return state;
}

DataState reduceCase(const SaveGedcomPeople&, const DataState& state)
{
    const PeopleSettings& files = Settings::people();
    saveList(state.people()->peopleGedcom(), files.gedcomFileName);
    UsageReporter::trackEvent(gedcomSaveEvent);
    return state;
}

DataState reduceCase(const HandleContactsLookupState& command, const DataState& state)
{
    return handleContactsLookupState(command.enabled, state);
}

DataState reduceCase(const UpdateImageTypes& command, const DataState& state)
{
    const ImageFileSettingsData& imageFile = *state.settings()->imageFile();
    return withImageFile(
        state, command.types, imageFile.shouldMakeCopy(), imageFile.shouldUseDateFormat(), imageFile.saveLocation());
}

DataState reduceCase(const UpdateMakeCopy& command, const DataState& state)
{
    const ImageFileSettingsData& imageFile = *state.settings()->imageFile();
    return withImageFile(
        state, imageFile.availableTypes(), command.should, imageFile.shouldUseDateFormat(), imageFile.saveLocation());
}

DataState reduceCase(const UpdateRenameUsingDateFormat& command, const DataState& state)
{
    const ImageFileSettingsData& imageFile = *state.settings()->imageFile();
    return withImageFile(
        state, imageFile.availableTypes(), imageFile.shouldMakeCopy(), command.should, imageFile.saveLocation());
}

DataState reduceCase(const UpdateSaveImageLocation& command, const DataState& state)
{
    const ImageFileSettingsData& imageFile = *state.settings()->imageFile();
    return withImageFile(state, imageFile.availableTypes(), imageFile.shouldMakeCopy(), imageFile.shouldUseDateFormat(),
        command.location);
}

DataState reduceCase(const UpdateBackupFolder& command, const DataState& state)
{
    return updateBackupFolder(command.folder, state);
}

DataState reduceCase(const SaveMetedataToSelectedGalleryItems&, const DataState& state)
{
    return saveMetadataToSelectedGalleryItems(state);
}

}
