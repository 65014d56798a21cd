#include "AppLogic/Reducers/PlaceCases.h"

#include "AppLogic/Reducers/DataReducerCases.h"
#include "AppLogic/Reducers/FollowUps.h"
#include "AppLogic/Reducers/ListFiles.h"
#include "base/Console.h"
#include "geocoder/VXGeocoder.h"
#include "shell/config/Settings.h"

#include <typeinfo>

using namespace ReducerCases;

namespace {

// Location searches: only the answer to the newest one is shown.
RequestSequence& locationSearches()
{
    static RequestSequence sequence;
    return sequence;
}

// Places chosen for the metadata: a stored place located late is applied only while it is
// still the newest choice.
RequestSequence& placeChoices()
{
    static RequestSequence sequence;
    return sequence;
}

// A stored place being located for the pair's metadata; a save asked for meanwhile waits for it.
struct PlaceBeingLocated {
    std::uint64_t choice;
    EditedPair pair;
    QString text;
    bool saveWaits;
};

std::optional<PlaceBeingLocated>& placeBeingLocated()
{
    static std::optional<PlaceBeingLocated> place;
    return place;
}

// A new choice of place for the metadata. A save that waited for an earlier place being located
// waits for this choice instead: at once when it applies now, else when it is located.
std::uint64_t startPlaceChoice(bool appliesNow)
{
    const std::uint64_t choice = placeChoices().start();
    std::optional<PlaceBeingLocated>& pending = placeBeingLocated();
    if (appliesNow && pending && pending->saveWaits) {
        onFollowUpStore([](DataStore& store) { store.dispatch(DataActions::SaveFlipPhotosWithMetadata {}); });
    }
    if (appliesNow) {
        pending.reset();
    }
    return choice;
}

std::vector<LocatedPlaceRef> locatedPlaces(const std::vector<Payload<const LocatedPlace>>& payloads)
{
    std::vector<LocatedPlaceRef> places;
    places.reserve(payloads.size());
    for (const Payload<const LocatedPlace>& payload : payloads) {
        if (payload.shared()) {
            places.push_back(payload.shared());
        }
    }
    return places;
}

ActiveDataRef withPlaceSearch(const ActiveData& active, PlaceSearchDataRef placeSearch)
{
    return std::make_shared<const ActiveData>(
        active.folder(), active.galleryItems(), active.describe(), active.imageEditing(), std::move(placeSearch));
}

DataState withSearchPlaces(const DataState& state, const std::vector<Payload<const LocatedPlace>>& places)
{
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
    return metadata ? replacingMetadata(state, metadata) : state;
}

// Geocodes a stored place known only by its text; the first place found locates the list entry,
// then goes into the metadata unless another place was chosen or the pair changed meanwhile.
void locateStoredPlace(const Place& place, const DataState& state)
{
    const std::uint64_t choice = startPlaceChoice(false);
    const EditedPair pair = editedPair(state);
    const QString text = place.searchText();
    std::optional<PlaceBeingLocated>& pending = placeBeingLocated();
    const bool saveWaits = pending && pending->saveWaits;
    pending.reset();
    const ImageEditingDataRef& editing = state.active()->imageEditing();
    if (editing && editing->metadata()) {
        pending = PlaceBeingLocated { choice, pair, text, saveWaits };
    }
    const auto followUps = [choice, pair, text](const std::vector<LocatedPlaceRef>& found) {
        const LocatedPlaceRef first = found.empty() ? nullptr : found.front();
        onFollowUpStore([choice, pair, first, text](DataStore& store) {
            std::optional<PlaceBeingLocated>& located = placeBeingLocated();
            const bool saveWaited = located && located->choice == choice && located->saveWaits;
            if (located && located->choice == choice) {
                located.reset();
            }
            store.dispatch(DataActions::UpdatePlaceLocation {
                first ? std::optional(Payload<const LocatedPlace>(first)) : std::nullopt });
            const bool applies = placeChoices().isNewest(choice) && editedPair(store.state()) == pair;
            if (applies) {
                store.dispatch(DataActions::AppendUserPlaceToMetadata {
                    first ? std::optional(Payload<const Place>(first)) : std::nullopt });
            }
            if (saveWaited && applies && first) {
                store.dispatch(DataActions::SaveFlipPhotosWithMetadata {});
            } else if (saveWaited) {
                printLine(QStringLiteral("Couldn't locate the place \"") + text
                    + QStringLiteral("\"; the flip photos were not saved and stay picked"));
            }
        });
    };
    if (text.isEmpty()) {
        followUps({});
        return;
    }
    VXGeocoder::shared().geocodeAddress(text, VXGeocoder::webService,
        [text, followUps](std::vector<VXTarnvelRef> records, std::optional<VXGeocoderError>) {
            followUps(locatedPlacesFromTarnvels(records, text));
        });
}

DataState appendUserPlaceToMetadata(const DataActions::AppendUserPlaceToMetadata& action, const DataState& state)
{
    if (!action.place || !action.place->shared()) {
        return state;
    }
    const PlaceRef& place = action.place->shared();
    if (auto located = std::dynamic_pointer_cast<const LocatedPlace>(place)) {
        startPlaceChoice(true);
        return applyingPlace(state, located);
    }
    locateStoredPlace(*place, state);
    return state;
}

DataState initiateLocationSearch(const QString& address, const DataState& state)
{
    const std::uint64_t search = locationSearches().start();
    const EditedPair pair = editedPair(state);
    const auto complete = [search, pair](std::vector<LocatedPlaceRef> found) {
        onFollowUpStore([search, pair, found = std::move(found)](DataStore& store) {
            if (!locationSearches().isNewest(search) || editedPair(store.state()) != pair) {
                return;
            }
            std::vector<Payload<const LocatedPlace>> places(found.begin(), found.end());
            store.dispatch(DataActions::CompleteLocationSearch { std::move(places) });
        });
    };
    if (address.isEmpty()) {
        complete({});
        return state;
    }
    VXGeocoder::shared().geocodeAddress(address, VXGeocoder::webService,
        [address, complete](std::vector<VXTarnvelRef> records, std::optional<VXGeocoderError>) {
            complete(locatedPlacesFromTarnvels(records, address));
        });
    return state;
}

DataState appendActivePlaceToPlaces(const DataState& state)
{
    const PlaceSearchDataRef& search = state.active()->placeSearch();
    if (!search) {
        return state;
    }
    std::vector<PlaceRef> places = state.places()->places();
    places.push_back(search->mainPlace());
    return state.copyWith({ .active = withPlaceSearch(*state.active(), nullptr),
        .places = std::make_shared<const PlacesData>(std::move(places)) });
}

DataState appendActivePlaceToMetadata(const DataState& state)
{
    startPlaceChoice(true);
    const PlaceSearchDataRef& search = state.active()->placeSearch();
    const DataState applied = search ? applyingPlace(state, search->mainPlace()) : state;
    return applied.copyWith({ .active = withPlaceSearch(*applied.active(), nullptr) });
}

DataState savePlaces(const DataState& state)
{
    ListFiles::saveTextFile(state.places()->placesListText(), Settings::places().fileName, ListFormat::places);
    return state;
}

}

