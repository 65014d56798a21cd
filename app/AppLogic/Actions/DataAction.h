/*
 * Defines the closed set of commands that a DataAction can hold and the two ways to print one.
 * Each command is a small struct, and the variant lists them all, so a new command needs both its
 * macro line and an entry in that list. The printing templates visit the held struct and read its
 * name, labels and members. The full form shows the carried values, while the case-names form,
 * from which analytics events are built, keeps only flags, numbers, enumerations and whether an
 * optional is set.
 */
#pragma once

#include "AppLogic/Actions/CommandCase.h"
#include "AppLogic/Actions/Payloads.h"
#include "AppLogic/Actions/PrintedForm.h"
#include "Model/ImageType.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

// The commands of the data store, one struct per case. Cases that carry values come first.
namespace DataActions {

PELMORA_CASE_1(ActivateFolder, Payload<FolderItem>, item);
PELMORA_CASE_1(DeleteRootFolder, Payload<FolderItem>, item);
PELMORA_CASE_1(AppendRootFolder, QUrl, usingUrl);
// An empty optional is a value of its own and prints "selectPrimaryPhoto(photo: nil)". With a URL
// the full form shows it, and the case-names form says only "photo: Optional".
PELMORA_CASE_1(SelectPrimaryPhoto, std::optional<QUrl>, photo);
PELMORA_CASE_1(SelectSecondaryPhoto, std::optional<QUrl>, photo);
// The set is a plain vector inside: it keeps the order it was given and does not drop duplicates.
PELMORA_CASE_1(SelectGalleryItems, GalleryItemPayloadSet, items);
PELMORA_CASE_1(DeselectGalleryItems, GalleryItemPayloadSet, items);
PELMORA_CASE_1(HideTaggedItems, bool, active);
PELMORA_CASE_1(UpdateMetadata, Payload<const ReadableMetadata>, metadata);
// Nothing can be expressed in two ways that print differently in full: an empty optional gives
// "nil", an optional holding a payload without an object gives "Optional(nil)".
PELMORA_CASE_1(UpdatePlaceLocation, std::optional<Payload<const LocatedPlace>>, place);
PELMORA_CASE_1(UpdatePlaces, std::vector<Payload<const Place>>, places);
PELMORA_CASE_1(AppendUserPlaceToMetadata, std::optional<Payload<const Place>>, place);
PELMORA_CASE_1(UpdateSearchPlaces, std::vector<Payload<const LocatedPlace>>, places);
PELMORA_CASE_1(InitiateLocationSearch, QString, address);
PELMORA_CASE_1(CompleteLocationSearch, std::vector<Payload<const LocatedPlace>>, foundPlaces);
PELMORA_CASE_1(ChooseSearchPlace, Payload<const LocatedPlace>, place);
// A string list does not count as a case value, so the case-names form is just "updatePeople",
// without even the number of names.
PELMORA_CASE_1(UpdatePeople, QStringList, people);
PELMORA_CASE_1(UpdatePeopleGedcom, QStringList, people);
PELMORA_CASE_1(UpdateRelationships, QStringList, relationships);
PELMORA_CASE_1(InitiateImageDescriptionParsing, QString, text);
PELMORA_CASE_1(CompleteImageDescriptionParsing, std::optional<Payload<const DescribeData>>, describe);
// Being optional keeps index 0 apart from no choice. With 0 for names and nothing else, both forms
// read "selectReusedDataForDescription(names: Optional(0), date: nil, place: nil)".
PELMORA_CASE_3(
    SelectReusedDataForDescription, std::optional<int>, names, std::optional<int>, date, std::optional<int>, place);
// ImageType prints without its case, so two types give "[Pelmora.ImageType, Pelmora.ImageType]" in
// both forms: the count shows, the choice does not.
PELMORA_CASE_1(UpdateImageTypes, std::vector<ImageType>, types);
PELMORA_CASE_1(UpdateMakeCopy, bool, should);
PELMORA_CASE_1(UpdateRenameUsingDateFormat, bool, should);
PELMORA_CASE_UNLABELLED(UpdateBackupFolder, Payload<BackupFolderItem>, folder);
PELMORA_CASE_1(UpdateSaveImageLocation, SaveLocation, location);
PELMORA_CASE_1(HandleContactsLookupState, bool, enabled);
PELMORA_CASE_1(UpdateContacts, QStringList, contacts);
PELMORA_CASE(DeactivateFolder);
PELMORA_CASE(ClearFlipPhotos);
PELMORA_CASE(LoadActiveGalleryItemMetadata);
PELMORA_CASE(SaveMetedataToSelectedGalleryItems);
PELMORA_CASE(SaveFlipPhotosWithMetadata);
PELMORA_CASE(ReloadPlaces);
PELMORA_CASE(SavePlaces);
PELMORA_CASE(AppendActivePlaceToPlaces);
PELMORA_CASE(AppendActivePlaceToMetadata);
PELMORA_CASE(ReloadPeople);
PELMORA_CASE(SavePeople);
PELMORA_CASE(SaveGedcomPeople);
PELMORA_CASE(ReloadRelationships);
PELMORA_CASE(SaveRelationships);
PELMORA_CASE(ApplyImageDescription);

}

