/*
 * Reduces the actions on places: the stored list, the search results and the place in a pair's
 * metadata. A reduction gives the next state, with effects where the geocoder, a file or a further
 * dispatch is needed. Geocoder replies come back as follow-ups, which compare the request number
 * and the edited pair with the current state before they touch the metadata or the search results.
 * The place still being located is kept in the effect context, not in the state; a save asked for
 * meanwhile marks it and runs once the place is applied.
 */
#include "AppLogic/Reducers/PlaceCases.h"

#include "AppLogic/Reducers/CaseHelpers.h"
#include "AppLogic/Reducers/DataReducerCases.h"
#include "base/Console.h"

#include <typeinfo>

using namespace ReducerCases;

namespace {

// The state with a new choice of place for the metadata numbered.
DataState withPlaceChoice(const DataState& state)
{
    // Raising the number is what outdates a geocoder reply still under way:
    // applyLocatedStoredPlace compares the number it was started with to the current one.
    return withRequests(state, [](RequestNumbers& requests) { ++requests.placeChoice; });
}

// The effect of a place that applies now: no place is being located any more, and a save that
// waited for one runs at once.
void endPlaceBeingLocated(DataEffectContext& context)
{
    // A reference into the context, so the reset below clears the shared entry and a later
    // holdSaveForPlaceBeingLocated finds nothing to wait for.
    std::optional<DataEffectContext::PlaceBeingLocated>& pending = context.placeBeingLocated();
    if (pending && pending->saveWaits) {
        context.followUp([](DataStore& store) { store.dispatch(DataActions::SaveFlipPhotosWithMetadata {}); });
    }
    pending.reset();
}

std::vector<LocatedPlaceRef> locatedPlaces(const std::vector<Payload<const LocatedPlace>>& payloads)
{
    std::vector<LocatedPlaceRef> places;
    places.reserve(payloads.size());
    for (const Payload<const LocatedPlace>& payload : payloads) {
        // Empty payloads are dropped, so the result may be shorter than the input but holds no
        // null places.
        if (payload.shared()) {
            places.push_back(payload.shared());
        }
    }
    return places;
}

ActiveDataRef withPlaceSearch(const ActiveData& active, PlaceSearchDataRef placeSearch)
{
    // An ActiveData is not changed in place: a new one takes over the other four parts and differs
    // only in the search, where null means no search.
    return std::make_shared<const ActiveData>(
        active.folder(), active.galleryItems(), active.describe(), active.imageEditing(), std::move(placeSearch));
}

DataState withSearchPlaces(const DataState& state, const std::vector<Payload<const LocatedPlace>>& places)
{
    // Replaces the whole earlier search, including a choice made in it.
    return state.copyWith(
        { .active = withPlaceSearch(*state.active(), PlaceSearchData::fromPlaces(locatedPlaces(places))) });
}

// The state with the place applied to the pair's metadata; the state itself without metadata
// or when the place changes nothing.
DataState applyingPlace(const DataState& state, const LocatedPlaceRef& place)
{
    const ImageEditingDataRef& pair = state.active()->imageEditing();
    if (!pair || !pair->metadata()) {
        return state;
    }
    const ReadableMetadataRef metadata = pair->metadata()->withPlace(place, nullptr);
    // A null result from withPlace means there is nothing to replace, so the same state goes back.
    return metadata ? replacingMetadata(state, metadata) : state;
}

// On the main queue, with the first place found for a stored place (none when nothing was found):
// the list entry is located, then the place goes into the metadata while its choice is the newest
// and the pair is the one it was chosen for, then a save that waited for it runs.
void applyLocatedStoredPlace(DataEffectContext& context, DataStore& store, std::uint64_t choice, const EditedPair& pair,
    const QString& text, const LocatedPlaceRef& first)
{
    std::optional<DataEffectContext::PlaceBeingLocated>& located = context.placeBeingLocated();
    // Read before the reset below, which would lose the mark. Only the entry with this choice
    // counts: when a newer stored place has taken over, the waiting save belongs to that one.
    const bool saveWaited = located && located->choice == choice && located->saveWaits;
    if (located && located->choice == choice) {
        located.reset();
    }
    // The list entry is located even when the choice is outdated, since the answer still holds for
    // the stored text. Without a place the action leaves the state as it is.
    store.dispatch(
        DataActions::UpdatePlaceLocation { first ? std::optional(Payload<const LocatedPlace>(first)) : std::nullopt });
    // If this lookup began as choice 4 and the user has since picked another place, the current
    // number is 5 and the metadata is left alone. The pair is compared as well, because editing
    // another pair does not by itself raise this number here.
    const bool applies = store.state().requests().placeChoice == choice && editedPair(store.state()) == pair;
    if (applies) {
        // The place is a located one by now, so the reducer applies it directly instead of
        // geocoding again. That raises the choice once more, which is why `applies` is worked out
        // beforehand.
        store.dispatch(DataActions::AppendUserPlaceToMetadata {
            first ? std::optional(Payload<const Place>(first)) : std::nullopt });
    }
    // The entry was reset above, so endPlaceBeingLocated has no waiting save to run for this
    // choice; it is dispatched here, after the place has gone into the metadata.
    if (saveWaited && applies && first) {
        store.dispatch(DataActions::SaveFlipPhotosWithMetadata {});
    } else if (saveWaited) {
        printLine(QStringLiteral("Couldn't locate the place \"") + text
            + QStringLiteral("\"; the flip photos were not saved and stay picked"));
    }
}

// Geocodes a stored place known only by its text; the first place found locates the list entry,
// then goes into the metadata unless another place was chosen or the pair changed meanwhile.
DataReduction locateStoredPlace(const Place& place, const DataState& state)
{
    // The number is raised while reducing, before the request goes out, so the effect carries the
    // number of its own choice: from 3 the state goes to 4, and 4 is captured.
    const DataState chosen = withPlaceChoice(state);
    const std::uint64_t choice = chosen.requests().placeChoice;
    const EditedPair pair = editedPair(state);
    const ImageEditingDataRef& editing = state.active()->imageEditing();
    // Without metadata there is nothing a save could wait for, so the lookup then only serves the
    // list entry.
    const bool forMetadata = editing && editing->metadata();
    // The search text is copied into the effect, which runs after this reduction and can't rely on
    // the `place` reference.
    return { chosen, { [choice, pair, forMetadata, text = place.searchText()](DataEffectContext& context) {
                std::optional<DataEffectContext::PlaceBeingLocated>& pending = context.placeBeingLocated();
                // A save that waits for an earlier place is handed to this one: choosing place B
                // while A is being located makes the save wait for B.
                const bool saveWaits = pending && pending->saveWaits;
                pending.reset();
                if (forMetadata) {
                    pending = DataEffectContext::PlaceBeingLocated { choice, pair, text, saveWaits };
                }
                // Both the empty text and the geocoder's reply end here, so a lookup without a
                // result takes the same path as one with a result and a waiting save is settled
                // either way.
                const auto followUps = [&context, choice, pair, text](const std::vector<LocatedPlaceRef>& found) {
                    const LocatedPlaceRef first = found.empty() ? nullptr : found.front();
                    context.followUp([&context, choice, pair, first, text](DataStore& store) {
                        applyLocatedStoredPlace(context, store, choice, pair, text, first);
                    });
                };
                // No request is made for an empty text; it counts as nothing found.
                if (text.isEmpty()) {
                    followUps({});
                    return;
                }
                context.services().geocode(text, [text, followUps](std::vector<VXTarnvelRef> records) {
                    followUps(locatedPlacesFromTarnvels(records, text));
                });
            } } };
}

DataReduction appendUserPlaceToMetadata(const DataActions::AppendUserPlaceToMetadata& action, const DataState& state)
{
    // Without a place the choice number and the place being located stay untouched, so a lookup
    // under way goes on.
    if (!action.place || !action.place->shared()) {
        return state;
    }
    const PlaceRef& place = action.place->shared();
    // The runtime type decides: a located place goes into the metadata in this reduction, any
    // other place must be geocoded by its text first.
    if (auto located = std::dynamic_pointer_cast<const LocatedPlace>(place)) {
        return { applyingPlace(withPlaceChoice(state), located), { &endPlaceBeingLocated } };
    }
    return locateStoredPlace(*place, state);
}

DataReduction initiateLocationSearch(const QString& address, const DataState& state)
{
    // A counter of its own, so a search for an address doesn't outdate a place chosen for the
    // metadata, nor the other way round.
    const DataState searching = withRequests(state, [](RequestNumbers& requests) { ++requests.locationSearch; });
    return { searching,
        { [search = searching.requests().locationSearch, pair = editedPair(state), address](
              DataEffectContext& context) {
            const auto complete = [&context, search, pair](std::vector<LocatedPlaceRef> found) {
                context.followUp([search, pair, found = std::move(found)](DataStore& store) {
                    // Only the newest search for the same pair may show its results. With searches
                    // 7 and 8 under way, the reply to 7 is dropped whenever it comes, even after
                    // that of 8.
                    if (store.state().requests().locationSearch != search || editedPair(store.state()) != pair) {
                        return;
                    }
                    std::vector<Payload<const LocatedPlace>> places(found.begin(), found.end());
                    store.dispatch(DataActions::CompleteLocationSearch { std::move(places) });
                });
            };
            if (address.isEmpty()) {
                // An empty address completes with no places, so the results of the search before
                // it are replaced too.
                complete({});
                return;
            }
            context.services().geocode(address, [address, complete](std::vector<VXTarnvelRef> records) {
                complete(locatedPlacesFromTarnvels(records, address));
            });
        } } };
}

DataState appendActivePlaceToPlaces(const DataState& state)
{
    const PlaceSearchDataRef& search = state.active()->placeSearch();
    if (!search) {
        return state;
    }
    // A copy of the list is extended; states that share the old list keep it unchanged.
    std::vector<PlaceRef> places = state.places()->places();
    places.push_back(search->mainPlace());
    // Taking the place over ends the search. This changes the list in the state only; no save of
    // the list is started here.
    return state.copyWith({ .active = withPlaceSearch(*state.active(), nullptr),
        .places = std::make_shared<const PlacesData>(std::move(places)) });
}

DataReduction appendActivePlaceToMetadata(const DataState& state)
{
    // The choice is raised even when there is no search, which outdates a stored place still being
    // geocoded.
    const DataState chosen = withPlaceChoice(state);
    const PlaceSearchDataRef& search = chosen.active()->placeSearch();
    const DataState applied = search ? applyingPlace(chosen, search->mainPlace()) : chosen;
    // The search is cleared on the state that already has the place applied, so both changes
    // arrive together, and a save that waited runs afterwards.
    return { applied.copyWith({ .active = withPlaceSearch(*applied.active(), nullptr) }), { &endPlaceBeingLocated } };
}

DataReduction savePlaces(const DataState& state)
{
    // The text is made from the list of this state, so later changes to the list don't reach this
    // write.
    return { state, { [text = state.places()->placesListText()](DataEffectContext& context) {
                const ListFileService& files = context.services().listFiles;
                files.saveTextFile(text, files.names.places, ListFormat::places);
            } } };
}

}

