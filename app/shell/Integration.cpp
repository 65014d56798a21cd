/*
 * Starts the outside services in a fixed order and, on request, leads the user to the releases
 * page. The geocoder and updater starts are empty: the updater acts when checkForUpdates is
 * called. Callers reach the services through one registry, and building that registry starts none
 * of them.
 */
#include "shell/Integration.h"

#include "Model/Database.h"
#include "base/Workspace.h"
#include "config/WebPages.h"
#include "shell/AnalyticsIntegration.h"
#include "shell/UserNotice.h"

#include <QCoreApplication>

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
    const QUrl releases = WebPages::current().releases;
    if (releases.isEmpty()) {
        UserNotice::show(QCoreApplication::translate("UpdaterIntegration",
            "Pelmora does not look for updates itself. New versions come from your system's "
            "package manager: look for updates there, for example in your software centre."));
        return;
    }
    Workspace::open(releases);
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
    // The object is never deleted, so no service destructor runs at exit and references handed out
    // stay valid until then.
    static Integration* registry = new Integration();
    return *registry;
}
