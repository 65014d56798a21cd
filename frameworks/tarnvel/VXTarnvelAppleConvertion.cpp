/*
 * Converts a geocoder's placemark into an address record and a location into a bare coordinate.
 * The pointer overload stops at null and hands on to the reference one, which rebuilds the
 * location, chooses a sublocation, expands the state and passes the parts to the VXTarnvel
 * factory. One state lookup serves both the stored state and the check of the placemark's name
 * against it, so both use the same spelling.
 */
#include "tarnvel/VXTarnvelAppleConvertion.h"

#include <array>
#include <utility>

namespace {

// The length is written out, so a new row needs it raised. The texts are read as Latin-1.
constexpr std::array<std::pair<const char*, const char*>, 59> kStatesByShortcut { {
    { "AL", "Alabama" },
    { "AK", "Alaska" },
    { "AS", "American Samoa" },
    { "AZ", "Arizona" },
    { "AR", "Arkansas" },
    { "CA", "California" },
    { "CO", "Colorado" },
    { "CT", "Connecticut" },
    { "DE", "Delaware" },
    { "DC", "District Of Columbia" },
    { "FM", "Federated States Of Micronesia" },
    { "FL", "Florida" },
    { "GA", "Georgia" },
    { "GU", "Guam" },
    { "HI", "Hawaii" },
    { "ID", "Idaho" },
    { "IL", "Illinois" },
    { "IN", "Indiana" },
    { "IA", "Iowa" },
    { "KS", "Kansas" },
    { "KY", "Kentucky" },
    { "LA", "Louisiana" },
    { "ME", "Maine" },
    { "MH", "Marshall Islands" },
    { "MD", "Maryland" },
    { "MA", "Massachusetts" },
    { "MI", "Michigan" },
    { "MN", "Minnesota" },
    { "MS", "Mississippi" },
    { "MO", "Missouri" },
    { "MT", "Montana" },
    { "NE", "Nebraska" },
    { "NV", "Nevada" },
    { "NH", "New Hampshire" },
    { "NJ", "New Jersey" },
    { "NM", "New Mexico" },
    { "NY", "New York" },
    { "NC", "North Carolina" },
    { "ND", "North Dakota" },
    { "MP", "Northern Mariana Islands" },
    { "OH", "Ohio" },
    { "OK", "Oklahoma" },
    { "OR", "Oregon" },
    { "PW", "Palau" },
    { "PA", "Pennsylvania" },
    { "PR", "Puerto Rico" },
    { "RI", "Rhode Island" },
    { "SC", "South Carolina" },
    { "SD", "South Dakota" },
    { "TN", "Tennessee" },
    { "TX", "Texas" },
    { "UT", "Utah" },
    { "VT", "Vermont" },
    { "VI", "Virgin Islands" },
    { "VA", "Virginia" },
    { "WA", "Washington" },
    { "WV", "West Virginia" },
    { "WI", "Wisconsin" },
    { "WY", "Wyoming" },
} };

const QHash<QString, QString>& statesTable()
{
    // Built on the first call, which the language makes thread-safe, and only read afterwards.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> states;
        for (const auto& [code, name] : kStatesByShortcut) {
            states.insert(QString::fromLatin1(code), QString::fromLatin1(name));
        }
        return states;
    }();
    return table;
}

OptionalText optionalText(const QString& text)
{
    return text.isEmpty() ? std::nullopt : OptionalText(text);
}

} // namespace

VXTarnvelRef VXTarnvelAppleConvertion::tarnvelUsingPlacemark(const std::shared_ptr<const VXPlacemark>& placemark)
{
    return placemark ? tarnvelUsingPlacemark(*placemark) : nullptr;
}

VXTarnvelRef VXTarnvelAppleConvertion::tarnvelUsingPlacemark(const VXPlacemark& placemark)
{
    if (!placemark.location) {
        return nullptr;
    }
    // Going through the factory again refuses a position of 0, 0 or out of range; the placemark's
    // texts can still make a record.
    const VXLocationRef location = VXLocation::locationUsingLatitude(
        placemark.location->latitude(), placemark.location->longitude(), placemark.location->timestamp());
    return VXTarnvel::tarnvelUsingSublocation(sublocationUsingPlacemark(placemark), optionalText(placemark.locality),
        stateUsingStateString(optionalText(placemark.administrativeArea)), optionalText(placemark.postalCode),
        optionalText(placemark.country), optionalText(placemark.isoCountryCode), location);
}

OptionalText VXTarnvelAppleConvertion::sublocationUsingPlacemark(const VXPlacemark& placemark)
{
    QString candidate = placemark.name;
    if (!placemark.country.isEmpty() && candidate == placemark.country) {
        candidate.clear();
    }
    // Contains, not equals: the name "Boston Common" in locality "Boston" is dropped. The empty
    // check matters because every string contains the empty one, so a missing locality would clear
    // the name.
    if (!placemark.locality.isEmpty() && candidate.contains(placemark.locality, Qt::CaseSensitive)) {
        candidate.clear();
    }
    // The name is compared with the expanded state: with area "MA", the name "Massachusetts" is
    // dropped but "MA" is kept.
    const QString stateName = stateUsingStateString(optionalText(placemark.administrativeArea)).value_or(QString());
    if (!stateName.isEmpty() && candidate == stateName) {
        candidate.clear();
    }
    // value(0) yields an empty text when there are no areas of interest.
    const QString fallbacks[] = {
        placemark.subLocality,
        placemark.thoroughfare,
        placemark.inlandWater,
        placemark.ocean,
        placemark.areasOfInterest.value(0),
    };
    // A name that survived ends the loop at once; otherwise the first non-empty fallback wins,
    // without being compared with country or locality. If all are empty, the result is absent.
    for (const QString& fallback : fallbacks) {
        if (!candidate.isEmpty()) {
            break;
        }
        candidate = fallback;
    }
    return optionalText(candidate);
}

OptionalText VXTarnvelAppleConvertion::stateUsingStateString(const OptionalText& state)
{
    if (!state) {
        return std::nullopt;
    }
    // An unknown key gives an empty text, so "Bavaria" comes back unchanged. The match is
    // case-sensitive, so "ma" does too.
    const QString name = statesTable().value(*state);
    return name.isEmpty() ? state : OptionalText(name);
}

QHash<QString, QString> VXTarnvelAppleConvertion::statesByShortcut()
{
    return statesTable();
}

std::optional<VXCoordinate> VXTarnvelAppleConvertion::clLocationUsing(const VXLocationRef& location)
{
    if (!location) {
        return std::nullopt;
    }
    return VXCoordinate { location->latitude(), location->longitude() };
}