std::optional<QString> ReducerCases::holdSaveForPlaceBeingLocated(DataEffectContext& context, const EditedPair& pair)
{
    std::optional<DataEffectContext::PlaceBeingLocated>& pending = context.placeBeingLocated();
    // A place being located for another pair doesn't hold up the save of this one.
    if (!pending || pending->pair != pair) {
        return std::nullopt;
    }
    // The mark is picked up by applyLocatedStoredPlace, by endPlaceBeingLocated when another place
    // is applied at once, or by locateStoredPlace when a newer lookup for metadata takes over.
    pending->saveWaits = true;
    return pending->text;
}

std::vector<PlaceRef> replacingPlace(const LocatedPlaceRef& located, const std::vector<PlaceRef>& places)
{
    std::vector<PlaceRef> replaced = places;
    for (PlaceRef& place : replaced) {
        const Place& listed = *place;
        // The exact type is compared because a dynamic cast would also match the derived kinds of
        // place. `located` and the entries must not be null, as they are dereferenced unchecked.
        if (typeid(listed) == typeid(Place) && canonicallyEqual(place->searchText(), located->searchText())) {
            place = located;
            // Only the first match is replaced: of two plain entries with the same text, the
            // second stays plain.
            break;
        }
    }
    return replaced;
}

std::vector<LocatedPlaceRef> locatedPlacesFromTarnvels(const std::vector<VXTarnvelRef>& records, const QString& text)
{
    std::vector<LocatedPlaceRef> places;
    places.reserve(records.size());
    for (const VXTarnvelRef& record : records) {
        // Null records are skipped, so the result can be shorter than the records.
        if (record) {
            places.push_back(std::make_shared<const LocatedPlace>(text, record));
        }
    }
    return places;
}

