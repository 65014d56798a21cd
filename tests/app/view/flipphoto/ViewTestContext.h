#pragma once

#include "AppLogic/Data/InterfaceState.h"
#include "view/ViewContext.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Stores of a chosen state for view tests, with the intents and usage events recorded instead of
// performed. `publish` makes the data store publish a new state as a dispatch would.
class ViewTestContext {
public:
    explicit ViewTestContext(DataState initial)
        : dataStore([this](const DataAction&,
                        const DataState& state) { return next_ ? *std::exchange(next_, std::nullopt) : state; },
            std::move(initial))
        , interfaceStore(
              [](const InterfaceAction&, const InterfaceState& state) { return state; }, initialInterfaceState())
        , statelessActions(InterfaceStatelessAction::initial)
    {
    }

    ViewContext context()
    {
        return ViewContext {
            dataStore,
            interfaceStore,
            statelessActions,
            [this](const UserAction& intent) {
                intents.push_back(intent);
                if (onPerform) {
                    onPerform(intent);
                }
            },
            [this](const QString& name) { usage << name; },
            drafts,
        };
    }

    void publish(DataState next)
    {
        next_ = std::move(next);
        dataStore.dispatch(DataActions::ClearFlipPhotos {});
    }

    // The intents' printed forms, in order.
    QStringList performed() const
    {
        QStringList forms;
        for (const UserAction& intent : intents) {
            forms << printedForm(intent);
        }
        return forms;
    }

    DataStore dataStore;
    InterfaceStore interfaceStore;
    ObservableVariable<InterfaceStatelessAction> statelessActions;
    std::vector<UserAction> intents;
    QStringList usage;
    // The list editors' drafts, shared by every context made here, as the program's are.
    std::shared_ptr<ListDrafts> drafts = std::make_shared<ListDrafts>();
    // Runs after an intent was recorded; a test makes the store answer as the program would.
    std::function<void(const UserAction&)> onPerform;

private:
    std::optional<DataState> next_;
};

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
