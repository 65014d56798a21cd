#pragma once

#include "AppLogic/Actions/Payloads.h"
#include "AppLogic/Actions/PrintedForm.h"
#include "Model/ImageType.h"

#include <QString>
#include <QUrl>

#include <array>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

// The toolbar's buttons.
enum class ToolbarButton {
    sidebar,
    relationships,
    people,
    gedcom,
    places,
    settings,
};

std::string_view caseName(ToolbarButton button);

template <>
struct EnumerationTraits<ToolbarButton> {
    static constexpr std::string_view typeName = "ToolbarButton";
    static std::string_view caseName(ToolbarButton button) { return ::caseName(button); }
};

// A toolbar button was clicked.
namespace ToolbarUserActions {

struct Clicked {
    ToolbarButton button;
    static constexpr std::string_view name = "clicked";
    static constexpr std::array<std::string_view, 1> labels { "button" };
};

}

struct ToolbarUserAction : std::variant<ToolbarUserActions::Clicked> {
    using variant::variant;
    static constexpr std::string_view typeName = "ToolbarUserAction";
};

// The gallery panel's intents.
namespace GallerUserActions {

struct Activate {
    GalleryItemPayloadSet galleryItems;
    static constexpr std::string_view name = "activate";
    static constexpr std::array<std::string_view, 1> labels { "galleryItems" };
};

struct Deactivate {
    GalleryItemPayloadSet galleryItems;
    static constexpr std::string_view name = "deactivate";
    static constexpr std::array<std::string_view, 1> labels { "galleryItems" };
};

struct DidChangeGridSlider {
    int value;
    static constexpr std::string_view name = "didChangeGridSlider";
    static constexpr std::array<std::string_view, 1> labels { "value" };
};

struct ShowItemInFinder {
    Payload<GalleryItem> item;
    static constexpr std::string_view name = "showItemInFinder";
    static constexpr std::array<std::string_view, 1> labels { "item" };
};

struct OpenItemInDefaultApp {
    Payload<GalleryItem> item;
    static constexpr std::string_view name = "openItemInDefaultApp";
    static constexpr std::array<std::string_view, 1> labels { "item" };
};

struct DidClickHideTaggedButton {
    static constexpr std::string_view name = "didClickHideTaggedButton";
};

struct OpenPreview {
    static constexpr std::string_view name = "openPreview";
};

}

struct GallerUserAction
    : std::variant<GallerUserActions::Activate, GallerUserActions::Deactivate, GallerUserActions::DidChangeGridSlider,
          GallerUserActions::ShowItemInFinder, GallerUserActions::OpenItemInDefaultApp,
          GallerUserActions::DidClickHideTaggedButton, GallerUserActions::OpenPreview> {
    using variant::variant;
    static constexpr std::string_view typeName = "GallerUserAction";
};

// The folders panel's intents.
namespace FolderUserActions {

struct Activate {
    Payload<FolderItem> folder;
    static constexpr std::string_view name = "activate";
    static constexpr std::array<std::string_view, 1> labels { "folder" };
};

struct DeleteRoot {
    Payload<FolderItem> folder;
    static constexpr std::string_view name = "deleteRoot";
    static constexpr std::array<std::string_view, 1> labels { "folder" };
};

struct AppendRoot {
    QUrl folderURL;
    static constexpr std::string_view name = "appendRoot";
    static constexpr std::array<std::string_view, 1> labels { "folderURL" };
};

struct FoldAll {
    static constexpr std::string_view name = "foldAll";
};

}

struct FolderUserAction : std::variant<FolderUserActions::Activate, FolderUserActions::DeleteRoot,
                              FolderUserActions::AppendRoot, FolderUserActions::FoldAll> {
    using variant::variant;
    static constexpr std::string_view typeName = "FolderUserAction";
};

