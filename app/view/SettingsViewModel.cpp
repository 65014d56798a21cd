/*
 * Takes a snapshot of two image file options when built and sends the user's choice out as
 * intents. The snapshot is not updated by save(), so the getters keep returning the opening
 * values; a new view-model is needed to see the saved ones.
 */
#include "view/SettingsViewModel.h"

#include "config/WebPages.h"
#include "view/ViewContext.h"

SettingsViewModel::SettingsViewModel(const StateReader<std::shared_ptr<const ImageFileSettingsData>>& imageFileSettings,
    std::function<void(const UserAction&)> perform, std::function<void(const InterfaceAction&)> sendInterface,
    std::function<void(const QString& eventName)> reportUsage, QObject* parent)
    : QObject(parent)
    , perform_(std::move(perform))
    , sendInterface_(std::move(sendInterface))
    , reportUsage_(std::move(reportUsage))
{
    // Read once into a local, so both options come from the same published settings.
    const auto imageFile = imageFileSettings.value();
    usesDateFormat_ = imageFile->shouldUseDateFormat();
    saveLocation_ = imageFile->saveLocation();
}

SettingsViewModel* SettingsViewModel::make(const ViewContext& context, QObject* parent)
{
    return new SettingsViewModel(
        context.data.select([](const DataState& state) { return state.settings()->imageFile(); }), context.perform,
        context.sendInterface, context.reportUsage, parent);
}

void SettingsViewModel::save(bool useDateFormat, SaveLocation location)
{
    // Both options are sent even when they equal the opening values; nothing is compared here.
    perform_(UserActions::Settings { SettingsUserActions::UpdateRenameUsingDateFormat { useDateFormat } });
    perform_(UserActions::Settings { SettingsUserActions::UpdateSaveImageLocation { location } });
    // Must stay last of the three intents, since it ends the editing that the two updates belong
    // to.
    perform_(UserActions::Settings { SettingsUserActions::FinishEditing {} });
    reportUsage_(QStringLiteral("Settings-SavedSettings"));
}

void SettingsViewModel::cancel()
{
    sendInterface_(InterfaceActions::App { AppActions::OpenUrl { WebPages::current().productSupport } });
    reportUsage_(QStringLiteral("Settings-Canceled"));
}
