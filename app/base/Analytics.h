#pragma once

#include <QString>

#include <functional>
#include <optional>

// One action event: category, action, label and value.
struct AnalyticsEvent {
    QString category;
    QString action;
    QString label;
    double value = 0;

    bool operator==(const AnalyticsEvent&) const = default;
};

// The analytics client. Events go to a local sink, the log by default; nothing leaves the machine.
// Until a tracking identifier is activated the client is unconfigured and drops every event.
// Main thread only.
class AnalyticsTracker {
public:
    using Sink = std::function<void(const AnalyticsEvent& event, const QString& trackingIdentifier)>;

    AnalyticsTracker() = delete;

    static void activate(const QString& trackingIdentifier);
    static std::optional<QString> trackingIdentifier();
    static void send(const AnalyticsEvent& event);

    // Puts `sink` where events go and returns the one it replaces.
    static Sink replaceSink(Sink sink);
    // Forgets the tracking identifier: the client is unconfigured again.
    static void deactivate();
};

// The usage reporting client: named usage events go to a local sink, the log by default.
// Main thread only.
class UsageReporter {
public:
    using Sink = std::function<void(const QString& eventName)>;

    UsageReporter() = delete;

    static void trackEvent(const QString& eventName);

    // Puts `sink` where events go and returns the one it replaces.
    static Sink replaceSink(Sink sink);
};
