#pragma once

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

struct ActivateFolder {
    Payload<FolderItem> item;
    static constexpr std::string_view name = "activateFolder";
    static constexpr std::array<std::string_view, 1> labels { "item" };
};

struct DeleteRootFolder {
    Payload<FolderItem> item;
    static constexpr std::string_view name = "deleteRootFolder";
    static constexpr std::array<std::string_view, 1> labels { "item" };
};

struct AppendRootFolder {
    QUrl usingUrl;
    static constexpr std::string_view name = "appendRootFolder";
    static constexpr std::array<std::string_view, 1> labels { "usingUrl" };
};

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

struct SelectGalleryItems {
    GalleryItemPayloadSet items;
    static constexpr std::string_view name = "selectGalleryItems";
    static constexpr std::array<std::string_view, 1> labels { "items" };
};

struct DeselectGalleryItems {
    GalleryItemPayloadSet items;
    static constexpr std::string_view name = "deselectGalleryItems";
    static constexpr std::array<std::string_view, 1> labels { "items" };
};

struct HideTaggedItems {
    bool active;
    static constexpr std::string_view name = "hideTaggedItems";
    static constexpr std::array<std::string_view, 1> labels { "active" };
};

struct UpdateMetadata {
    Payload<const ReadableMetadata> metadata;
    static constexpr std::string_view name = "updateMetadata";
    static constexpr std::array<std::string_view, 1> labels { "metadata" };
};

struct UpdatePlaceLocation {
    std::optional<Payload<const LocatedPlace>> place;
    static constexpr std::string_view name = "updatePlaceLocation";
    static constexpr std::array<std::string_view, 1> labels { "place" };
};

struct UpdatePlaces {
    std::vector<Payload<const Place>> places;
    static constexpr std::string_view name = "updatePlaces";
    static constexpr std::array<std::string_view, 1> labels { "places" };
};

struct AppendUserPlaceToMetadata {
    std::optional<Payload<const Place>> place;
    static constexpr std::string_view name = "appendUserPlaceToMetadata";
    static constexpr std::array<std::string_view, 1> labels { "place" };
};

struct UpdateSearchPlaces {
    std::vector<Payload<const LocatedPlace>> places;
    static constexpr std::string_view name = "updateSearchPlaces";
    static constexpr std::array<std::string_view, 1> labels { "places" };
};

struct InitiateLocationSearch {
    QString address;
    static constexpr std::string_view name = "initiateLocationSearch";
    static constexpr std::array<std::string_view, 1> labels { "address" };
};

struct CompleteLocationSearch {
    std::vector<Payload<const LocatedPlace>> foundPlaces;
    static constexpr std::string_view name = "completeLocationSearch";
    static constexpr std::array<std::string_view, 1> labels { "foundPlaces" };
};

struct UpdatePeople {
    QStringList people;
    static constexpr std::string_view name = "updatePeople";
    static constexpr std::array<std::string_view, 1> labels { "people" };
};

struct UpdatePeopleGedcom {
    QStringList people;
    static constexpr std::string_view name = "updatePeopleGedcom";
    static constexpr std::array<std::string_view, 1> labels { "people" };
};

struct UpdateRelationships {
    QStringList relationships;
    static constexpr std::string_view name = "updateRelationships";
    static constexpr std::array<std::string_view, 1> labels { "relationships" };
};

struct InitiateImageDescriptionParsing {
    QString text;
    static constexpr std::string_view name = "initiateImageDescriptionParsing";
    static constexpr std::array<std::string_view, 1> labels { "text" };
};

struct CompleteImageDescriptionParsing {
    std::optional<Payload<const DescribeData>> describe;
    static constexpr std::string_view name = "completeImageDescriptionParsing";
    static constexpr std::array<std::string_view, 1> labels { "describe" };
};

struct SelectReusedDataForDescription {
    std::optional<int> names;
    std::optional<int> date;
    std::optional<int> place;
    static constexpr std::string_view name = "selectReusedDataForDescription";
    static constexpr std::array<std::string_view, 3> labels { "names", "date", "place" };
};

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

