/*
 * Turns user intents into store commands, values of the stateless channel or direct effects.
 * User::perform reports the intent and then hands it to a short-lived IntentDispatch, whose act
 * overloads unpack the nested variants: the first visit picks an area or a menu command, actWithin
 * picks the intent inside an area, and the overload for that intent does the work. Handlers send
 * commands through data() and interface() and read the current state back through dataState(), so
 * the order of reads and dispatches within a handler matters.
 */
#include "AppLogic/Intents/User.h"

#include "AppLogic/Actions/Event.h"
#include "AppLogic/Reducers/InterfaceReducer.h"
#include "AppLogic/Services/ListFiles.h"
#include "base/Analytics.h"
#include "base/Console.h"
#include "base/SystemBeep.h"
#include "base/Workspace.h"
#include "config/WebPages.h"
#include "metadata/FileManager.h"

#include <variant>

namespace {

// Wraps a selection in payloads, the form in which the gallery commands carry items; an empty
// selection gives an empty set.
GalleryItemPayloadSet payloadSet(const GalleryItemSet& items)
{
    GalleryItemPayloadSet payloads;
    for (const GalleryItemRef& item : items) {
        payloads.elements.emplace_back(item);
    }
    return payloads;
}

// The entries of a list editor's text; an absent text is an empty list and prints nothing.
QStringList peopleList(const std::optional<QString>& text)
{
    if (!text) {
        return {};
    }
    printLine(QStringLiteral("Start parcing people string"));
    QStringList list = ListFiles::parseTokenList(text);
    printLine(QStringLiteral("End parcing people string"));
    return list;
}

// Lives for one perform call and keeps only a reference to the targets, so it must not be stored
// or outlive them. Both functions in the targets have to be filled, since calling an empty
// std::function throws.
class IntentDispatch {
public:
    explicit IntentDispatch(const IntentTargets& targets)
        : targets_(targets)
    {
    }

    void act(const UserAction& intent)
    {
        // Every alternative of UserAction needs its own act overload. A variant converts
        // implicitly from its alternatives, so one without an overload would still compile, match
        // the function above again and recurse without end.
        std::visit([this](const auto& area) { act(area); }, intent);
    }

private:
    template <class Family>
    void actWithin(const Family& family)
    {
        std::visit([this](const auto& intent) { this->act(intent); }, family);
    }

    void data(DataAction action) { targets_.dataStore.dispatch(std::move(action)); }
    void interface(InterfaceAction action) { targets_.interfaceStore.dispatch(std::move(action)); }
    // Pages are opened by a command to the interface store, the same one that opens a gallery item
    // in its default application.
    void openPage(const QUrl& page) { interface(InterfaceActions::App { AppActions::OpenUrl { page } }); }
    // Asks the store on each call, so after a dispatch it gives the state which that dispatch
    // produced.
    const DataState& dataState() const { return targets_.dataStore.state(); }

    // Areas.
    void act(const UserActions::Toolbar& area) { actWithin(area.action); }
    void act(const UserActions::Gallery& area) { actWithin(area.action); }
    void act(const UserActions::Folder& area) { actWithin(area.action); }
    void act(const UserActions::Inspector& area) { actWithin(area.action); }
    void act(const UserActions::Places& area) { actWithin(area.action); }
    void act(const UserActions::People& area) { actWithin(area.action); }
    void act(const UserActions::Tagging& area) { actWithin(area.action); }
    void act(const UserActions::Settings& area) { actWithin(area.action); }
    void act(const UserActions::Preview& area) { actWithin(area.action); }
    void act(const UserActions::FlipPhotos& area) { actWithin(area.action); }

    // Menu commands.
    void act(const UserActions::OpenUserManual&)
    {
        openPage(WebPages::current().userManual);
        UsageReporter::trackEvent(QStringLiteral("OpenUserManual"));
    }
    void act(const UserActions::OpenTutorial&)
    {
        openPage(WebPages::current().tutorials);
        UsageReporter::trackEvent(QStringLiteral("OpenTutorial"));
    }
    void act(const UserActions::ShowFeedbackDialog&) { UsageReporter::trackEvent(QStringLiteral("PelmoraFeedback")); }
    void act(const UserActions::CheckForUpdates&)
    {
        targets_.checkForUpdates();
        UsageReporter::trackEvent(QStringLiteral("UpdateChecker"));
    }
    void act(const UserActions::OpenProductSupportAndFeedback&)
    {
        openPage(WebPages::current().feedback);
        UsageReporter::trackEvent(QStringLiteral("PelmoraSupport"));
    }
    void act(const UserActions::OpenLogsFolder&)
    {
        // Without a folder the command ends quietly: no message is printed and no usage event is
        // sent.
        if (const std::optional<QString> folder = targets_.logsFolder()) {
            Workspace::revealInFileManager(QUrl::fromLocalFile(*folder));
        }
    }
    void act(const UserActions::OpenWhatsNew&)
    {
        openPage(WebPages::current().whatsNew);
        UsageReporter::trackEvent(QStringLiteral("PelmoraWhatsNew"));
    }

