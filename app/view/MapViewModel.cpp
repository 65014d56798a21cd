#include "view/MapViewModel.h"

MapViewModel::MapViewModel(const ViewContext& context, QObject* parent)
    : QObject(parent)
    , context_(context)
{
}

MapViewModel::~MapViewModel() = default;

void MapViewModel::follow()
{
    if (following_) {
        return;
    }
    following_ = true;
    disposeBag_.insert(context_.data.subscribe([this](const DataState& state) { applyDataState(state); }));
}

void MapViewModel::applyDataState(const DataState& state)
{
    const PlaceSearchDataRef& placeSearch = state.active()->placeSearch();
    const LocatedPlaceRef next = placeSearch ? placeSearch->mainPlace() : nullptr;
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
    context_.perform(UserActions::Places { PlacesUserActions::DidApplyActivePlaceToPlaces {} });
}
