#pragma once

#include "AppLogic/Actions/InterfaceAction.h"
#include "AppLogic/Actions/UserAction.h"
#include "AppLogic/Data/SettingsData.h"
#include "Model/ImageType.h"
#include "view/StateReader.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

struct ViewContext;

// The save options of the settings scene, as they were when the scene opened (read once, not
// followed), and the scene's two ways out.
class SettingsViewModel : public QObject {
    Q_OBJECT
public:
    // The image file settings, read once here; the intent sink, the sink of interface commands and
    // the usage events' sink.
    SettingsViewModel(const StateReader<std::shared_ptr<const ImageFileSettingsData>>& imageFileSettings,
        std::function<void(const UserAction&)> perform, std::function<void(const InterfaceAction&)> sendInterface,
        std::function<void(const QString& eventName)> reportUsage, QObject* parent = nullptr);
    // The view-model over the context's data state, intent entry, interface sink and usage events.
    static SettingsViewModel* make(const ViewContext& context, QObject* parent = nullptr);

    bool usesDateFormat() const { return usesDateFormat_; }
    SaveLocation saveLocation() const { return saveLocation_; }

    // Renaming by date, the save location, then back to the flip-photo scene, in this order;
    // then the usage event "Settings-SavedSettings".
    void save(bool useDateFormat, SaveLocation location);
    // Opens the product-support page and changes no setting; then "Settings-Canceled".
    void cancel();

private:
    std::function<void(const UserAction&)> perform_;
    std::function<void(const InterfaceAction&)> sendInterface_;
    std::function<void(const QString& eventName)> reportUsage_;
    bool usesDateFormat_ = false;
    SaveLocation saveLocation_ = SaveLocation::desktop;
};