struct HandleContactsLookupState {
    bool enabled;
    static constexpr std::string_view name = "handleContactsLookupState";
    static constexpr std::array<std::string_view, 1> labels { "enabled" };
};

struct UpdateContacts {
    QStringList contacts;
    static constexpr std::string_view name = "updateContacts";
    static constexpr std::array<std::string_view, 1> labels { "contacts" };
};

struct DeactivateFolder {
    static constexpr std::string_view name = "deactivateFolder";
};

struct ClearFlipPhotos {
    static constexpr std::string_view name = "clearFlipPhotos";
};

struct LoadActiveGalleryItemMetadata {
    static constexpr std::string_view name = "loadActiveGalleryItemMetadata";
};

struct SaveMetedataToSelectedGalleryItems {
    static constexpr std::string_view name = "saveMetedataToSelectedGalleryItems";
};

struct SaveFlipPhotosWithMetadata {
    static constexpr std::string_view name = "saveFlipPhotosWithMetadata";
};

struct ReloadPlaces {
    static constexpr std::string_view name = "reloadPlaces";
};

struct SavePlaces {
    static constexpr std::string_view name = "savePlaces";
};

struct AppendActivePlaceToPlaces {
    static constexpr std::string_view name = "appendActivePlaceToPlaces";
};

struct AppendActivePlaceToMetadata {
    static constexpr std::string_view name = "appendActivePlaceToMetadata";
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

struct ApplyImageDescription {
    static constexpr std::string_view name = "applyImageDescription";
};

}

using DataActionCases = std::variant<DataActions::ActivateFolder, DataActions::DeleteRootFolder,
    DataActions::AppendRootFolder, DataActions::SelectPrimaryPhoto, DataActions::SelectSecondaryPhoto,
    DataActions::SelectGalleryItems, DataActions::DeselectGalleryItems, DataActions::HideTaggedItems,
    DataActions::UpdateMetadata, DataActions::UpdatePlaceLocation, DataActions::UpdatePlaces,
    DataActions::AppendUserPlaceToMetadata, DataActions::UpdateSearchPlaces, DataActions::InitiateLocationSearch,
    DataActions::CompleteLocationSearch, DataActions::UpdatePeople, DataActions::UpdatePeopleGedcom,
    DataActions::UpdateRelationships, DataActions::InitiateImageDescriptionParsing,
    DataActions::CompleteImageDescriptionParsing, DataActions::SelectReusedDataForDescription,
    DataActions::UpdateImageTypes, DataActions::UpdateMakeCopy, DataActions::UpdateRenameUsingDateFormat,
    DataActions::UpdateBackupFolder, DataActions::UpdateSaveImageLocation, DataActions::HandleContactsLookupState,
    DataActions::UpdateContacts, DataActions::DeactivateFolder, DataActions::ClearFlipPhotos,
    DataActions::LoadActiveGalleryItemMetadata, DataActions::SaveMetedataToSelectedGalleryItems,
    DataActions::SaveFlipPhotosWithMetadata, DataActions::ReloadPlaces, DataActions::SavePlaces,
    DataActions::AppendActivePlaceToPlaces, DataActions::AppendActivePlaceToMetadata, DataActions::ReloadPeople,
    DataActions::SavePeople, DataActions::SaveGedcomPeople, DataActions::ReloadRelationships,
    DataActions::SaveRelationships, DataActions::ApplyImageDescription>;

struct DataAction : DataActionCases {
    using variant::variant;
    static constexpr std::string_view typeName = "DataAction";
};

// "hideTaggedItems(active: false)"
QString printedForm(const DataAction& action);
// The printed form without any carried value that is not an enumeration case:
// "initiateLocationSearch", "updateSaveImageLocation(location: Pelmora.SaveLocation)".
QString caseNamesForm(const DataAction& action);