    // Toolbar.
    void act(const ToolbarUserActions::Clicked& click)
    {
        // The scene is read at the moment of the click because the resulting command depends on
        // both the button and the scene that is active.
        const UIScene scene = targets_.interfaceStore.state().mainWindow->activeScene();
        interface(sceneActionForToolbarButton(click.button, scene));
    }

    // Gallery.
    void act(const GallerUserActions::Activate& intent)
    {
        data(DataActions::SelectGalleryItems { intent.galleryItems });
    }
    void act(const GallerUserActions::Deactivate& intent)
    {
        data(DataActions::DeselectGalleryItems { intent.galleryItems });
    }
    void act(const GallerUserActions::DidChangeGridSlider& intent)
    {
        interface(InterfaceActions::Gallery { GalleryInterfaceActions::ChangeGridItem { intent.value } });
    }
    void act(const GallerUserActions::ShowItemInFinder& intent)
    {
        interface(InterfaceActions::App { AppActions::ShowInFinder { intent.item->imageUrl() } });
    }
    void act(const GallerUserActions::OpenItemInDefaultApp& intent)
    {
        interface(InterfaceActions::App { AppActions::OpenUrl { intent.item->imageUrl() } });
    }
    void act(const GallerUserActions::DidClickHideTaggedButton&)
    {
        // A toggle: the command carries the opposite of the flag the images hold now. If tagged
        // items are hidden, the flag is true and false is sent, which shows them again.
        data(DataActions::HideTaggedItems { !dataState().globalImages()->taggedHidden() });
    }
    void act(const GallerUserActions::OpenPreview&) { interface(InterfaceActions::App { AppActions::OpenPreview {} }); }

    // Folders.
    void act(const FolderUserActions::Activate& intent)
    {
        // DeactivateFolder names no folder, so it has to come first; sent second, it would hit the
        // folder that was just chosen.
        data(DataActions::DeactivateFolder {});
        data(DataActions::ActivateFolder { intent.folder });
    }
    void act(const FolderUserActions::DeleteRoot& intent) { data(DataActions::DeleteRootFolder { intent.folder }); }
    void act(const FolderUserActions::AppendRoot& intent) { data(DataActions::AppendRootFolder { intent.folderURL }); }
    void act(const FolderUserActions::FoldAll&) { data(DataActions::DeactivateFolder {}); }

    // Inspector.
    void act(const InspectorUserActions::Update& intent) { data(DataActions::UpdateMetadata { intent.metadata }); }
    void act(const InspectorUserActions::Reload&) { data(DataActions::LoadActiveGalleryItemMetadata {}); }
    void act(const InspectorUserActions::Save&) { data(DataActions::SaveFlipPhotosWithMetadata {}); }
    // The inspector's error reaches neither store; the beep is its whole effect.
    void act(const InspectorUserActions::Error&) { SystemBeep::beep(); }

    // Places.
    void act(const PlacesUserActions::UpdatePlaces& intent)
    {
        std::vector<Payload<const Place>> places;
        // The non-const reference lets each parsed place be moved into its payload. The command
        // then carries the whole parsed list, not a difference from the earlier one.
        for (PlaceRef& place : ListFiles::parsePlacesList(intent.placesText)) {
            places.emplace_back(std::move(place));
        }
        data(DataActions::UpdatePlaces { std::move(places) });
    }
    void act(const PlacesUserActions::DidEnterLocationSearch& intent)
    {
        data(DataActions::InitiateLocationSearch { intent.searchSequence });
    }
    void act(const PlacesUserActions::DidActivateUserPlace& intent)
    {
        data(DataActions::AppendUserPlaceToMetadata { intent.place });
    }
    void act(const PlacesUserActions::DidChooseSearchResult& intent)
    {
        data(DataActions::ChooseSearchPlace { intent.place });
    }
    void act(const PlacesUserActions::Reload&) { data(DataActions::ReloadPlaces {}); }
    void act(const PlacesUserActions::Save&) { data(DataActions::SavePlaces {}); }
    void act(const PlacesUserActions::DidApplyActivePlaceToPlaces&)
    {
        // Clearing the search field is a one-off signal without state, so it goes through the
        // channel, while the place itself goes to the data store. The handler for metadata below
        // keeps the same order.
        targets_.statelessActions.set(InterfaceStatelessAction::clearLoacationsSearchField);
        data(DataActions::AppendActivePlaceToPlaces {});
    }
    void act(const PlacesUserActions::DidApplyActivePlaceToMetadata&)
    {
        targets_.statelessActions.set(InterfaceStatelessAction::clearLoacationsSearchField);
        data(DataActions::AppendActivePlaceToMetadata {});
    }

