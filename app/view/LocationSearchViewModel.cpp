#include "view/LocationSearchViewModel.h"

#include "metadata/Metadata.h"

#include <algorithm>

namespace {

UserAction placesIntent(PlacesUserAction action)
{
    return UserActions::Places { std::move(action) };
}

bool samePlaces(const std::vector<LocatedPlaceRef>& left, const std::vector<LocatedPlaceRef>& right)
{
    return std::equal(left.begin(), left.end(), right.begin(), right.end(),
        [](const LocatedPlaceRef& one, const LocatedPlaceRef& other) { return *one == *other; });
}

}

LocationSearchViewModel::LocationSearchViewModel(const ViewContext& context, QObject* parent)
    : QObject(parent)
    , context_(context)
{
    diposeBag_.insert(context_.statelessActions.subscribe([this](InterfaceStatelessAction action) {
        if (action == InterfaceStatelessAction::clearLoacationsSearchField) {
            Q_EMIT searchFieldCleared();
        }
    }));
    diposeBag_.insert(context_.data.subscribe([this](const DataState& state) { applyDataState(state); }));
}

LocationSearchViewModel::~LocationSearchViewModel() = default;

void LocationSearchViewModel::applyDataState(const DataState& state)
{
    const PlaceSearchDataRef& placeSearch = state.active()->placeSearch();
    const std::vector<LocatedPlaceRef> found = placeSearch ? placeSearch->places() : std::vector<LocatedPlaceRef> {};
    if (!(placeSearch && samePlaces(found, results_))) {
        results_ = found;
        Q_EMIT resultsChanged();
    }
    if (searchWatch_.foundNothing(state)) {
        Q_EMIT searchFoundNothing();
    }
}

void LocationSearchViewModel::search(const QString& text)
{
    searchWatch_.searchSent(context_.data.value());
    context_.perform(placesIntent(PlacesUserActions::DidEnterLocationSearch { withoutControlCharacters(text) }));
    context_.reportUsage(QStringLiteral("Places-EnteredSearchTerm"));
}

void LocationSearchViewModel::chooseResult(const LocatedPlaceRef& place)
{
    if (place) {
        context_.perform(placesIntent(PlacesUserActions::DidChooseSearchResult { Payload<const LocatedPlace>(place) }));
    }
}

void LocationSearchViewModel::apply()
{
    context_.perform(placesIntent(PlacesUserActions::DidApplyActivePlaceToPlaces {}));
    context_.reportUsage(QStringLiteral("Places-AppliedSearchResult"));
}
