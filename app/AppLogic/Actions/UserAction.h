/*
 * Describes everything a user can ask for as a two-level tree: UserAction picks an area or a menu
 * command, and an area carries that area's own variant of intents. Printing walks the same tree,
 * so a nested intent reads as area, family and case in one line. Analytics events take the area as
 * category, the intent as action and what follows as label. A new intent needs its macro line and
 * an entry in its family's variant; a new area also needs a case in UserAction.
 */
#pragma once

#include "AppLogic/Actions/CommandCase.h"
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
    // The zero value, and so the button of a value-initialized click.
    sidebar,
    relationships,
    people,
    gedcom,
    places,
    settings,
};

// A new button needs its own case in the switch behind this; until then it prints as "unknown".
std::string_view caseName(ToolbarButton button);

// Must come before the first use that prints a button. Without it the type counts as neither
// enumeration nor family, and `printedValue` refuses to compile.
template <>
struct EnumerationTraits<ToolbarButton> {
    static constexpr std::string_view typeName = "ToolbarButton";
    // The leading "::" is essential: a plain `caseName` would find this member again and call
    // itself without end.
    static std::string_view caseName(ToolbarButton button) { return ::caseName(button); }
};

// A toolbar button was clicked.
namespace ToolbarUserActions {

// The button is an enumeration with case names, so it survives in the case-names form and becomes
// the event's label, for example "people".
PELMORA_CASE_1(Clicked, ToolbarButton, button);

}

// A variant even with one case, so that it prints and nests like the other families.
struct ToolbarUserAction : std::variant<ToolbarUserActions::Clicked> {
    using variant::variant;
    static constexpr std::string_view typeName = "ToolbarUserAction";
};

// The gallery panel's intents.
namespace GallerUserActions {

// The items appear in the log only. The case-names form ends at "activate", which leaves the event
// with category "gallery", action "activate" and an empty label.
PELMORA_CASE_1(Activate, GalleryItemPayloadSet, galleryItems);
PELMORA_CASE_1(Deactivate, GalleryItemPayloadSet, galleryItems);
// Numbers are kept in both forms, so a slider value of 3 reaches the event as the label "value:
// 3".
PELMORA_CASE_1(DidChangeGridSlider, int, value);
PELMORA_CASE_1(ShowItemInFinder, Payload<GalleryItem>, item);
PELMORA_CASE_1(OpenItemInDefaultApp, Payload<GalleryItem>, item);
PELMORA_CASE(DidClickHideTaggedButton);
PELMORA_CASE(OpenPreview);

}

struct GallerUserAction
    : std::variant<GallerUserActions::Activate, GallerUserActions::Deactivate, GallerUserActions::DidChangeGridSlider,
          GallerUserActions::ShowItemInFinder, GallerUserActions::OpenItemInDefaultApp,
          GallerUserActions::DidClickHideTaggedButton, GallerUserActions::OpenPreview> {
    using variant::variant;
    // Printed whenever the intent is nested, as in "gallery(action:
    // Pelmora.GallerUserAction.openPreview)", so changing it changes the log text. Events drop it,
    // as only the part after the last dot is kept.
    static constexpr std::string_view typeName = "GallerUserAction";
};

// The folders panel's intents.
namespace FolderUserActions {

PELMORA_CASE_1(Activate, Payload<FolderItem>, folder);
PELMORA_CASE_1(DeleteRoot, Payload<FolderItem>, folder);
// The full form prints the URL percent-encoded, so a folder "My Photos" shows as "My%20Photos";
// the case-names form leaves it out.
PELMORA_CASE_1(AppendRoot, QUrl, folderURL);
PELMORA_CASE(FoldAll);

}

struct FolderUserAction : std::variant<FolderUserActions::Activate, FolderUserActions::DeleteRoot,
                              FolderUserActions::AppendRoot, FolderUserActions::FoldAll> {
    using variant::variant;
    static constexpr std::string_view typeName = "FolderUserAction";
};

// The inspector's intents.
namespace InspectorUserActions {

PELMORA_CASE_1(Update, Payload<const ReadableMetadata>, metadata);
// Other families may reuse a case name, as the places do with this one. The namespaces keep the
// structs apart, and in events the category does: "inspector" or "places", both with action
// "reload".
PELMORA_CASE(Reload);
PELMORA_CASE(Save);
PELMORA_CASE(Error);

}

