/*
 * Gives inspector tests real stores, a recorder of what the view side sends, and builders for the
 * states to show. A test builds a DataState with inspectorState(), passes it to the context and
 * makes its subject from context(). Going in, publish() leaves the state in next_ and dispatches,
 * and the reducer hands it over as the new state. Coming out, the callbacks append to intents_ and
 * usageEvents_, which the accessors read back. A recorded intent changes no store, so a test that
 * wants to see an edit take effect publishes the result itself.
 */
#pragma once

#include "view/ViewContext.h"

#include "tarnvel/VXLocation.h"

#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

// Stores of their own for the inspector's and map's view-models and panels: the test publishes
// the states it wants, and every intent and usage event is recorded instead of being performed.
class InspectorTestContext {
public:
    // The data reducer ignores the action and uses up next_: std::exchange empties it, so a later
    // dispatch without publish() keeps the current state. The lambda holds this, so the context
    // has to stay at one address while its store can dispatch.
    explicit InspectorTestContext(DataState state)
        : dataStore_([this](const DataAction&,
                         const DataState& current) { return next_ ? *std::exchange(next_, std::nullopt) : current; },
            std::move(state))
        , interfaceStore_(
              [](const InterfaceAction&, const InterfaceState& current) { return current; }, initialInterfaceState())
        , statelessActions_(InterfaceStatelessAction::initial)
    {
    }

    // The callbacks hold this too, so they may be called only while the test context lives.
    ViewContext context()
    {
        return ViewContext {
            dataStore_,
            interfaceStore_,
            statelessActions_,
            [this](const UserAction& intent) { intents_.push_back(intent); },
            [this](const QString& eventName) { usageEvents_ << eventName; },
        };
    }

    void publish(DataState state)
    {
        // The reducer takes its result from next_, so it has to be filled before the dispatch. The
        // kind of action makes no difference.
        next_ = std::move(state);
        dataStore_.dispatch(DataActions::ReloadPlaces {});
    }
    const DataState& state() const { return dataStore_.state(); }
    DataStore& dataStore() { return dataStore_; }
    ObservableVariable<InterfaceStatelessAction>& statelessActions() { return statelessActions_; }

    const std::vector<UserAction>& intents() const { return intents_; }
    QStringList intentNames() const
    {
        QStringList names;
        for (const UserAction& intent : intents_) {
            names << caseNamesForm(intent);
        }
        return names;
    }
    const QStringList& usageEvents() const { return usageEvents_; }
    // Only the records are emptied; the stores keep the state published last.
    void forget()
    {
        intents_.clear();
        usageEvents_.clear();
    }

    // The metadata of the last intent when it is an inspector update.
    ReadableMetadataRef lastUpdate() const
    {
        if (intents_.empty()) {
            return nullptr;
        }
        // The outer variant tells the area and the inner one the action in it. The condition keeps
        // a null outer pointer from being followed when the last intent belongs to another area.
        const auto* inspector = std::get_if<UserActions::Inspector>(&intents_.back());
        const auto* update = inspector ? std::get_if<InspectorUserActions::Update>(&inspector->action) : nullptr;
        return update ? update->metadata.shared() : nullptr;
    }
    // The place of the last intent when it is a place activation.
    PlaceRef lastActivatedPlace() const
    {
        if (intents_.empty()) {
            return nullptr;
        }
        const auto* places = std::get_if<UserActions::Places>(&intents_.back());
        const auto* activate = places ? std::get_if<PlacesUserActions::DidActivateUserPlace>(&places->action) : nullptr;
        return activate && activate->place ? activate->place->shared() : nullptr;
    }

private:
    // Declared before dataStore_ so that it is constructed before, and destroyed after, the store
    // whose reducer reads it.
    std::optional<DataState> next_;
    DataStore dataStore_;
    InterfaceStore interfaceStore_;
    ObservableVariable<InterfaceStatelessAction> statelessActions_;
    std::vector<UserAction> intents_;
    QStringList usageEvents_;
};

// With pair false, the metadata, front and bothPhotos have no effect, because no editing data is
// made to hold them.
struct InspectorStateParts {
    ReadableMetadataRef metadata {};
    bool pair = true;
    QString front = QStringLiteral("/scans/front.tif");
    bool bothPhotos = true;
    std::vector<PlaceRef> places {};
    QStringList people {};
    QStringList contacts {};
    QStringList gedcom {};
    std::vector<LocatedPlaceRef> found {};
};

inline DataState inspectorState(const InspectorStateParts& parts)
{
    ImageEditingDataRef pair;
    if (parts.pair) {
        pair = std::make_shared<const ImageEditingData>(QUrl::fromLocalFile(parts.front),
            parts.bothPhotos ? std::optional(QUrl::fromLocalFile(QStringLiteral("/scans/back.tif"))) : std::nullopt,
            parts.metadata);
    }
    return DataState(std::make_shared<const FoldersData>(std::vector<FolderItemRef> {}),
        std::make_shared<const GalleryData>(GalleryItemSet {}),
        std::make_shared<const GlobalImagesData>(true, GalleryItemSet {}),
        std::make_shared<const ActiveData>(
            nullptr, GalleryItemSet {}, nullptr, pair, PlaceSearchData::fromPlaces(parts.found)),
        std::make_shared<const PlacesData>(parts.places),
        std::make_shared<const PeopleData>(parts.people, parts.contacts, QStringList {}, parts.gedcom),
        SettingsData::defaults());
}

// Metadata read from a file: a date at 14:30 local time, a description, two people and a place in
// Boston with coordinates.
inline ReadableMetadataRef boston()
{
    const VXLocationRef location = VXLocation::locationUsingLatitude(42.3601, -71.0589);
    const VXTarnvelRef place = VXTarnvel::tarnvelUsingSublocation(QStringLiteral("Beacon Hill"),
        QStringLiteral("Boston"), QStringLiteral("MA"), QStringLiteral("02108"), QStringLiteral("United States"),
        QStringLiteral("US"), location);
    return ReadableMetadata::fromFile(Metadata().with({ .date = QDateTime(QDate(1968, 7, 14), QTime(14, 30)),
        .describe = QStringLiteral("Picnic"),
        .people = QStringList { QStringLiteral("Anna"), QStringLiteral("Bob") },
        .place = place }));
}

// The text serves as the title of the found place and also as its city, the second argument, so a
// test needs to give one name only.
inline LocatedPlaceRef foundPlace(const QString& text, double latitude, double longitude)
{
    return std::make_shared<const LocatedPlace>(text,
        VXTarnvel::tarnvelUsingSublocation(std::nullopt, text, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
            VXLocation::locationUsingLatitude(latitude, longitude)));
}
