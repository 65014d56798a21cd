#pragma once

#include "shell/IntegrationSubitem.h"

#include <memory>

// Gives the database its default configuration, used by every later database access.
class RealmIntegration : public IntegrationSubitemInterface {
public:
    void start() override;
};

// The geocoder reads its own service key; nothing to start.
class GoogleGeocoderIntegration : public IntegrationSubitemInterface {
public:
    void start() override;
};

// Software updates are looked for only when the user asks; nothing is checked at launch.
class UpdaterIntegration : public IntegrationSubitemInterface {
public:
    void start() override;
    // Opens the releases page, where the user sees whether a newer version is out, when one is
    // configured; otherwise tells the user that updates come from the package manager.
    void checkForUpdates();
};

// The outside services started at launch: the database, the analytics client, the geocoder and
// the updater, started in this order.
class Integration {
public:
    Integration();

    void start();

    IntegrationSubitemInterface& realm() const { return *realm_; }
    IntegrationSubitemInterface& analytics() const { return *analytics_; }
    IntegrationSubitemInterface& geocoder() const { return *geocoder_; }
    UpdaterIntegration& updater() const { return *updater_; }

private:
    std::unique_ptr<IntegrationSubitemInterface> realm_;
    std::unique_ptr<IntegrationSubitemInterface> analytics_;
    std::unique_ptr<IntegrationSubitemInterface> geocoder_;
    std::unique_ptr<UpdaterIntegration> updater_;
};

// The registry, created on first use and kept until the process ends.
Integration& integration();
