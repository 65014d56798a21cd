#include "view/SettingsViewModel.h"

#include "config/WebPages.h"

SettingsViewModel::SettingsViewModel(const ViewContext& context, QObject* parent)
    : QObject(parent)
    , context_(context)
{
    const auto imageFile = context.data.value().settings()->imageFile();
    usesDateFormat_ = imageFile->shouldUseDateFormat();
    saveLocation_ = imageFile->saveLocation();
}

void SettingsViewModel::save(bool useDateFormat, SaveLocation location)
{
    context_.perform(UserActions::Settings { SettingsUserActions::UpdateRenameUsingDateFormat { useDateFormat } });
    context_.perform(UserActions::Settings { SettingsUserActions::UpdateSaveImageLocation { location } });
    context_.perform(UserActions::Settings { SettingsUserActions::FinishEditing {} });
    context_.reportUsage(QStringLiteral("Settings-SavedSettings"));
}

void SettingsViewModel::cancel()
{
    context_.sendInterface(InterfaceActions::App { AppActions::OpenUrl { WebPages::current().productSupport } });
    context_.reportUsage(QStringLiteral("Settings-Canceled"));
}
