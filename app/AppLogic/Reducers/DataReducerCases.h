#pragma once

#include "AppLogic/Actions/DataAction.h"
#include "AppLogic/Data/DataState.h"

#include <optional>
#include <type_traits>
#include <variant>

// The data reducer's cases: one overload per command, each case group in its own file. The
// reducer visits every command with them, so a command without a case does not compile.
namespace DataCases {

// Flip photos.
DataState reduceCase(const DataActions::SelectPrimaryPhoto& command, const DataState& state);
DataState reduceCase(const DataActions::SelectSecondaryPhoto& command, const DataState& state);
DataState reduceCase(const DataActions::UpdateMetadata& command, const DataState& state);
DataState reduceCase(const DataActions::ClearFlipPhotos& command, const DataState& state);
DataState reduceCase(const DataActions::LoadActiveGalleryItemMetadata& command, const DataState& state);
DataState reduceCase(const DataActions::SaveFlipPhotosWithMetadata& command, const DataState& state);

// Folders and gallery.
DataState reduceCase(const DataActions::ActivateFolder& command, const DataState& state);
DataState reduceCase(const DataActions::DeleteRootFolder& command, const DataState& state);
DataState reduceCase(const DataActions::AppendRootFolder& command, const DataState& state);
DataState reduceCase(const DataActions::SelectGalleryItems& command, const DataState& state);
DataState reduceCase(const DataActions::DeselectGalleryItems& command, const DataState& state);
DataState reduceCase(const DataActions::HideTaggedItems& command, const DataState& state);
DataState reduceCase(const DataActions::DeactivateFolder& command, const DataState& state);

// Places and the location search.
DataState reduceCase(const DataActions::UpdatePlaceLocation& command, const DataState& state);
DataState reduceCase(const DataActions::UpdatePlaces& command, const DataState& state);
DataState reduceCase(const DataActions::AppendUserPlaceToMetadata& command, const DataState& state);
DataState reduceCase(const DataActions::UpdateSearchPlaces& command, const DataState& state);
DataState reduceCase(const DataActions::InitiateLocationSearch& command, const DataState& state);
DataState reduceCase(const DataActions::CompleteLocationSearch& command, const DataState& state);
DataState reduceCase(const DataActions::ReloadPlaces& command, const DataState& state);
DataState reduceCase(const DataActions::SavePlaces& command, const DataState& state);
DataState reduceCase(const DataActions::AppendActivePlaceToPlaces& command, const DataState& state);
DataState reduceCase(const DataActions::AppendActivePlaceToMetadata& command, const DataState& state);

// People, contacts and settings.
DataState reduceCase(const DataActions::UpdatePeople& command, const DataState& state);
DataState reduceCase(const DataActions::UpdatePeopleGedcom& command, const DataState& state);
DataState reduceCase(const DataActions::UpdateRelationships& command, const DataState& state);
DataState reduceCase(const DataActions::UpdateContacts& command, const DataState& state);
DataState reduceCase(const DataActions::ReloadPeople& command, const DataState& state);
DataState reduceCase(const DataActions::ReloadRelationships& command, const DataState& state);
DataState reduceCase(const DataActions::SavePeople& command, const DataState& state);
DataState reduceCase(const DataActions::SaveRelationships& command, const DataState& state);
DataState reduceCase(const DataActions::SaveGedcomPeople& command, const DataState& state);
DataState reduceCase(const DataActions::HandleContactsLookupState& command, const DataState& state);
DataState reduceCase(const DataActions::UpdateImageTypes& command, const DataState& state);
DataState reduceCase(const DataActions::UpdateMakeCopy& command, const DataState& state);
DataState reduceCase(const DataActions::UpdateRenameUsingDateFormat& command, const DataState& state);
DataState reduceCase(const DataActions::UpdateSaveImageLocation& command, const DataState& state);
DataState reduceCase(const DataActions::UpdateBackupFolder& command, const DataState& state);
DataState reduceCase(const DataActions::SaveMetedataToSelectedGalleryItems& command, const DataState& state);

// Descriptions.
DataState reduceCase(const DataActions::InitiateImageDescriptionParsing& command, const DataState& state);
DataState reduceCase(const DataActions::CompleteImageDescriptionParsing& command, const DataState& state);
DataState reduceCase(const DataActions::SelectReusedDataForDescription& command, const DataState& state);
DataState reduceCase(const DataActions::ApplyImageDescription& command, const DataState& state);

// The next state: the case of the command.
inline DataState reduce(const DataAction& action, const DataState& state)
{
    return std::visit([&state](const auto& command) { return reduceCase(command, state); },
        static_cast<const DataActionCases&>(action));
}

// The commands of one case group.
template <class... Commands>
struct CaseGroup {
    // The next state for a command of the group; none for every other command.
    static std::optional<DataState> reduce(const DataAction& action, const DataState& state)
    {
        return std::visit(
            [&state](const auto& command) -> std::optional<DataState> {
                if constexpr ((std::is_same_v<std::remove_cvref_t<decltype(command)>, Commands> || ...)) {
                    return reduceCase(command, state);
                } else {
                    return std::nullopt;
                }
            },
            static_cast<const DataActionCases&>(action));
    }
};

}

// The case groups that tests run apart from the reducer.
using FlipPhotoCases = DataCases::CaseGroup<DataActions::SelectPrimaryPhoto, DataActions::SelectSecondaryPhoto,
    DataActions::UpdateMetadata, DataActions::ClearFlipPhotos, DataActions::LoadActiveGalleryItemMetadata,
    DataActions::SaveFlipPhotosWithMetadata>;
using PlaceCases = DataCases::CaseGroup<DataActions::UpdatePlaceLocation, DataActions::UpdatePlaces,
    DataActions::AppendUserPlaceToMetadata, DataActions::UpdateSearchPlaces, DataActions::InitiateLocationSearch,
    DataActions::CompleteLocationSearch, DataActions::ReloadPlaces, DataActions::SavePlaces,
    DataActions::AppendActivePlaceToPlaces, DataActions::AppendActivePlaceToMetadata>;
using PeopleAndSettingsCases = DataCases::CaseGroup<DataActions::UpdatePeople, DataActions::UpdatePeopleGedcom,
    DataActions::UpdateRelationships, DataActions::UpdateContacts, DataActions::ReloadPeople,
    DataActions::ReloadRelationships, DataActions::SavePeople, DataActions::SaveRelationships,
    DataActions::SaveGedcomPeople, DataActions::HandleContactsLookupState, DataActions::UpdateImageTypes,
    DataActions::UpdateMakeCopy, DataActions::UpdateRenameUsingDateFormat, DataActions::UpdateSaveImageLocation,
    DataActions::UpdateBackupFolder, DataActions::SaveMetedataToSelectedGalleryItems>;
using DescriptionCases
    = DataCases::CaseGroup<DataActions::InitiateImageDescriptionParsing, DataActions::CompleteImageDescriptionParsing,
        DataActions::SelectReusedDataForDescription, DataActions::ApplyImageDescription>;

inline std::optional<DataState> reduceFlipPhotoCases(const DataAction& action, const DataState& state)
{
    return FlipPhotoCases::reduce(action, state);
}
inline std::optional<DataState> reducePlaceCases(const DataAction& action, const DataState& state)
{
    return PlaceCases::reduce(action, state);
}
inline std::optional<DataState> reducePeopleAndSettingsCases(const DataAction& action, const DataState& state)
{
    return PeopleAndSettingsCases::reduce(action, state);
}
inline std::optional<DataState> reduceDescriptionCases(const DataAction& action, const DataState& state)
{
    return DescriptionCases::reduce(action, state);
}
