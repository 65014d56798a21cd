#include "shell/Integration.h"

#include "Model/Database.h"
#include "shell/AnalyticsIntegration.h"
#include "shell/config/WebPages.h"
#include "base/Workspace.h"

void RealmIntegration::start()
{
    Database::configureDefaultDatabase();
}

void GoogleGeocoderIntegration::start()
{
}

void UpdaterIntegration::start()
{
}

void UpdaterIntegration::checkForUpdates()
{
    Workspace::open(WebPages::current().releases);
}

Integration::Integration()
    : realm_(std::make_unique<RealmIntegration>())
    , analytics_(std::make_unique<GoogleAnalyticsIntegration>())
    , geocoder_(std::make_unique<GoogleGeocoderIntegration>())
    , updater_(std::make_unique<UpdaterIntegration>())
{
}

void Integration::start()
{
    realm_->start();
    analytics_->start();
    geocoder_->start();
    updater_->start();
}

Integration& integration()
{
    static Integration* registry = new Integration();
    return *registry;
}