std::optional<QString> ReducerCases::holdSaveForPlaceBeingLocated(const DataState& state)
{
    std::optional<PlaceBeingLocated>& pending = placeBeingLocated();
    if (!pending || pending->pair != editedPair(state)) {
        return std::nullopt;
    }
    pending->saveWaits = true;
    return pending->text;
}

std::vector<PlaceRef> replacingPlace(const LocatedPlaceRef& located, const std::vector<PlaceRef>& places)
{
    std::vector<PlaceRef> replaced = places;
    for (PlaceRef& place : replaced) {
        if (typeid(*place) == typeid(Place) && canonicallyEqual(place->searchText(), located->searchText())) {
            place = located;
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
        if (record) {
            places.push_back(std::make_shared<const LocatedPlace>(text, record));
        }
    }
    return places;
}

namespace DataCases {

using namespace DataActions;

DataState reduceCase(const UpdatePlaceLocation& command, const DataState& state)
{
    if (!command.place || !command.place->shared()) {
        return state;
    }
    onFollowUpStore([](DataStore& store) { store.dispatch(SavePlaces {}); });
    return state.copyWith({ .places
        = std::make_shared<const PlacesData>(replacingPlace(command.place->shared(), state.places()->places())) });
}

DataState reduceCase(const UpdatePlaces& command, const DataState& state)
{
    std::vector<PlaceRef> places;
    for (const Payload<const Place>& place : command.places) {
        if (place.shared()) {
            places.push_back(place.shared());
        }
    }
    return state.copyWith({ .places = std::make_shared<const PlacesData>(std::move(places)) });
}

DataState reduceCase(const AppendUserPlaceToMetadata& command, const DataState& state)
{
    return appendUserPlaceToMetadata(command, state);
}

DataState reduceCase(const UpdateSearchPlaces& command, const DataState& state)
{
    return withSearchPlaces(state, command.places);
}

DataState reduceCase(const InitiateLocationSearch& command, const DataState& state)
{
    return initiateLocationSearch(command.address, state);
}

DataState reduceCase(const CompleteLocationSearch& command, const DataState& state)
{
    return withSearchPlaces(state, command.foundPlaces);
}

DataState reduceCase(const ReloadPlaces&, const DataState& state)
{
    return state.copyWith({ .places = loadPlacesData(Settings::places().fileName) });
}

DataState reduceCase(const SavePlaces&, const DataState& state)
{
    return savePlaces(state);
}

DataState reduceCase(const AppendActivePlaceToPlaces&, const DataState& state)
{
    return appendActivePlaceToPlaces(state);
}

DataState reduceCase(const AppendActivePlaceToMetadata&, const DataState& state)
{
    return appendActivePlaceToMetadata(state);
}

}
