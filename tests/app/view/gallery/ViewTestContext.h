#pragma once

#include "AppLogic/Actions/UserAction.h"
#include "AppLogic/Reducers/DataStore.h"
#include "shell/Stores.h"
#include "view/ViewContext.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

// Stores of their own for view-model and panel tests: each dispatch publishes the state the test
// set last, and `perform` and the usage reporter only record what they are given.
class ViewTestContext {
public:
    explicit ViewTestContext(DataState data = emptyState(), InterfaceState interface = initialInterfaceState())
        : nextData_(data)
        , nextInterface_(interface)
        , dataStore_([this](const DataAction&, const DataState&) { return nextData_; }, std::move(data))
        , interfaceStore_(
              [this](const InterfaceAction&, const InterfaceState&) { return nextInterface_; }, std::move(interface))
        , stateless_(InterfaceStatelessAction::initial)
    {
    }

    ViewContext context()
    {
        return ViewContext {
            dataStore_,
            interfaceStore_,
            stateless_,
            [this](const UserAction& intent) {
                intents_.push_back(intent);
                intentNames_ << caseNamesForm(intent);
            },
            [this](const QString& eventName) { usageEvents_ << eventName; },
        };
    }

    const DataState& data() const { return dataStore_.state(); }
    void publish(DataState state)
    {
        nextData_ = std::move(state);
        dataStore_.dispatch(DataActions::DeactivateFolder {});
    }
    void publish(InterfaceState state)
    {
        nextInterface_ = std::move(state);
        interfaceStore_.dispatch(InterfaceActions::ToggleSidebar {});
    }

    const std::vector<UserAction>& intents() const { return intents_; }
    const QStringList& intentNames() const { return intentNames_; }
    const QStringList& usageEvents() const { return usageEvents_; }
    void clearRecords()
    {
        intents_.clear();
        intentNames_.clear();
        usageEvents_.clear();
    }

    static DataState emptyState()
    {
        return DataState(std::make_shared<const FoldersData>(std::vector<FolderItemRef> {}),
            std::make_shared<const GalleryData>(GalleryItemSet {}),
            std::make_shared<const GlobalImagesData>(true, GalleryItemSet {}), ActiveData::empty(),
            std::make_shared<const PlacesData>(std::vector<PlaceRef> {}),
            std::make_shared<const PeopleData>(QStringList {}, QStringList {}, QStringList {}, QStringList {}),
            SettingsData::defaults());
    }

    // The state with these gallery items and this selection in the active folder.
    static DataState galleryState(const DataState& base, const GalleryItemSet& items, const GalleryItemSet& selected,
        bool taggedHidden = true, const GalleryItemSet& tagged = {})
    {
        return base.copyWith({
            .gallery = std::make_shared<const GalleryData>(items),
            .globalImages = std::make_shared<const GlobalImagesData>(taggedHidden, tagged),
            .active = std::make_shared<const ActiveData>(base.active()->folder(), selected, nullptr, nullptr, nullptr),
        });
    }

    static DataState foldersState(const DataState& base, std::vector<FolderItemRef> folders)
    {
        return base.copyWith({ .folders = std::make_shared<const FoldersData>(std::move(folders)) });
    }

private:
    DataState nextData_;
    InterfaceState nextInterface_;
    DataStore dataStore_;
    InterfaceStore interfaceStore_;
    ObservableVariable<InterfaceStatelessAction> stateless_;
    std::vector<UserAction> intents_;
    QStringList intentNames_;
    QStringList usageEvents_;
};

// A JPEG or PNG of one colour at the path.
inline bool writeColouredImage(const QString& path, const QColor& colour, int width = 320, int height = 240)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path);
}

// Whether a painted colour is of the hue of a strong colour (cells are painted partly see-through).
inline bool hasHueOf(const QColor& painted, const QColor& expected)
{
    const int difference = std::abs(painted.hsvHue() - expected.hsvHue());
    return painted.hsvSaturation() > 100 && std::min(difference, 360 - difference) < 20;
}

// Whether a painted colour is a grey, as the placeholder of a cell without thumbnail.
inline bool isGrey(const QColor& painted)
{
    return painted.hsvSaturation() < 30;
}
