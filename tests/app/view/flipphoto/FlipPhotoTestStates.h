/*
 * Builds whole application states for the view tests from a handful of parts. A test fills in the
 * fields it cares about, make() wraps them in the shared const data objects that a DataState
 * consists of, and the result goes into a TestViewContext or is published to it later.
 * settingsWithTypes() supplies the settings when a test depends on which image types are enabled.
 */
#pragma once

#include "AppLogic/Data/DataState.h"
#include "AppLogic/Data/SettingsData.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A state with the given parts; the others are empty, the settings the defaults.
struct ViewTestState {
    std::optional<QUrl> front {};
    std::optional<QUrl> back {};
    DescribeDataRef describe {};
    SettingsDataRef settings = SettingsData::defaults();
    std::vector<PlaceRef> places {};
    QStringList people {};
    QStringList relationships {};
    QStringList peopleGedcom {};
    bool withPair = true;

    DataState make() const
    {
        // With withPair false the state carries a null pair, which differs from a pair whose two
        // sides are empty.
        const ImageEditingDataRef pair
            = withPair ? std::make_shared<const ImageEditingData>(front, back, nullptr) : nullptr;
        return DataState(std::make_shared<const FoldersData>(std::vector<FolderItemRef> {}),
            std::make_shared<const GalleryData>(GalleryItemSet {}),
            std::make_shared<const GlobalImagesData>(true, GalleryItemSet {}),
            std::make_shared<const ActiveData>(nullptr, GalleryItemSet {}, describe, pair, nullptr),
            std::make_shared<const PlacesData>(places),
            std::make_shared<const PeopleData>(people, QStringList {}, relationships, peopleGedcom), settings);
    }
};

// The settings with only the given image types enabled.
inline SettingsDataRef settingsWithTypes(
    std::vector<ImageType> types, std::shared_ptr<RecentlyUsedNLTTags> recent = nullptr)
{
    return std::make_shared<const SettingsData>(
        std::make_shared<const ImageFileSettingsData>(std::move(types), false, false, SaveLocation::desktop), false,
        nullptr, recent ? recent : std::make_shared<RecentlyUsedNLTTags>());
}