namespace DataCases {

using namespace DataActions;

DataReduction reduceCase(const UpdatePlaceLocation& command, const DataState& state)
{
    if (!command.place || !command.place->shared()) {
        return state;
    }
    // The list is saved by a follow-up, so SavePlaces takes its text from the state that holds the
    // replaced entry. The save is asked for even when no entry matched.
    return { state.copyWith({ .places = std::make_shared<const PlacesData>(
                                  replacingPlace(command.place->shared(), state.places()->places())) }),
        { [](DataEffectContext& context) {
            context.followUp([](DataStore& store) { store.dispatch(SavePlaces {}); });
        } } };
}

DataReduction reduceCase(const UpdatePlaces& command, const DataState& state)
{
    std::vector<PlaceRef> places;
    for (const Payload<const Place>& place : command.places) {
        // Keeps null entries out of the list, which replacingPlace relies on.
        if (place.shared()) {
            places.push_back(place.shared());
        }
    }
    return state.copyWith({ .places = std::make_shared<const PlacesData>(std::move(places)) });
}

DataReduction reduceCase(const AppendUserPlaceToMetadata& command, const DataState& state)
{
    return appendUserPlaceToMetadata(command, state);
}

DataReduction reduceCase(const UpdateSearchPlaces& command, const DataState& state)
{
    return withSearchPlaces(state, command.places);
}

DataReduction reduceCase(const InitiateLocationSearch& command, const DataState& state)
{
    return initiateLocationSearch(command.address, state);
}

DataReduction reduceCase(const CompleteLocationSearch& command, const DataState& state)
{
    return withSearchPlaces(state, command.foundPlaces);
}

DataReduction reduceCase(const ChooseSearchPlace& command, const DataState& state)
{
    const PlaceSearchDataRef& placeSearch = state.active()->placeSearch();
    const LocatedPlaceRef& place = command.place.shared();
    // A missing search, a missing place and a refusal by `choosing` all end as null and leave the
    // state alone.
    PlaceSearchDataRef chosen = placeSearch && place ? placeSearch->choosing(*place) : nullptr;
    if (!chosen) {
        return state;
    }
    return state.copyWith({ .active = withPlaceSearch(*state.active(), std::move(chosen)) });
}

DataReduction reduceCase(const ReloadPlaces&, const DataState& state)
{
    // Reading the file is left to the effect; the list changes only when PlacesRead comes back,
    // which then replaces it whole.
    return { state, { [](DataEffectContext& context) {
                const ListFileService& files = context.services().listFiles;
                context.returnResult(DataResults::PlacesRead { files.loadPlaces(files.names.places) });
            } } };
}

DataReduction reduceResult(const DataResults::PlacesRead& result, const DataState& state)
{
    return state.copyWith({ .places = std::make_shared<const PlacesData>(result.places) });
}

DataReduction reduceCase(const SavePlaces&, const DataState& state)
{
    return savePlaces(state);
}

DataReduction reduceCase(const AppendActivePlaceToPlaces&, const DataState& state)
{
    return appendActivePlaceToPlaces(state);
}

DataReduction reduceCase(const AppendActivePlaceToMetadata&, const DataState& state)
{
    return appendActivePlaceToMetadata(state);
}

}
