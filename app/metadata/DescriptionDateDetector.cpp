/*
 * Builds a function that extracts a date from free text. It sets up one text detector with an
 * empty list of people; if the configuration, the people or the detector is absent, it prints both
 * inputs and returns a default-constructed DateDetector.
 */
#include "metadata/ReadableMetadata.h"

#include "eventtext/VXLogicDateDetector.h"

#include <cstdio>

DateDetector makeDescriptionDateDetector(const std::shared_ptr<const VXTextRecognitionConfig>& config)
{
    const std::shared_ptr<const VXPeopleEntitled> entitled
        = VXPeopleEntitled::entitledUsingPeople(QStringList(), VXRelationshipDictionary());
    const std::shared_ptr<VXLogicDateDetector> detector
        = config && entitled ? VXLogicDateDetector::detectorUsingConfiguration(config, entitled) : nullptr;
    if (!detector) {
        std::printf("Failed to initialize date detector.\nConfig: %s.\nPeopleEntitled:  %s\n",
            config ? qPrintable(config->description()) : "(null)",
            entitled ? qPrintable(entitled->description()) : "(null)");
        return {};
    }
    // The lambda shares ownership of the detector, so copies of it work on one and the same
    // object.
    return [detector](const QString& text) {
        // The callback ignores what it is given; the result is fetched from the detector
        // afterwards.
        detector->detectDataUsingString(text, [](std::optional<QDateTime>) {});
        return detector->detectedDate();
    };
}
