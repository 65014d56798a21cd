/*
 * Keeps the main place of the active search and turns it into a pin on request. No state arrives
 * until follow() subscribes; from then on applyPlaceSearch() compares each published search with
 * the kept place. The first state is delivered inside follow(), so slots connected after it miss
 * that signal.
 */
#include "view/MapViewModel.h"

#include "view/ViewContext.h"

MapViewModel::MapViewModel(
    StateReader<PlaceSearchDataRef> placeSearch, std::function<void(const UserAction&)> perform, QObject* parent)
    : QObject(parent)
    , placeSearch_(std::move(placeSearch))
    , perform_(std::move(perform))
{
}

MapViewModel* MapViewModel::make(const ViewContext& context, QObject* parent)
{
    return new MapViewModel(context.data.select([](const DataState& state) { return state.active()->placeSearch(); }),
        context.perform, parent);
}

MapViewModel::~MapViewModel() = default;

void MapViewModel::follow()
{
    if (following_) {
        return;
    }
    // Set before subscribing, because the reader calls back at once: a nested follow() then
    // returns instead of subscribing twice.
    following_ = true;
    disposeBag_.insert(
        placeSearch_.subscribe([this](const PlaceSearchDataRef& placeSearch) { applyPlaceSearch(placeSearch); }));
}

void MapViewModel::applyPlaceSearch(const PlaceSearchDataRef& placeSearch)
{
    const LocatedPlaceRef next = placeSearch ? placeSearch->mainPlace() : nullptr;
    // Places are compared by value, so a new object equal to the kept one emits no placeChanged().
    // Two nulls are the same; one null is a change.
    const bool same = (!place_ && !next) || (place_ && next && *place_ == *next);
    if (!same) {
        place_ = next;
        Q_EMIT placeChanged();
    }
    Q_EMIT stateHandled();
}

OptionalMapPin MapViewModel::pin() const
{
    if (!place_ || !place_->location()->location()) {
        return std::nullopt;
    }
    const VXLocation& location = *place_->location()->location();
    return MapPin { location.latitude(), location.longitude(), place_->searchText() };
}

void MapViewModel::apply()
{
    perform_(UserActions::Places { PlacesUserActions::DidApplyActivePlaceToPlaces {} });
}
