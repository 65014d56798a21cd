/*
 * Turns a command into its next state and effects by overload resolution: `reduce` visits the
 * action's variant and calls the `reduceCase` that takes the command's type. What an effect
 * returns comes back through `reduceResult`, which picks its overload by the result's type in the
 * same way. `CaseGroup` narrows the visit to a listed set of commands and answers none for the
 * rest; the aliases and functions at the end name four such sets. A reduction is only a value
 * here: the effects in it do nothing until the caller runs them.
 */
#pragma once

#include "AppLogic/Actions/DataAction.h"
#include "AppLogic/Data/DataState.h"
#include "AppLogic/Reducers/DataEffects.h"

#include <optional>
#include <type_traits>
#include <variant>

// The data reducer's cases: one overload per command, each case group in its own file. A case
// only computes: it returns the next state and the effects it asks for, and a case whose next
// state needs a file, the database or the tag service asks for an effect that returns what it
// found as a result, reduced in the same dispatch. The reducer visits every command, so a
// command without a case does not compile.
namespace DataCases {

// Flip photos.
DataReduction reduceCase(const DataActions::SelectPrimaryPhoto& command, const DataState& state);
// Keeps the current front photo and, when that front already has metadata, the metadata edited so
// far, so no tags are read again. Without a front there is nothing to read.
DataReduction reduceCase(const DataActions::SelectSecondaryPhoto& command, const DataState& state);
// Takes the metadata from the command as it is; no file is read for it.
DataReduction reduceCase(const DataActions::UpdateMetadata& command, const DataState& state);
// Leaves a pair object with neither photo in the active part, and drops the gallery selection, the
// description and the place search with it. The folder stays.
DataReduction reduceCase(const DataActions::ClearFlipPhotos& command, const DataState& state);
// Keeps the folder and the gallery selection but leaves no pair object at all, unlike
// `ClearFlipPhotos`, which leaves an empty one.
DataReduction reduceCase(const DataActions::LoadActiveGalleryItemMetadata& command, const DataState& state);
// Returns the state unchanged and asks for the save as an effect; without both photos and their
// metadata the list of effects is empty. The pair is cleared by a later command, after the write
// has succeeded.
DataReduction reduceCase(const DataActions::SaveFlipPhotosWithMetadata& command, const DataState& state);

// Folders and gallery.
DataReduction reduceCase(const DataActions::ActivateFolder& command, const DataState& state);
DataReduction reduceCase(const DataActions::DeleteRootFolder& command, const DataState& state);
DataReduction reduceCase(const DataActions::AppendRootFolder& command, const DataState& state);
DataReduction reduceCase(const DataActions::SelectGalleryItems& command, const DataState& state);
DataReduction reduceCase(const DataActions::DeselectGalleryItems& command, const DataState& state);
DataReduction reduceCase(const DataActions::HideTaggedItems& command, const DataState& state);
DataReduction reduceCase(const DataActions::DeactivateFolder& command, const DataState& state);

// Places and the location search.
DataReduction reduceCase(const DataActions::UpdatePlaceLocation& command, const DataState& state);
DataReduction reduceCase(const DataActions::UpdatePlaces& command, const DataState& state);
DataReduction reduceCase(const DataActions::AppendUserPlaceToMetadata& command, const DataState& state);
DataReduction reduceCase(const DataActions::UpdateSearchPlaces& command, const DataState& state);
DataReduction reduceCase(const DataActions::InitiateLocationSearch& command, const DataState& state);
DataReduction reduceCase(const DataActions::CompleteLocationSearch& command, const DataState& state);
DataReduction reduceCase(const DataActions::ChooseSearchPlace& command, const DataState& state);
DataReduction reduceCase(const DataActions::ReloadPlaces& command, const DataState& state);
DataReduction reduceCase(const DataActions::SavePlaces& command, const DataState& state);
DataReduction reduceCase(const DataActions::AppendActivePlaceToPlaces& command, const DataState& state);
DataReduction reduceCase(const DataActions::AppendActivePlaceToMetadata& command, const DataState& state);

// People, contacts and settings.
DataReduction reduceCase(const DataActions::UpdatePeople& command, const DataState& state);
DataReduction reduceCase(const DataActions::UpdatePeopleGedcom& command, const DataState& state);
DataReduction reduceCase(const DataActions::UpdateRelationships& command, const DataState& state);
DataReduction reduceCase(const DataActions::UpdateContacts& command, const DataState& state);
DataReduction reduceCase(const DataActions::ReloadPeople& command, const DataState& state);
DataReduction reduceCase(const DataActions::ReloadRelationships& command, const DataState& state);
DataReduction reduceCase(const DataActions::SavePeople& command, const DataState& state);
DataReduction reduceCase(const DataActions::SaveRelationships& command, const DataState& state);
DataReduction reduceCase(const DataActions::SaveGedcomPeople& command, const DataState& state);
DataReduction reduceCase(const DataActions::HandleContactsLookupState& command, const DataState& state);
DataReduction reduceCase(const DataActions::UpdateImageTypes& command, const DataState& state);
DataReduction reduceCase(const DataActions::UpdateMakeCopy& command, const DataState& state);
DataReduction reduceCase(const DataActions::UpdateRenameUsingDateFormat& command, const DataState& state);
DataReduction reduceCase(const DataActions::UpdateSaveImageLocation& command, const DataState& state);
DataReduction reduceCase(const DataActions::UpdateBackupFolder& command, const DataState& state);
DataReduction reduceCase(const DataActions::SaveMetedataToSelectedGalleryItems& command, const DataState& state);

// Descriptions.
DataReduction reduceCase(const DataActions::InitiateImageDescriptionParsing& command, const DataState& state);
// Puts the parse's answer into the active part; a command without a description removes the one
// that is there. It does not compare parse numbers itself: the follow-up that dispatches it has
// done so just before.
DataReduction reduceCase(const DataActions::CompleteImageDescriptionParsing& command, const DataState& state);
// Each of the three indexes is resolved separately against its recent list: a negative one removes
// the value, a missing one or one past the list keeps the current value. The description's text is
// kept.
DataReduction reduceCase(const DataActions::SelectReusedDataForDescription& command, const DataState& state);
// Changes two parts of the state at once, the pair's metadata and the settings. The new settings
// object is what makes the reducer write the settings record.
DataReduction reduceCase(const DataActions::ApplyImageDescription& command, const DataState& state);

// What the effects hand back, each reduced by the case group of the effect that returned it.
DataReduction reduceResult(const DataResults::FrontTagsRead& result, const DataState& state);
DataReduction reduceResult(const DataResults::PlacesRead& result, const DataState& state);
DataReduction reduceResult(const DataResults::FolderListed& result, const DataState& state);
DataReduction reduceResult(const DataResults::RootFolderDeleted& result, const DataState& state);
DataReduction reduceResult(const DataResults::RootFolderStored& result, const DataState& state);
DataReduction reduceResult(const DataResults::GalleryItemsTagged& result, const DataState& state);
DataReduction reduceResult(const DataResults::BackupFolderChecked& result, const DataState& state);

// Unpacks a result for the overloads above. A new kind of result needs its own overload declared
// before this function, because this one takes the whole variant and is itself a candidate for the
// inner call.
inline DataReduction reduceResult(const DataResult& result, const DataState& state)
{
    return std::visit([&](const auto& each) { return reduceResult(each, state); }, result);
}

// The next state and the effects: the case of the command.
inline DataReduction reduce(const DataAction& action, const DataState& state)
{
    // The cast presents the action as its variant of commands, by reference, so nothing is copied.
    // The unqualified call finds the overloads declared above it; one declared further down would
    // be missed, since the commands belong to the namespace `DataActions` and argument lookup does
    // not search `DataCases` for them.
    return std::visit(
        [&](const auto& command) { return reduceCase(command, state); }, static_cast<const DataActionCases&>(action));
}

// The commands of one case group.
template <class... Commands>
struct CaseGroup {
    // The case of a command of the group; none for every other command.
    static std::optional<DataReduction> reduce(const DataAction& action, const DataState& state)
    {
        // The lambda names its return type because `std::visit` needs the same type from every
        // alternative, and the two branches would otherwise give a `DataReduction` and a
        // `std::nullopt_t`.
        return std::visit(
            [&](const auto& command) -> std::optional<DataReduction> {
                // Compares the command's plain type with each listed one; `remove_cvref_t` is
                // needed because `command` is deduced as a const reference, which would equal none
                // of them. For `UpdatePlaces` in `FlipPhotoCases` all six comparisons are false,
                // so the answer is none. A group with no commands folds to false as well.
                if constexpr ((std::is_same_v<std::remove_cvref_t<decltype(command)>, Commands> || ...)) {
                    return reduceCase(command, state);
                } else {
                    // None means that the command belongs elsewhere. A command of the group that
                    // changes nothing still gives a reduction, holding the state it was given.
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
    DataActions::CompleteLocationSearch, DataActions::ChooseSearchPlace, DataActions::ReloadPlaces,
    DataActions::SavePlaces, DataActions::AppendActivePlaceToPlaces, DataActions::AppendActivePlaceToMetadata>;
using PeopleAndSettingsCases = DataCases::CaseGroup<DataActions::UpdatePeople, DataActions::UpdatePeopleGedcom,
    DataActions::UpdateRelationships, DataActions::UpdateContacts, DataActions::ReloadPeople,
    DataActions::ReloadRelationships, DataActions::SavePeople, DataActions::SaveRelationships,
    DataActions::SaveGedcomPeople, DataActions::HandleContactsLookupState, DataActions::UpdateImageTypes,
    DataActions::UpdateMakeCopy, DataActions::UpdateRenameUsingDateFormat, DataActions::UpdateSaveImageLocation,
    DataActions::UpdateBackupFolder, DataActions::SaveMetedataToSelectedGalleryItems>;
using DescriptionCases
    = DataCases::CaseGroup<DataActions::InitiateImageDescriptionParsing, DataActions::CompleteImageDescriptionParsing,
        DataActions::SelectReusedDataForDescription, DataActions::ApplyImageDescription>;

// The cases of each group, for the tests that run a group apart from the reducer.
inline std::optional<DataReduction> reduceFlipPhotoCases(const DataAction& action, const DataState& state)
{
    // A command added to a group must be listed in the group's alias too: without that, `reduce`
    // finds its case while this function answers none.
    return FlipPhotoCases::reduce(action, state);
}
inline std::optional<DataReduction> reducePlaceCases(const DataAction& action, const DataState& state)
{
    // Covers the eleven place and location search commands; the effects in the answer have not
    // been run.
    return PlaceCases::reduce(action, state);
}
inline std::optional<DataReduction> reducePeopleAndSettingsCases(const DataAction& action, const DataState& state)
{
    // Covers sixteen commands, from the people lists to saving metadata to the selected gallery
    // items.
    return PeopleAndSettingsCases::reduce(action, state);
}
inline std::optional<DataReduction> reduceDescriptionCases(const DataAction& action, const DataState& state)
{
    // Covers the four description commands. A folder command such as `ActivateFolder` gets none
    // from this and from the other three functions, as no alias lists it.
    return DescriptionCases::reduce(action, state);
}
