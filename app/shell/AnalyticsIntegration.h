#pragma once

#include "shell/IntegrationSubitem.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// Gives the analytics client its tracking identifier, the service key "Google" -> "GA-TrackingID".
class GoogleAnalyticsIntegration : public IntegrationSubitemInterface {
public:
    // Activates the client with the identifier from the service keys; without one, prints why and
    // leaves the client unconfigured.
    void start() override;

    // The "GA-TrackingID" text inside the "Google" object; nothing when either is missing or of
    // another type.
    static std::optional<QString> trackingIdentifier(const std::optional<QJsonObject>& serviceKeys);
};
