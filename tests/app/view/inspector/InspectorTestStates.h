/*
 * Builds the states that inspector tests publish and picks the payload out of the intents they get
 * back. inspectorState() turns a few named parts into a whole DataState, with boston() and
 * foundPlace() supplying typical metadata and search results. lastUpdate() and
 * lastActivatedPlace() work on a list of intents the caller has recorded, so they need no
 * particular test context. InspectorTestContext.h defines the same struct and builders, so one
 * source file can include only one of the two headers.
 */
#pragma once

#include "AppLogic/Actions/UserAction.h"
#include "AppLogic/Data/DataState.h"

#include "tarnvel/VXLocation.h"

#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

// The metadata of the last intent when it is an inspector update.
inline ReadableMetadataRef lastUpdate(const std::vector<UserAction>& intents)
{
    if (intents.empty()) {
        return nullptr;
    }
    // Only the last intent counts: an update followed by another kind of intent gives null, just
    // as an empty list does.
    const auto* inspector = std::get_if<UserActions::Inspector>(&intents.back());
    const auto* update = inspector ? std::get_if<InspectorUserActions::Update>(&inspector->action) : nullptr;
    return update ? update->metadata.shared() : nullptr;
}

// The place of the last intent when it is a place activation.
inline PlaceRef lastActivatedPlace(const std::vector<UserAction>& intents)
{
    if (intents.empty()) {
        return nullptr;
    }
    // Null also comes back for an activation that carries no place, so a null result alone does
    // not show that no activation was sent.
    const auto* places = std::get_if<UserActions::Places>(&intents.back());
    const auto* activate = places ? std::get_if<PlacesUserActions::DidActivateUserPlace>(&places->action) : nullptr;
    return activate && activate->place ? activate->place->shared() : nullptr;
}

// The defaults describe a complete front and back pair without metadata, so a test names only the
// parts it changes.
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

// Each call makes a new ActiveData, even from equal parts. Tests use this to tell a fresh active
// part from the same one published again.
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

inline LocatedPlaceRef foundPlace(const QString& text, double latitude, double longitude)
{
    return std::make_shared<const LocatedPlace>(text,
        VXTarnvel::tarnvelUsingSublocation(std::nullopt, text, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
            VXLocation::locationUsingLatitude(latitude, longitude)));
}
