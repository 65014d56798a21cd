#pragma once

#include "eventtext/eventtext_export.h"

#include "eventtext/VXPlaceLookup.h"

#include <QDate>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace eventtext {
struct DateRules;
}

// What the parser and the date detector need to know of the user: the language and region
// (numeric date order, month names, country names), an optional reference date for relative
// words, and the place lookup behind the parser's place step.
class VXEVENTTEXTPARSING_EXPORT VXTextRecognitionConfig {
public:
    // A language identifier such as "en-US", "de_DE" or "fr". None for an empty or unknown one.
    static std::shared_ptr<VXTextRecognitionConfig> localConfigurationUsingLanguage(const QString& language);

    // Which services the parser and its place step use. Kept and printed; this library's own
    // recognisers serve every number.
    void updateEventParserServiceProvider(int service);
    void updateGeocoderServiceProvider(int service);
    int eventParserServiceProvider() const { return eventParserService_; }
    int geocoderServiceProvider() const { return geocoderService_; }

    // The place lookup for parsers made from now on; none gives the built-in city table.
    void setPlaceLookup(std::shared_ptr<const VXPlaceLookup> lookup);
    std::shared_ptr<const VXPlaceLookup> placeLookup() const;

    // "today", "last year", "5 years ago" are read only when a reference date is set.
    void setReferenceDate(std::optional<QDate> date);

    const QString& language() const { return language_; }
    // The region's country code ("US" for "en-US"); empty when the language names none.
    QString homeCountry() const;
    QString description() const;

    // The date rules of this configuration, as they are now.
    eventtext::DateRules dateRules() const;

    explicit VXTextRecognitionConfig(QString language);

private:
    QString language_;
    std::atomic<int> eventParserService_ { 0 };
    std::atomic<int> geocoderService_ { 0 };
    mutable std::mutex mutex_;
    std::shared_ptr<const VXPlaceLookup> placeLookup_;
    std::optional<QDate> referenceDate_;
};