// The inspector's intents.
namespace InspectorUserActions {

struct Update {
    Payload<const ReadableMetadata> metadata;
    static constexpr std::string_view name = "update";
    static constexpr std::array<std::string_view, 1> labels { "metadata" };
};

struct Reload {
    static constexpr std::string_view name = "reload";
};

struct Save {
    static constexpr std::string_view name = "save";
};

struct Error {
    static constexpr std::string_view name = "error";
};

}

struct InspectorUserAction : std::variant<InspectorUserActions::Update, InspectorUserActions::Reload,
                                 InspectorUserActions::Save, InspectorUserActions::Error> {
    using variant::variant;
    static constexpr std::string_view typeName = "InspectorUserAction";
};

// Intents about places and the location search.
namespace PlacesUserActions {

struct UpdatePlaces {
    std::optional<QString> placesText;
    static constexpr std::string_view name = "updatePlaces";
    static constexpr std::array<std::string_view, 1> labels { "placesText" };
};

struct DidEnterLocationSearch {
    QString searchSequence;
    static constexpr std::string_view name = "didEnterLocationSearch";
    static constexpr std::array<std::string_view, 1> labels { "searchSequence" };
};

struct DidActivateUserPlace {
    std::optional<Payload<const Place>> place;
    static constexpr std::string_view name = "didActivateUserPlace";
    static constexpr std::array<std::string_view, 1> labels { "" };
};

struct Reload {
    static constexpr std::string_view name = "reload";
};

struct Save {
    static constexpr std::string_view name = "save";
};

struct DidApplyActivePlaceToPlaces {
    static constexpr std::string_view name = "didApplyActivePlaceToPlaces";
};

struct DidApplyActivePlaceToMetadata {
    static constexpr std::string_view name = "didApplyActivePlaceToMetadata";
};

}

struct PlacesUserAction
    : std::variant<PlacesUserActions::UpdatePlaces, PlacesUserActions::DidEnterLocationSearch,
          PlacesUserActions::DidActivateUserPlace, PlacesUserActions::Reload, PlacesUserActions::Save,
          PlacesUserActions::DidApplyActivePlaceToPlaces, PlacesUserActions::DidApplyActivePlaceToMetadata> {
    using variant::variant;
    static constexpr std::string_view typeName = "PlacesUserAction";
};

// The list editors' intents about people, GEDCOM names and relationships.
namespace PeopleUserActions {

struct UpdatePeople {
    std::optional<QString> peopleText;
    static constexpr std::string_view name = "updatePeople";
    static constexpr std::array<std::string_view, 1> labels { "peopleText" };
};

struct UpdateGedcomPeople {
    std::optional<QString> peopleText;
    static constexpr std::string_view name = "updateGedcomPeople";
    static constexpr std::array<std::string_view, 1> labels { "peopleText" };
};

struct UpdateRelationships {
    std::optional<QString> relationshipsText;
    static constexpr std::string_view name = "updateRelationships";
    static constexpr std::array<std::string_view, 1> labels { "relationshipsText" };
};

struct MakeContactsLookup {
    bool enabled;
    static constexpr std::string_view name = "makeContactsLookup";
    static constexpr std::array<std::string_view, 1> labels { "enabled" };
};

struct ReloadPeople {
    static constexpr std::string_view name = "reloadPeople";
};

struct SavePeople {
    static constexpr std::string_view name = "savePeople";
};

struct SaveGedcomPeople {
    static constexpr std::string_view name = "saveGedcomPeople";
};

struct ReloadRelationships {
    static constexpr std::string_view name = "reloadRelationships";
};

struct SaveRelationships {
    static constexpr std::string_view name = "saveRelationships";
};

}

struct PeopleUserAction
    : std::variant<PeopleUserActions::UpdatePeople, PeopleUserActions::UpdateGedcomPeople,
          PeopleUserActions::UpdateRelationships, PeopleUserActions::MakeContactsLookup,
          PeopleUserActions::ReloadPeople, PeopleUserActions::SavePeople, PeopleUserActions::SaveGedcomPeople,
          PeopleUserActions::ReloadRelationships, PeopleUserActions::SaveRelationships> {
    using variant::variant;
    static constexpr std::string_view typeName = "PeopleUserAction";
};

