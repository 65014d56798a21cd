#pragma once

#include "eventtext/eventtext_export.h"

#include "eventtext/VXDateGranularity.h"
#include "eventtext/VXPlaceLookup.h"
#include "tarnvel/VXTarnvel.h"

#include <QDateTime>
#include <QStringList>

#include <cstdint>
#include <optional>

// The place of a parse: a resolved place with its address text, ready to become an address
// record (sublocation is the landmark's name when the place is no city).
struct VXEVENTTEXTPARSING_EXPORT VXParsedLocation {
    VXResolvedPlace place;
    QString address; // "Elizabeth, New Jersey, United States"
};

// What a parse found in a text. Partial dates: see VXDateGranularity.
class VXEVENTTEXTPARSING_EXPORT VXParserResult {
public:
    VXParserResult(std::uint64_t sequence, QString text, std::optional<VXParsedLocation> location,
        std::optional<QDateTime> date, VXDateGranularity granularity, std::optional<QStringList> persons);

    // The number parseText gave when this parse was started.
    std::uint64_t sequence() const { return sequence_; }
    const QString& text() const { return text_; }
    const std::optional<VXParsedLocation>& parsedLocation() const { return location_; }
    // The place as an address record: a landmark's name is its sublocation.
    const VXTarnvelRef& location() const { return address_; }
    // Local time, 12:00 on the first day of what the text gave.
    const std::optional<QDateTime>& date() const { return date_; }
    // Meaningful only with a date.
    VXDateGranularity dateGranularity() const { return granularity_; }
    // The date as precise as the text gave it: "1965" (a year or a decade), "1965-07" or
    // "1965-07-04"; empty without a date.
    QString dateText() const;
    // None when no person was found.
    const std::optional<QStringList>& persons() const { return persons_; }

    QString description() const;

private:
    std::uint64_t sequence_;
    QString text_;
    std::optional<VXParsedLocation> location_;
    VXTarnvelRef address_;
    std::optional<QDateTime> date_;
    VXDateGranularity granularity_;
    std::optional<QStringList> persons_;
};
