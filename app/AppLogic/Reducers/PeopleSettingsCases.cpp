/*
 * Handles the commands for the name lists, the settings and the tagging of selected gallery items.
 * A new state is built by replacing one part and copying its other fields from the current one.
 * Reading and writing list files, looking up contacts, checking the backup folder and tagging
 * images are left to effects. Their answers return either as an ordinary command sent to the
 * store, such as `UpdatePeople`, or as a `DataResults` value for a `reduceResult` case. Contacts
 * lookups are numbered, so an answer that is no longer wanted can be recognised and dropped.
 */
#include "AppLogic/Reducers/CaseHelpers.h"
#include "AppLogic/Reducers/DataReducerCases.h"
#include "base/Console.h"
#include "metadata/MetadataWriter.h"

using namespace ReducerCases;

namespace {

const QString gedcomSaveEvent = QStringLiteral("GEDCOMSave");

enum class PeopleList { people, contacts, relationships, peopleGedcom };

// Replaces one of the four lists and copies the other three. `PeopleData` takes four arguments of
// the same type, so two swapped lists would still compile; keeping the order in this one place
// guards against that. For `contacts`, the names go into the second position.
DataState replacingList(const DataState& state, PeopleList list, const QStringList& names)
{
    const PeopleData& people = *state.people();
    return state.copyWith(
        { .people = std::make_shared<const PeopleData>(list == PeopleList::people ? names : people.people(),
              list == PeopleList::contacts ? names : people.contacts(),
              list == PeopleList::relationships ? names : people.relationships(),
              list == PeopleList::peopleGedcom ? names : people.peopleGedcom()) });
}

// The list file of a list.
using ListFileName = QString ListFileNames::*;

// The effect that writes the entries into the list's file, each followed by a line feed; an
// empty list gives an empty file.
DataEffect savingList(const QStringList& entries, ListFileName file)
{
    // The entries are captured by value, so the file receives the list as it was when the command
    // was reduced. The entries "son" and "aunt" give "son\naunt\n".
    return [entries, file](DataEffectContext& context) {
        QString text;
        for (const QString& entry : entries) {
            text += entry + QLatin1Char('\n');
        }
        const ListFileService& files = context.services().listFiles;
        files.saveTextFile(text, files.names.*file, ListFormat::tokens);
    };
}

// Used both when the GEDCOM people are updated and when they are saved, so the two count as the
// same usage event.
DataEffect trackingGedcomSave()
{
    return [](DataEffectContext& context) { context.services().trackUsageEvent(gedcomSaveEvent); };
}

// The effect that reads the list's file and sends its entries as the `Reloaded` follow-up.
template <class Reloaded>
DataEffect reloadingList(ListFileName file, const QString& startMessage, const QString& endMessage)
{
    return [file, startMessage, endMessage](DataEffectContext& context) {
        const ListFileService& files = context.services().listFiles;
        const QStringList entries = files.loadTextList(files.names.*file, startMessage, endMessage);
        // Sends the entries as a command of their own, so a reloaded list enters the state through
        // the same case as any other update. `Reloaded` must therefore be constructible from a
        // string list alone.
        context.followUp([entries](DataStore& store) { store.dispatch(Reloaded { entries }); });
    };
}

// Takes the three settings that the cases here change and carries the recent tags over from the
// state; without that, any change of a setting would lose them.
DataState withSettings(const DataState& state, std::shared_ptr<const ImageFileSettingsData> imageFile,
    bool contactsLookupEnabled, std::shared_ptr<BackupFolderItem> backupFolder)
{
    return state.copyWith({ .settings = std::make_shared<const SettingsData>(std::move(imageFile),
                                contactsLookupEnabled, std::move(backupFolder), state.settings()->recentTags()) });
}

// Rebuilds the image file settings from all four fields; callers pass the current values for those
// they don't change. The two flags are neighbours of the same type, copy first and date format
// second, so mind their order.
DataState withImageFile(const DataState& state, std::vector<ImageType> types, bool shouldMakeCopy,
    bool shouldUseDateFormat, SaveLocation saveLocation)
{
    const SettingsData& settings = *state.settings();
    return withSettings(state,
        std::make_shared<const ImageFileSettingsData>(
            std::move(types), shouldMakeCopy, shouldUseDateFormat, saveLocation),
        settings.contactsLookupEnabled(), settings.backupFolder());
}

// The effect that looks whether a folder exists where the backup folder points.
DataEffect checkingBackupFolder(const std::shared_ptr<BackupFolderItem>& folder)
{
    return [folder](DataEffectContext& context) {
        // The null test comes first, so a command without a folder gives `exists` false and never
        // asks for its URL. The folder travels with the result, which lets the result case record
        // it without the original command.
        const bool exists = folder && context.services().folderFiles.isFolder(folder->resolvedUrl());
        context.returnResult(DataResults::BackupFolderChecked { folder, exists });
    };
}

// Switching on looks the names up; switching off drops what a lookup still running finds and
// empties the contacts. Either way a new lookup number starts.
DataReduction handleContactsLookupState(bool enabled, const DataState& state)
{
    const SettingsData& settings = *state.settings();
    // Setting the switch to the value it already has starts no second lookup and leaves the number
    // of a running one valid.
    if (enabled == settings.contactsLookupEnabled()) {
        return state;
    }
    // The number rises in the new state before an effect runs. From 4, switching on gives 5 and
    // the lookup remembers 5; switching off before it answers gives 6, so the answer for 5 no
    // longer matches.
    const DataState switched = withRequests(withSettings(state, settings.imageFile(), enabled, settings.backupFolder()),
        [](RequestNumbers& requests) { ++requests.contactsLookup; });
    if (!enabled) {
        // The contacts are emptied by a follow-up command, not in `switched`, so this state still
        // holds the old names until `UpdateContacts` is reduced.
        return { switched, { [](DataEffectContext& context) {
                    context.followUp([](DataStore& store) { store.dispatch(DataActions::UpdateContacts {}); });
                } } };
    }
    // The number is taken from `switched`, which holds the raised one; the number in `state` would
    // never match when the answer arrives.
    return { switched, { [lookup = switched.requests().contactsLookup](DataEffectContext& context) {
                const SettingsRecordService& record = context.services().settingsRecord;
                // The user turning the switch on after a refusal is asked again.
                if (record.loadContactsAuthorization() == ContactsAuthorizationStatus::denied) {
                    record.storeContactsAuthorization(ContactsAuthorizationStatus::notDetermined);
                }
                context.services().lookUpContacts([&context, lookup](const QStringList& names) {
                    // The store is asked for when the names arrive, and without one they are
                    // dropped. The number is compared with the store's state at that time, not
                    // with the state this reduction started from.
                    DataStore* store = context.store();
                    if (store && store->state().requests().contactsLookup == lookup) {
                        store->dispatch(DataActions::UpdateContacts { names });
                    }
                });
            } } };
}

// The effect that writes the edited tags into the image of each selected gallery item, in the
// order of their URLs.
DataReduction saveMetadataToSelectedGalleryItems(const DataState& state)
{
    const ActiveData& active = *state.active();
    // Null both without a pair and for a pair without metadata; in either case nothing is written
    // and the selection stays.
    const ReadableMetadataRef metadata = active.imageEditing() ? active.imageEditing()->metadata() : nullptr;
    if (!metadata) {
        printLine(QStringLiteral("Failed to create metadata writer for active state: ") + active.description());
        return state;
    }
    const SettingsData& settings = *state.settings();
    const ImageFileSettingsData& imageFile = *settings.imageFile();
    // Everything the writing needs is captured now, so later edits or changes of settings don't
    // reach it. A switched-off option becomes an absent value: no backup folder when no copy is to
    // be made, no date when the date format is not used.
    return { state,
        { [tags = metadata->metadata()->tagTextsForWriting(),
              backupFolder = imageFile.shouldMakeCopy() ? settings.backupFolder() : nullptr,
              renameDate = imageFile.shouldUseDateFormat() ? metadata->metadata()->date() : std::nullopt,
              items = sortedGalleryItems(active.galleryItems())](DataEffectContext& context) {
            const MetadataWriter writer(tags, backupFolder, renameDate, context.services().writeTags);
            DataResults::GalleryItemsTagged tagged;
            for (const GalleryItemRef& item : items) {
                // A null answer means that the item was not written, so it is left out of the
                // result. Each written item is paired with the selected one it came from, because
                // the result case needs both to exchange them.
                if (const GalleryItemRef written = writer.writeGalleryItem(item)) {
                    tagged.written.emplace_back(item, written);
                }
            }
            // Returned even when no item was written, so the selection and the pair end in that
            // case too.
            context.returnResult(std::move(tagged));
        } } };
}

}