using DataActionCases = std::variant<DataActions::ActivateFolder, DataActions::DeleteRootFolder,
    DataActions::AppendRootFolder, DataActions::SelectPrimaryPhoto, DataActions::SelectSecondaryPhoto,
    DataActions::SelectGalleryItems, DataActions::DeselectGalleryItems, DataActions::HideTaggedItems,
    DataActions::UpdateMetadata, DataActions::UpdatePlaceLocation, DataActions::UpdatePlaces,
    DataActions::AppendUserPlaceToMetadata, DataActions::UpdateSearchPlaces, DataActions::InitiateLocationSearch,
    DataActions::CompleteLocationSearch, DataActions::ChooseSearchPlace, DataActions::UpdatePeople,
    DataActions::UpdatePeopleGedcom, DataActions::UpdateRelationships, DataActions::InitiateImageDescriptionParsing,
    DataActions::CompleteImageDescriptionParsing, DataActions::SelectReusedDataForDescription,
    DataActions::UpdateImageTypes, DataActions::UpdateMakeCopy, DataActions::UpdateRenameUsingDateFormat,
    DataActions::UpdateBackupFolder, DataActions::UpdateSaveImageLocation, DataActions::HandleContactsLookupState,
    DataActions::UpdateContacts, DataActions::DeactivateFolder, DataActions::ClearFlipPhotos,
    DataActions::LoadActiveGalleryItemMetadata, DataActions::SaveMetedataToSelectedGalleryItems,
    DataActions::SaveFlipPhotosWithMetadata, DataActions::ReloadPlaces, DataActions::SavePlaces,
    DataActions::AppendActivePlaceToPlaces, DataActions::AppendActivePlaceToMetadata, DataActions::ReloadPeople,
    DataActions::SavePeople, DataActions::SaveGedcomPeople, DataActions::ReloadRelationships,
    DataActions::SaveRelationships, DataActions::ApplyImageDescription>;

// A struct of its own rather than an alias, so that other headers can declare it without its
// cases. It has no default constructor, since the first alternative carries a payload that must be
// given an object pointer.
struct DataAction : DataActionCases {
    using variant::variant;
    // Needed for the type to count as a command family, which `printedTopLevel` demands; that
    // function leaves the name itself out of the text.
    static constexpr std::string_view typeName = "DataAction";
};

// "hideTaggedItems(active: false)"
QString printedForm(const DataAction& action);
// The printed form without any carried value that is not an enumeration case:
// "initiateLocationSearch", "updateSaveImageLocation(location: Pelmora.SaveLocation)".
QString caseNamesForm(const DataAction& action);
