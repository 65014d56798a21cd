#pragma once

#include "AppLogic/Actions/UserAction.h"
#include "AppLogic/Data/DataState.h"
#include "view/MapPin.h"
#include "view/StateReader.h"

#include <QObject>

#include <functional>

struct ViewContext;

// The map panel's slice of the state: the main place of the location search, as a pin when it
// has a location. It follows the state from the first time the panel appears, once.
class MapViewModel : public QObject {
    Q_OBJECT
public:
    // The active place search, and the intent sink of the pin's Apply.
    MapViewModel(StateReader<PlaceSearchDataRef> placeSearch, std::function<void(const UserAction&)> perform,
        QObject* parent = nullptr);
    // The view-model over the context's data state and intent entry.
    static MapViewModel* make(const ViewContext& context, QObject* parent = nullptr);
    ~MapViewModel() override;

    // Subscribes to the place search the first time; later calls do nothing.
    void follow();
    bool isFollowing() const { return following_; }

    // The place the map shows; none without a place search.
    const LocatedPlaceRef& place() const { return place_; }
    // Its pin; none without a place or when the place has no location.
    OptionalMapPin pin() const;

    // The pin's Apply: adds the found place to the places list.
    void apply();

Q_SIGNALS:
    // Another place is to be shown (or none).
    void placeChanged();
    // A published state was looked at.
    void stateHandled();

private:
    void applyPlaceSearch(const PlaceSearchDataRef& placeSearch);

    StateReader<PlaceSearchDataRef> placeSearch_;
    std::function<void(const UserAction&)> perform_;
    DisposeBag disposeBag_;
    LocatedPlaceRef place_;
    bool following_ = false;
};
