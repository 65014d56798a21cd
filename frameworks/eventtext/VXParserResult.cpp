/*
 * Holds the outcome of one parse and renders it as text. The constructor derives the address
 * record from the parsed location once, so location() only returns it. The date is stored as a
 * full timestamp, and the granularity decides how much of it dateText prints.
 */
#include "eventtext/VXParserResult.h"

#include <QLocale>

const char* printedGranularity(VXDateGranularity granularity)
{
    switch (granularity) {
    case VXDateGranularity::Decade:
        return "decade";
    case VXDateGranularity::Year:
        return "year";
    case VXDateGranularity::Month:
        return "month";
    case VXDateGranularity::Day:
        return "day";
    }
    // Reached only by a value outside the enumeration.
    return "year";
}

namespace {

OptionalText textOrNone(const QString& text)
{
    return text.isEmpty() ? std::nullopt : OptionalText(text);
}

VXTarnvelRef addressRecordOf(const std::optional<VXParsedLocation>& parsed)
{
    if (!parsed) {
        return nullptr;
    }
    const VXResolvedPlace& place = parsed->place;
    VXLocationRef location;
    // A position needs both coordinates; with just one, the record is made without a location.
    if (place.latitude && place.longitude) {
        location = VXLocation::locationUsingLatitude(*place.latitude, *place.longitude);
    }
    // The place's name becomes the sublocation only when there is no city and the place is local.
    // Otherwise the name is left out of the record and only city, state and country describe it.
    const bool landmark = place.city.isEmpty() && place.isLocal();
    return VXTarnvel::tarnvelUsingSublocation(landmark ? textOrNone(place.name) : std::nullopt, textOrNone(place.city),
        textOrNone(place.state), textOrNone(place.country), textOrNone(place.countryCode), location);
}

}

VXParserResult::VXParserResult(std::uint64_t sequence, QString text, std::optional<VXParsedLocation> location,
    std::optional<QDateTime> date, VXDateGranularity granularity, std::optional<QStringList> persons)
    : sequence_(sequence)
    , text_(std::move(text))
    , location_(std::move(location))
    , address_(addressRecordOf(location_))
    , date_(std::move(date))
    , granularity_(granularity)
    , persons_(std::move(persons))
{
}

QString VXParserResult::dateText() const
{
    if (!date_) {
        return {};
    }
    const QDate date = date_->date();
    switch (granularity_) {
    // A decade prints as its first year: one stored as 1 January 1960 gives "1960". Callers must
    // ask dateGranularity to tell it from a single year.
    case VXDateGranularity::Decade:
    case VXDateGranularity::Year:
        return QLocale::c().toString(date, QStringLiteral("yyyy"));
    case VXDateGranularity::Month:
        return QLocale::c().toString(date, QStringLiteral("yyyy-MM"));
    case VXDateGranularity::Day:
        return QLocale::c().toString(date, QStringLiteral("yyyy-MM-dd"));
    }
    return {};
}

QString VXParserResult::description() const
{
    QString printed
        = QStringLiteral("<VXParserResult location: %1, date: %2, persons: %3>")
              .arg(location_ ? location_->address : QStringLiteral("nil"))
              .arg(date_ ? date_->date().toString(Qt::ISODate) + QStringLiteral(" (")
                          + QString::fromLatin1(printedGranularity(granularity_)) + QChar(')')
                         : QStringLiteral("nil"))
              .arg(persons_ ? QChar('[') + persons_->join(QStringLiteral(", ")) + QChar(']') : QStringLiteral("nil"));
    return printed;
}
