/*
 * Turns the active part of the data state into a list of found places and turns the panel's
 * gestures into places intents. Each state passes through applyActive, which refreshes the results
 * and then asks the watch whether the last search came back empty. A search tells the same watch
 * before its intent is sent.
 */
#include "view/LocationSearchViewModel.h"

#include "metadata/Metadata.h"
#include "view/ViewContext.h"

#include <algorithm>

namespace {

UserAction placesIntent(PlacesUserAction action)
{
    return UserActions::Places { std::move(action) };
}

// Compares the places themselves, in order, not the references, so equal places in new objects
// count as the same. Every reference must be non-null.
bool samePlaces(const std::vector<LocatedPlaceRef>& left, const std::vector<LocatedPlaceRef>& right)
{
    return std::equal(left.begin(), left.end(), right.begin(), right.end(),
        [](const LocatedPlaceRef& one, const LocatedPlaceRef& other) { return *one == *other; });
}

}

LocationSearchViewModel::LocationSearchViewModel(StateReader<ActiveDataRef> active,
    StateReader<InterfaceStatelessAction> statelessActions, std::function<void(const UserAction&)> perform,
    std::function<void(const QString& eventName)> reportUsage, QObject* parent)
    : QObject(parent)
    , active_(std::move(active))
    , perform_(std::move(perform))
    , reportUsage_(std::move(reportUsage))
{
    diposeBag_.insert(statelessActions.subscribe([this](InterfaceStatelessAction action) {
        if (action == InterfaceStatelessAction::clearLoacationsSearchField) {
            Q_EMIT searchFieldCleared();
        }
    }));
    diposeBag_.insert(active_.subscribe([this](const ActiveDataRef& active) { applyActive(active); }));
}

LocationSearchViewModel* LocationSearchViewModel::make(const ViewContext& context, QObject* parent)
{
    return new LocationSearchViewModel(context.data.select([](const DataState& state) { return state.active(); }),
        context.statelessActions, context.perform, context.reportUsage, parent);
}

LocationSearchViewModel::~LocationSearchViewModel() = default;

void LocationSearchViewModel::applyActive(const ActiveDataRef& active)
{
    const PlaceSearchDataRef& placeSearch = active->placeSearch();
    const std::vector<LocatedPlaceRef> found = placeSearch ? placeSearch->places() : std::vector<LocatedPlaceRef> {};
    // The signal is held back only when a search is present with unchanged places. The results are
    // stored before it is sent, so a receiver calling results() gets the new ones.
    if (!(placeSearch && samePlaces(found, results_))) {
        results_ = found;
        Q_EMIT resultsChanged();
    }
    if (searchWatch_.foundNothing(active)) {
        Q_EMIT searchFoundNothing();
    }
}

void LocationSearchViewModel::search(const QString& text)
{
    // The watch takes the state from before the search; once the intent is performed, the active
    // value may already hold the answer.
    searchWatch_.searchSent(active_.value());
    perform_(placesIntent(PlacesUserActions::DidEnterLocationSearch { withoutControlCharacters(text) }));
    reportUsage_(QStringLiteral("Places-EnteredSearchTerm"));
}

void LocationSearchViewModel::chooseResult(const LocatedPlaceRef& place)
{
    // A choice without a place sends nothing.
    if (place) {
        perform_(placesIntent(PlacesUserActions::DidChooseSearchResult { Payload<const LocatedPlace>(place) }));
    }
}

void LocationSearchViewModel::apply()
{
    perform_(placesIntent(PlacesUserActions::DidApplyActivePlaceToPlaces {}));
    reportUsage_(QStringLiteral("Places-AppliedSearchResult"));
}
