/*
 * Reads one date from a text synchronously and keeps it with its granularity until the next call.
 * The entitlement is required by the factory but not used for reading dates.
 */
#include "eventtext/VXLogicDateDetector.h"

std::shared_ptr<VXLogicDateDetector> VXLogicDateDetector::detectorUsingConfiguration(
    const std::shared_ptr<const VXTextRecognitionConfig>& config,
    const std::shared_ptr<const VXPeopleEntitled>& entitled)
{
    if (!config || !entitled) {
        return nullptr;
    }
    return std::make_shared<VXLogicDateDetector>(config->dateRules());
}

VXLogicDateDetector::VXLogicDateDetector(eventtext::DateRules rules)
    : dates_(std::move(rules))
{
}

void VXLogicDateDetector::detectDataUsingString(const QString& text, const Completion& completion)
{
    // Cleared first so that a text without a date doesn't leave the previous one standing.
    detectedDate_.reset();
    granularity_ = VXDateGranularity::Year;
    if (const auto found = dates_.find(text)) {
        detectedDate_ = QDateTime(found->date, QTime(12, 0), Qt::LocalTime);
        granularity_ = found->granularity;
    }
    if (completion) {
        completion(detectedDate_);
    }
}
