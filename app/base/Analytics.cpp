/*
 * Keeps the state of both event clients for the whole process: one optional tracking identifier,
 * and one replaceable sink for each client. An analytics event reaches its sink only while an
 * identifier is set, whereas a usage event needs none.
 */
#include "base/Analytics.h"

#include "base/Console.h"

namespace {

std::optional<QString>& activeIdentifier()
{
    // Handed out by reference, so that activating, sending and deactivating all work on this one
    // object.
    static std::optional<QString> identifier;
    return identifier;
}

AnalyticsTracker::Sink& analyticsSink()
{
    static AnalyticsTracker::Sink sink = [](const AnalyticsEvent& event, const QString& trackingIdentifier) {
        printLine(QStringLiteral("Analytics event for ") + quotedText(trackingIdentifier)
            + QStringLiteral(": category ") + quotedText(event.category) + QStringLiteral(", action ")
            + quotedText(event.action) + QStringLiteral(", label ") + quotedText(event.label)
            + QStringLiteral(", value ") + QString::number(event.value));
    };
    return sink;
}

UsageReporter::Sink& usageSink()
{
    static UsageReporter::Sink sink
        = [](const QString& eventName) { printLine(QStringLiteral("Usage event: ") + quotedText(eventName)); };
    return sink;
}

}

void AnalyticsTracker::activate(const QString& trackingIdentifier)
{
    activeIdentifier() = trackingIdentifier;
}

std::optional<QString> AnalyticsTracker::trackingIdentifier()
{
    return activeIdentifier();
}

void AnalyticsTracker::send(const AnalyticsEvent& event)
{
    // Calling an empty std::function throws, so an empty sink is tested for and simply drops the
    // event.
    if (activeIdentifier() && analyticsSink()) {
        analyticsSink()(event, *activeIdentifier());
    }
}

AnalyticsTracker::Sink AnalyticsTracker::replaceSink(Sink sink)
{
    // The earlier sink is moved out to the caller, who can put it back later.
    return std::exchange(analyticsSink(), std::move(sink));
}

void AnalyticsTracker::deactivate()
{
    activeIdentifier().reset();
}

void UsageReporter::trackEvent(const QString& eventName)
{
    if (usageSink()) {
        usageSink()(eventName);
    }
}

UsageReporter::Sink UsageReporter::replaceSink(Sink sink)
{
    return std::exchange(usageSink(), std::move(sink));
}