struct InspectorUserAction : std::variant<InspectorUserActions::Update, InspectorUserActions::Reload,
                                 InspectorUserActions::Save, InspectorUserActions::Error> {
    using variant::variant;
    static constexpr std::string_view typeName = "InspectorUserAction";
};

// Intents about places and the location search.
namespace PlacesUserActions {

// An empty text and no text differ: the first prints as an optional holding a quoted empty string,
// the second as "nil". Events learn only which it was, through the label "placesText: Optional" or
// "placesText: nil".
PELMORA_CASE_1(UpdatePlaces, std::optional<QString>, placesText);
PELMORA_CASE_1(DidEnterLocationSearch, QString, searchSequence);
// With no label the value stands alone, so the case-names form is "didActivateUserPlace(Optional)"
// or "didActivateUserPlace(nil)" and never shows which place it was.
PELMORA_CASE_UNLABELLED(DidActivateUserPlace, std::optional<Payload<const Place>>, place);
PELMORA_CASE_1(DidChooseSearchResult, Payload<const LocatedPlace>, place);
PELMORA_CASE(Reload);
PELMORA_CASE(Save);
PELMORA_CASE(DidApplyActivePlaceToPlaces);
PELMORA_CASE(DidApplyActivePlaceToMetadata);

}

struct PlacesUserAction
    : std::variant<PlacesUserActions::UpdatePlaces, PlacesUserActions::DidEnterLocationSearch,
          PlacesUserActions::DidActivateUserPlace, PlacesUserActions::DidChooseSearchResult, PlacesUserActions::Reload,
          PlacesUserActions::Save, PlacesUserActions::DidApplyActivePlaceToPlaces,
          PlacesUserActions::DidApplyActivePlaceToMetadata> {
    using variant::variant;
    static constexpr std::string_view typeName = "PlacesUserAction";
};

// The list editors' intents about people, GEDCOM names and relationships.
namespace PeopleUserActions {

// Carries the editor's text as one string, while the data command of the same name carries a list,
// so the text has to be split on the way from one to the other.
PELMORA_CASE_1(UpdatePeople, std::optional<QString>, peopleText);
PELMORA_CASE_1(UpdateGedcomPeople, std::optional<QString>, peopleText);
PELMORA_CASE_1(UpdateRelationships, std::optional<QString>, relationshipsText);
// A flag is kept in both forms and gives the event label "enabled: true" or "enabled: false".
PELMORA_CASE_1(MakeContactsLookup, bool, enabled);
PELMORA_CASE(ReloadPeople);
PELMORA_CASE(SavePeople);
PELMORA_CASE(SaveGedcomPeople);
PELMORA_CASE(ReloadRelationships);
PELMORA_CASE(SaveRelationships);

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

PELMORA_CASE_1(ParseDescription, QString, text);
// Three values print in member order, but an event takes only the first piece after the case name.
// With 1 for names and nothing else the label is "names: Optional", because the text is cut again
// at the bracket before the 1.
PELMORA_CASE_3(
    SelectReusedDataForDescription, std::optional<int>, names, std::optional<int>, date, std::optional<int>, place);
PELMORA_CASE(ApplyDescription);

}

struct TaggingUserAction
    : std::variant<TaggingUserActions::ParseDescription, TaggingUserActions::SelectReusedDataForDescription,
          TaggingUserActions::ApplyDescription> {
    using variant::variant;
    static constexpr std::string_view typeName = "TaggingUserAction";
};

// The settings intents.
namespace SettingsUserActions {

// An empty list is valid and prints as "types: []".
PELMORA_CASE_1(UpdateImageTypes, std::vector<ImageType>, types);
PELMORA_CASE_1(UpdateMakeCopy, bool, should);
PELMORA_CASE_1(UpdateRenameUsingDateFormat, bool, should);
PELMORA_CASE_UNLABELLED(UpdateBackupFolder, Payload<BackupFolderItem>, folder);
// SaveLocation has no case names for printing, so even the full form says only "location:
// Pelmora.SaveLocation" and does not tell which location was chosen.
PELMORA_CASE_1(UpdateSaveImageLocation, SaveLocation, location);
PELMORA_CASE(FinishEditing);
PELMORA_CASE(ShowBackupsFolderInFinder);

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

// Holds a shared pointer to the item, so the item stays alive at least as long as this intent or a
// copy of it.
PELMORA_CASE_1(LastViewed, Payload<GalleryItem>, item);
PELMORA_CASE(Close);

}