namespace DataCases {

using namespace DataActions;

// Changes the list in the state only; writing it to the file takes a separate `SavePeople`.
DataReduction reduceCase(const UpdatePeople& command, const DataState& state)
{
    return replacingList(state, PeopleList::people, command.people);
}

DataReduction reduceCase(const UpdatePeopleGedcom& command, const DataState& state)
{
    return { replacingList(state, PeopleList::peopleGedcom, command.people), { trackingGedcomSave() } };
}

DataReduction reduceCase(const UpdateRelationships& command, const DataState& state)
{
    return replacingList(state, PeopleList::relationships, command.relationships);
}

DataReduction reduceCase(const UpdateContacts& command, const DataState& state)
{
    return replacingList(state, PeopleList::contacts, command.contacts);
}

// Leaves the state as it is; the list changes when the `UpdatePeople` follow-up with the file's
// entries is reduced.
DataReduction reduceCase(const ReloadPeople&, const DataState& state)
{
    return { state,
        { reloadingList<UpdatePeople>(&ListFileNames::people, QStringLiteral("Start parcing people string"),
            QStringLiteral("End parcing people string")) } };
}

DataReduction reduceCase(const ReloadRelationships&, const DataState& state)
{
    return { state,
        { reloadingList<UpdateRelationships>(&ListFileNames::relationships,
            QStringLiteral("Start parcing relationships string"),
            QStringLiteral("End parcing relationships string")) } };
}

// Writes the list the state holds now, replacing nothing in the state; `ReloadPeople` reads the
// same file back.
DataReduction reduceCase(const SavePeople&, const DataState& state)
{
    return { state, { savingList(state.people()->people(), &ListFileNames::people) } };
}

DataReduction reduceCase(const SaveRelationships&, const DataState& state)
{
    return { state, { savingList(state.people()->relationships(), &ListFileNames::relationships) } };
}

DataReduction reduceCase(const SaveGedcomPeople&, const DataState& state)
{
    // The GEDCOM people have a file of their own, apart from the one `SavePeople` writes.
    return { state, { savingList(state.people()->peopleGedcom(), &ListFileNames::gedcom), trackingGedcomSave() } };
}

DataReduction reduceCase(const HandleContactsLookupState& command, const DataState& state)
{
    return handleContactsLookupState(command.enabled, state);
}

DataReduction reduceCase(const UpdateImageTypes& command, const DataState& state)
{
    const ImageFileSettingsData& imageFile = *state.settings()->imageFile();
    // This case and the three after it change one image file setting each and pass the other three
    // on from the current state.
    return withImageFile(
        state, command.types, imageFile.shouldMakeCopy(), imageFile.shouldUseDateFormat(), imageFile.saveLocation());
}

DataReduction reduceCase(const UpdateMakeCopy& command, const DataState& state)
{
    const ImageFileSettingsData& imageFile = *state.settings()->imageFile();
    return withImageFile(
        state, imageFile.availableTypes(), command.should, imageFile.shouldUseDateFormat(), imageFile.saveLocation());
}

DataReduction reduceCase(const UpdateRenameUsingDateFormat& command, const DataState& state)
{
    const ImageFileSettingsData& imageFile = *state.settings()->imageFile();
    return withImageFile(
        state, imageFile.availableTypes(), imageFile.shouldMakeCopy(), command.should, imageFile.saveLocation());
}

DataReduction reduceCase(const UpdateSaveImageLocation& command, const DataState& state)
{
    const ImageFileSettingsData& imageFile = *state.settings()->imageFile();
    return withImageFile(state, imageFile.availableTypes(), imageFile.shouldMakeCopy(), imageFile.shouldUseDateFormat(),
        command.location);
}

DataReduction reduceCase(const UpdateBackupFolder& command, const DataState& state)
{
    // Nothing is recorded yet: the check needs the file system, so the setting waits for
    // `BackupFolderChecked`.
    return { state, { checkingBackupFolder(command.folder.shared()) } };
}

// Records the backup folder only when a folder exists where it points.
DataReduction reduceResult(const DataResults::BackupFolderChecked& result, const DataState& state)
{
    if (!result.exists) {
        // The result carries no folder when the command had none; an empty URL is printed then.
        const QUrl url = result.folder ? result.folder->resolvedUrl() : QUrl();
        printLine(QStringLiteral("Backup folder not recorded, there is no folder at ") + url.toDisplayString());
        return state;
    }
    const SettingsData& settings = *state.settings();
    // Built from the settings of the current state, so changes made while the check ran are kept.
    return withSettings(state, settings.imageFile(), settings.contactsLookupEnabled(), result.folder);
}

DataReduction reduceCase(const SaveMetedataToSelectedGalleryItems&, const DataState& state)
{
    return saveMetadataToSelectedGalleryItems(state);
}

// An item that was tagged counts as tagged and takes the place of the selected one in the
// gallery (a renamed file as a new item); one that was not stays as it was. The selection and
// the pair end.
DataReduction reduceResult(const DataResults::GalleryItemsTagged& result, const DataState& state)
{
    const ActiveData& active = *state.active();
    GalleryItemSet gallery = state.gallery()->items();
    GalleryItemSet tagged = state.globalImages()->taggedItems();
    for (const auto& [item, written] : result.written) {
        // The old item is erased before the new one is inserted. Should the set take the two for
        // equal, the opposite order would refuse the insertion and then erase the item altogether.
        // For a file a renamed to b, a gallery {a, c} becomes {b, c} and b joins the tagged items.
        gallery.erase(item);
        gallery.insert(written);
        tagged.insert(written);
    }
    // The flag that hides tagged items is carried over, and of the active part only the folder
    // remains.
    return state.copyWith({ .gallery = std::make_shared<const GalleryData>(std::move(gallery)),
        .globalImages
        = std::make_shared<const GlobalImagesData>(state.globalImages()->taggedHidden(), std::move(tagged)),
        .active = std::make_shared<const ActiveData>(active.folder(), GalleryItemSet {}, nullptr, nullptr, nullptr) });
}

}
