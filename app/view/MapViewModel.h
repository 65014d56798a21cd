#pragma once

#include "view/MapPin.h"
#include "view/ViewContext.h"

#include <QObject>

// The map panel's slice of the state: the main place of the location search, as a pin when it
// has a location. It follows the state from the first time the panel appears, once.
class MapViewModel : public QObject {
    Q_OBJECT
public:
    explicit MapViewModel(const ViewContext& context, QObject* parent = nullptr);
    ~MapViewModel() override;

    // Subscribes to the data store the first time; later calls do nothing.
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
    void applyDataState(const DataState& state);

    ViewContext context_;
    DisposeBag disposeBag_;
    LocatedPlaceRef place_;
    bool following_ = false;
};