// The description tagging panel's intents.
namespace TaggingUserActions {

struct ParseDescription {
    QString text;
    static constexpr std::string_view name = "parseDescription";
    static constexpr std::array<std::string_view, 1> labels { "text" };
};

struct SelectReusedDataForDescription {
    std::optional<int> names;
    std::optional<int> date;
    std::optional<int> place;
    static constexpr std::string_view name = "selectReusedDataForDescription";
    static constexpr std::array<std::string_view, 3> labels { "names", "date", "place" };
};

struct ApplyDescription {
    static constexpr std::string_view name = "applyDescription";
};

}

struct TaggingUserAction
    : std::variant<TaggingUserActions::ParseDescription, TaggingUserActions::SelectReusedDataForDescription,
          TaggingUserActions::ApplyDescription> {
    using variant::variant;
    static constexpr std::string_view typeName = "TaggingUserAction";
};

// The settings intents.
namespace SettingsUserActions {

struct UpdateImageTypes {
    std::vector<ImageType> types;
    static constexpr std::string_view name = "updateImageTypes";
    static constexpr std::array<std::string_view, 1> labels { "types" };
};

struct UpdateMakeCopy {
    bool should;
    static constexpr std::string_view name = "updateMakeCopy";
    static constexpr std::array<std::string_view, 1> labels { "should" };
};

struct UpdateRenameUsingDateFormat {
    bool should;
    static constexpr std::string_view name = "updateRenameUsingDateFormat";
    static constexpr std::array<std::string_view, 1> labels { "should" };
};

struct UpdateBackupFolder {
    Payload<BackupFolderItem> folder;
    static constexpr std::string_view name = "updateBackupFolder";
    static constexpr std::array<std::string_view, 1> labels { "" };
};

struct UpdateSaveImageLocation {
    SaveLocation location;
    static constexpr std::string_view name = "updateSaveImageLocation";
    static constexpr std::array<std::string_view, 1> labels { "location" };
};

struct FinishEditing {
    static constexpr std::string_view name = "finishEditing";
};

struct ShowBackupsFolderInFinder {
    static constexpr std::string_view name = "showBackupsFolderInFinder";
};

}

struct SettingsUserAction : std::variant<SettingsUserActions::UpdateImageTypes, SettingsUserActions::UpdateMakeCopy,
                                SettingsUserActions::UpdateRenameUsingDateFormat,
                                SettingsUserActions::UpdateBackupFolder, SettingsUserActions::UpdateSaveImageLocation,
                                SettingsUserActions::FinishEditing, SettingsUserActions::ShowBackupsFolderInFinder> {
    using variant::variant;
    static constexpr std::string_view typeName = "SettingsUserAction";
};

// The preview's intents.
namespace PreviewUserActions {

struct LastViewed {
    Payload<GalleryItem> item;
    static constexpr std::string_view name = "lastViewed";
    static constexpr std::array<std::string_view, 1> labels { "item" };
};

struct Close {
    static constexpr std::string_view name = "close";
};

}

struct PreviewUserAction : std::variant<PreviewUserActions::LastViewed, PreviewUserActions::Close> {
    using variant::variant;
    static constexpr std::string_view typeName = "PreviewUserAction";
};

// The flip-photo panel's intents.
namespace FlipPhotosActions {

struct SelectPrimaryPhoto {
    std::optional<QUrl> photo;
    static constexpr std::string_view name = "selectPrimaryPhoto";
    static constexpr std::array<std::string_view, 1> labels { "photo" };
};

struct SelectSecondaryPhoto {
    std::optional<QUrl> photo;
    static constexpr std::string_view name = "selectSecondaryPhoto";
    static constexpr std::array<std::string_view, 1> labels { "photo" };
};

struct DeselectPhotos {
    static constexpr std::string_view name = "deselectPhotos";
};

}