struct PreviewUserAction : std::variant<PreviewUserActions::LastViewed, PreviewUserActions::Close> {
    using variant::variant;
    static constexpr std::string_view typeName = "PreviewUserAction";
};

// The flip-photo panel's intents.
namespace FlipPhotosActions {

// DataActions has structs of the same names and members, yet they are unrelated types: an intent
// does not convert to the data command and has to be rebuilt as one.
PELMORA_CASE_1(SelectPrimaryPhoto, std::optional<QUrl>, photo);
PELMORA_CASE_1(SelectSecondaryPhoto, std::optional<QUrl>, photo);
PELMORA_CASE(DeselectPhotos);

}

struct FlipPhotosAction : std::variant<FlipPhotosActions::SelectPrimaryPhoto, FlipPhotosActions::SelectSecondaryPhoto,
                              FlipPhotosActions::DeselectPhotos> {
    using variant::variant;
    static constexpr std::string_view typeName = "FlipPhotosAction";
};

// One user intent: an area with its intent, or a menu command.
namespace UserActions {

// The member is called `action` in every area, which gives the label "action: " in the log. Nested
// families count as case values, so the case-names form goes down into them instead of dropping
// them.
PELMORA_CASE_1(Toolbar, ToolbarUserAction, action);
PELMORA_CASE_1(Gallery, GallerUserAction, action);
PELMORA_CASE_1(Folder, FolderUserAction, action);
PELMORA_CASE_1(Inspector, InspectorUserAction, action);
PELMORA_CASE_1(Places, PlacesUserAction, action);
PELMORA_CASE_1(People, PeopleUserAction, action);
PELMORA_CASE_1(Tagging, TaggingUserAction, action);
PELMORA_CASE_1(Settings, SettingsUserAction, action);
PELMORA_CASE_1(Preview, PreviewUserAction, action);
PELMORA_CASE_1(FlipPhotos, FlipPhotosAction, action);
// Menu commands carry nothing and print as their bare name, so in an event that name fills the
// category and leaves action and label empty.
PELMORA_CASE(OpenUserManual);
PELMORA_CASE(OpenTutorial);
PELMORA_CASE(ShowFeedbackDialog);
PELMORA_CASE(CheckForUpdates);
PELMORA_CASE(OpenProductSupportAndFeedback);
PELMORA_CASE(OpenLogsFolder);
PELMORA_CASE(OpenWhatsNew);

}

// The order of alternatives matters for a default-constructed value: it takes the first one at
// each level and so reads as a click on the sidebar button. Pass a case explicitly wherever an
// intent is meant.
struct UserAction
    : std::variant<UserActions::Toolbar, UserActions::Gallery, UserActions::Folder, UserActions::Inspector,
          UserActions::Places, UserActions::People, UserActions::Tagging, UserActions::Settings, UserActions::Preview,
          UserActions::FlipPhotos, UserActions::OpenUserManual, UserActions::OpenTutorial,
          UserActions::ShowFeedbackDialog, UserActions::CheckForUpdates, UserActions::OpenProductSupportAndFeedback,
          UserActions::OpenLogsFolder, UserActions::OpenWhatsNew> {
    using variant::variant;
    // Marks the type as a command family for `printedTopLevel`, which starts the text at the area
    // and leaves this name out.
    static constexpr std::string_view typeName = "UserAction";
};

// "toolbar(action: Pelmora.ToolbarUserAction.clicked(button: Pelmora.ToolbarButton.people))"
QString printedForm(const UserAction& action);
// The printed form without any carried value that is not an enumeration case:
// "places(action: Pelmora.PlacesUserAction.didEnterLocationSearch)".
QString caseNamesForm(const UserAction& action);
