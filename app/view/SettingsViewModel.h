#pragma once

#include "AppLogic/Data/ImageType.h"
#include "view/ViewContext.h"

#include <QObject>

// The save options of the settings scene, as they were when the scene opened (read once, not
// followed), and the scene's two ways out.
class SettingsViewModel : public QObject {
    Q_OBJECT
public:
    explicit SettingsViewModel(const ViewContext& context, QObject* parent = nullptr);

    bool usesDateFormat() const { return usesDateFormat_; }
    SaveLocation saveLocation() const { return saveLocation_; }

    // Renaming by date, the save location, then back to the flip-photo scene, in this order;
    // then the usage event "Settings-SavedSettings".
    void save(bool useDateFormat, SaveLocation location);
    // Opens the product-support page and changes no setting; then "Settings-Canceled".
    void cancel();

private:
    ViewContext context_;
    bool usesDateFormat_ = false;
    SaveLocation saveLocation_ = SaveLocation::desktop;
};
