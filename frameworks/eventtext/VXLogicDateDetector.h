#pragma once

#include "eventtext/eventtext_export.h"

#include "eventtext/DateRecognizer.h"
#include "eventtext/VXDateGranularity.h"
#include "eventtext/VXPeopleEntitled.h"
#include "eventtext/VXTextRecognitionConfig.h"

#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>

// Reads a date from a short typed text ("Sept. 1956", "Christmas '72", "12/3/1988").
class VXEVENTTEXTPARSING_EXPORT VXLogicDateDetector {
public:
    using Completion = std::function<void(std::optional<QDateTime>)>;

    // None without a configuration or an entitlement.
    static std::shared_ptr<VXLogicDateDetector> detectorUsingConfiguration(
        const std::shared_ptr<const VXTextRecognitionConfig>& config,
        const std::shared_ptr<const VXPeopleEntitled>& entitled);

    // Reads the text on the calling thread: detectedDate holds its date (or none) when the
    // call returns, then the completion is called with it.
    void detectDataUsingString(const QString& text, const Completion& completion);

    const std::optional<QDateTime>& detectedDate() const { return detectedDate_; }
    VXDateGranularity detectedGranularity() const { return granularity_; }

    explicit VXLogicDateDetector(eventtext::DateRules rules);

private:
    eventtext::DateRecognizer dates_;
    std::optional<QDateTime> detectedDate_;
    VXDateGranularity granularity_ = VXDateGranularity::Year;
};