    // People, GEDCOM names and relationships.
    void act(const PeopleUserActions::UpdatePeople& intent)
    {
        // An absent text is not skipped: it is dispatched as an update with an empty list, just
        // like a text without entries. The two handlers below treat their texts the same way.
        data(DataActions::UpdatePeople { peopleList(intent.peopleText) });
    }
    void act(const PeopleUserActions::UpdateGedcomPeople& intent)
    {
        data(DataActions::UpdatePeopleGedcom { peopleList(intent.peopleText) });
    }
    void act(const PeopleUserActions::UpdateRelationships& intent)
    {
        data(DataActions::UpdateRelationships { peopleList(intent.relationshipsText) });
    }
    void act(const PeopleUserActions::MakeContactsLookup& intent)
    {
        // Passes on only the position of the switch; no lookup is started from here.
        data(DataActions::HandleContactsLookupState { intent.enabled });
    }
    void act(const PeopleUserActions::ReloadPeople&) { data(DataActions::ReloadPeople {}); }
    void act(const PeopleUserActions::SavePeople&) { data(DataActions::SavePeople {}); }
    void act(const PeopleUserActions::SaveGedcomPeople&) { data(DataActions::SaveGedcomPeople {}); }
    void act(const PeopleUserActions::ReloadRelationships&) { data(DataActions::ReloadRelationships {}); }
    void act(const PeopleUserActions::SaveRelationships&) { data(DataActions::SaveRelationships {}); }

    // Description tagging.
    void act(const TaggingUserActions::ParseDescription& intent)
    {
        data(DataActions::InitiateImageDescriptionParsing { intent.text });
    }
    void act(const TaggingUserActions::SelectReusedDataForDescription& intent)
    {
        data(DataActions::SelectReusedDataForDescription { intent.names, intent.date, intent.place });
    }
    void act(const TaggingUserActions::ApplyDescription&) { data(DataActions::ApplyImageDescription {}); }

    // Settings.
    void act(const SettingsUserActions::UpdateImageTypes& intent)
    {
        data(DataActions::UpdateImageTypes { intent.types });
        // The new types have to be in the state before the folder is activated again, since
        // activation is what lists its gallery items. Without an active folder only the setting
        // changes.
        if (const FolderItemRef& folder = dataState().active()->folder()) {
            data(DataActions::ActivateFolder { folder });
        }
    }
    void act(const SettingsUserActions::UpdateMakeCopy& intent) { data(DataActions::UpdateMakeCopy { intent.should }); }
    void act(const SettingsUserActions::UpdateRenameUsingDateFormat& intent)
    {
        data(DataActions::UpdateRenameUsingDateFormat { intent.should });
    }
    // A folder that cannot be made is not taken as the backup folder: backups would have no place.
    void act(const SettingsUserActions::UpdateBackupFolder& intent)
    {
        const QUrl folder = intent.folder->resolvedUrl();
        if (!FileManager::createDirectoryIfNeeded(folder)) {
            // Returning here leaves the settings untouched, and this line is the only sign of it:
            // nothing is dispatched and the panel gets no answer.
            printLine(QStringLiteral("The backup folder stays as it was; no folder at ") + folder.toString());
            return;
        }
        data(DataActions::UpdateBackupFolder { intent.folder });
    }
    void act(const SettingsUserActions::UpdateSaveImageLocation& intent)
    {
        data(DataActions::UpdateSaveImageLocation { intent.location });
    }
    void act(const SettingsUserActions::FinishEditing&)
    {
        // Nothing is saved at this point, because each setting was dispatched on its own when it
        // changed; finishing only switches the screen.
        interface(InterfaceActions::UpdateScreen { UIScene::flipImage });
    }
    void act(const SettingsUserActions::ShowBackupsFolderInFinder&)
    {
        // A backup folder may not have been chosen yet; the command then does nothing.
        if (const std::shared_ptr<BackupFolderItem>& folder = dataState().settings()->backupFolder()) {
            Workspace::revealInFileManager(folder->resolvedUrl());
        }
    }

    // Preview.
    void act(const PreviewUserActions::LastViewed& intent)
    {
        // Copied before the dispatches, because the deselection below changes the very selection
        // it is built from.
        const GalleryItemSet selection = dataState().active()->galleryItems();
        // The selection follows the preview only while at most one item is selected, so a larger
        // selection made by the user survives. With A selected and B viewed last, A is deselected
        // and B selected; with A and C selected, both stay. With nothing selected, an empty
        // deselection is sent and B is selected.
        if (selection.size() > 1) {
            return;
        }
        data(DataActions::DeselectGalleryItems { payloadSet(selection) });
        data(DataActions::SelectGalleryItems { GalleryItemPayloadSet { { intent.item } } });
    }
    void act(const PreviewUserActions::Close&) { interface(InterfaceActions::App { AppActions::ClosePreview {} }); }

    // Flip photos.
    void act(const FlipPhotosActions::SelectPrimaryPhoto& intent)
    {
        data(DataActions::SelectPrimaryPhoto { intent.photo });
    }
    void act(const FlipPhotosActions::SelectSecondaryPhoto& intent)
    {
        data(DataActions::SelectSecondaryPhoto { intent.photo });
    }
    void act(const FlipPhotosActions::DeselectPhotos&) { data(DataActions::ClearFlipPhotos {}); }

    const IntentTargets& targets_;
};

}

void User::perform(const UserAction& intent, const IntentTargets& targets)
{
    // Reported before it is acted on, so an intent counts even when its handler returns early, as
    // for a backup folder that cannot be made.
    Event::trackAction(intent);
    IntentDispatch(targets).act(intent);
}
