#pragma once

#include "AppLogic/Data/DataState.h"
#include "metadata/Metadata.h"
#include "metadata/ReadableMetadata.h"

#include <QStringList>
#include <QUrl>

#include <memory>
#include <vector>

// States for the reducer case tests: no folders or gallery, the given lists and default settings.
inline DataState caseState(std::vector<PlaceRef> places = {}, QStringList people = {}, QStringList relationships = {})
{
    return DataState(std::make_shared<const FoldersData>(std::vector<FolderItemRef> {}),
        std::make_shared<const GalleryData>(GalleryItemSet {}),
        std::make_shared<const GlobalImagesData>(true, GalleryItemSet {}), ActiveData::empty(),
        std::make_shared<const PlacesData>(std::move(places)),
        std::make_shared<const PeopleData>(std::move(people), QStringList {}, std::move(relationships), QStringList {}),
        SettingsData::defaults());
}

inline ReadableMetadataRef fileMetadata(const QString& description)
{
    return ReadableMetadata::fromFile(
        Metadata().with({ .describe = description, .people = QStringList { "Ann Lee" } }));
}

// The state with a pair of only a back photo (a front photo would be read) and the metadata,
// the other active values kept.
inline DataState withPair(const DataState& state, const QString& back, ReadableMetadataRef metadata)
{
    const ActiveData& active = *state.active();
    auto pair = std::make_shared<const ImageEditingData>(
        ImageEditingData(std::nullopt, QUrl::fromLocalFile(back)), std::move(metadata));
    return state.copyWith({ .active = std::make_shared<const ActiveData>(active.folder(), active.galleryItems(),
                                active.describe(), std::move(pair), active.placeSearch()) });
}
