/*
 * Looks up the tracking identifier in the service keys and hands it to the analytics client; a
 * failed lookup ends in a printed line.
 */
#include "shell/AnalyticsIntegration.h"

#include "base/Analytics.h"
#include "base/Console.h"
#include "shell/ServiceKeys.h"

void GoogleAnalyticsIntegration::start()
{
    const std::optional<QString> identifier = trackingIdentifier(ServiceKeys::read());
    if (!identifier) {
        printLine(QStringLiteral(
            "Failed to read Google Analytics identifier from the info.plist file (Google->GA-TrackingID)"));
        return;
    }
    AnalyticsTracker::activate(*identifier);
}

// Each level's JSON type is checked before use, so an absent key and a number both give nothing,
// while an empty string still passes.
std::optional<QString> GoogleAnalyticsIntegration::trackingIdentifier(const std::optional<QJsonObject>& serviceKeys)
{
    if (!serviceKeys) {
        return std::nullopt;
    }
    const QJsonValue google = serviceKeys->value(QStringLiteral("Google"));
    if (!google.isObject()) {
        return std::nullopt;
    }
    const QJsonValue identifier = google.toObject().value(QStringLiteral("GA-TrackingID"));
    if (!identifier.isString()) {
        return std::nullopt;
    }
    return identifier.toString();
}