struct FlipPhotosAction : std::variant<FlipPhotosActions::SelectPrimaryPhoto, FlipPhotosActions::SelectSecondaryPhoto,
                              FlipPhotosActions::DeselectPhotos> {
    using variant::variant;
    static constexpr std::string_view typeName = "FlipPhotosAction";
};

// One user intent: an area with its intent, or a menu command.
namespace UserActions {

struct Toolbar {
    ToolbarUserAction action;
    static constexpr std::string_view name = "toolbar";
    static constexpr std::array<std::string_view, 1> labels { "action" };
};

struct Gallery {
    GallerUserAction action;
    static constexpr std::string_view name = "gallery";
    static constexpr std::array<std::string_view, 1> labels { "action" };
};

struct Folder {
    FolderUserAction action;
    static constexpr std::string_view name = "folder";
    static constexpr std::array<std::string_view, 1> labels { "action" };
};

struct Inspector {
    InspectorUserAction action;
    static constexpr std::string_view name = "inspector";
    static constexpr std::array<std::string_view, 1> labels { "action" };
};

struct Places {
    PlacesUserAction action;
    static constexpr std::string_view name = "places";
    static constexpr std::array<std::string_view, 1> labels { "action" };
};

struct People {
    PeopleUserAction action;
    static constexpr std::string_view name = "people";
    static constexpr std::array<std::string_view, 1> labels { "action" };
};

struct Tagging {
    TaggingUserAction action;
    static constexpr std::string_view name = "tagging";
    static constexpr std::array<std::string_view, 1> labels { "action" };
};

struct Settings {
    SettingsUserAction action;
    static constexpr std::string_view name = "settings";
    static constexpr std::array<std::string_view, 1> labels { "action" };
};

struct Preview {
    PreviewUserAction action;
    static constexpr std::string_view name = "preview";
    static constexpr std::array<std::string_view, 1> labels { "action" };
};

struct FlipPhotos {
    FlipPhotosAction action;
    static constexpr std::string_view name = "flipPhotos";
    static constexpr std::array<std::string_view, 1> labels { "action" };
};

struct OpenUserManual {
    static constexpr std::string_view name = "openUserManual";
};

struct OpenTutorial {
    static constexpr std::string_view name = "openTutorial";
};

struct ShowFeedbackDialog {
    static constexpr std::string_view name = "showFeedbackDialog";
};

struct CheckForUpdates {
    static constexpr std::string_view name = "checkForUpdates";
};

struct OpenProductSupportAndFeedback {
    static constexpr std::string_view name = "openProductSupportAndFeedback";
};

struct OpenLogsFolder {
    static constexpr std::string_view name = "openLogsFolder";
};

struct OpenWhatsNew {
    static constexpr std::string_view name = "openWhatsNew";
};

}

struct UserAction
    : std::variant<UserActions::Toolbar, UserActions::Gallery, UserActions::Folder, UserActions::Inspector,
          UserActions::Places, UserActions::People, UserActions::Tagging, UserActions::Settings, UserActions::Preview,
          UserActions::FlipPhotos, UserActions::OpenUserManual, UserActions::OpenTutorial,
          UserActions::ShowFeedbackDialog, UserActions::CheckForUpdates, UserActions::OpenProductSupportAndFeedback,
          UserActions::OpenLogsFolder, UserActions::OpenWhatsNew> {
    using variant::variant;
    static constexpr std::string_view typeName = "UserAction";
};

// "toolbar(action: Pelmora.ToolbarUserAction.clicked(button: Pelmora.ToolbarButton.people))"
QString printedForm(const UserAction& action);
// The printed form without any carried value that is not an enumeration case:
// "places(action: Pelmora.PlacesUserAction.didEnterLocationSearch)".
QString caseNamesForm(const UserAction& action);
