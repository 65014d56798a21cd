/*
 * Builds read-only address records and moves them to and from a comma-separated text. Text parts
 * go through one factory, which turns empty texts into absent ones and refuses a record with
 * nothing to place it by; the shorter overload and the text parser both end there. The writer puts
 * out eight fields in the order in which the parser's eight-field branch reads them, so the two
 * must change together.
 */
#include "tarnvel/VXTarnvel.h"

#include <QStringList>

#include <cctype>
#include <charconv>
#include <limits>
#include <string>
#include <utility>

namespace {

bool hasText(const OptionalText& text)
{
    return text.has_value() && !text->isEmpty();
}

OptionalText nonEmpty(const OptionalText& text)
{
    return hasText(text) ? text : std::nullopt;
}

QString coordinateText(double value)
{
    return QString::number(value, 'f', 6);
}

QString printed(const OptionalText& text)
{
    return text.value_or(QStringLiteral("(null)"));
}

// The longest leading decimal number after optional white space ("." as decimal point, an
// optional sign, no exponent); 0 when the text does not begin with one, NaN when it overflows.
double leadingDecimalValue(const QString& field)
{
    const std::string text = field.toStdString();
    std::size_t start = 0;
    // isspace needs a value in the unsigned char range; a byte of a multi-byte UTF-8 character may
    // be negative as a char.
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) {
        ++start;
    }
    std::size_t end = start;
    const auto isDigit = [&text](std::size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    bool negative = false;
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) {
        negative = text[end] == '-';
        ++end;
    }
    // The sign stays out of the parsed range because from_chars takes no leading "+"; " -.5 km"
    // leaves ".5" to parse and gives -0.5.
    const std::size_t numberStart = end;
    bool digits = false;
    while (isDigit(end)) {
        ++end;
        digits = true;
    }
    if (end < text.size() && text[end] == '.') {
        std::size_t afterPoint = end + 1;
        while (isDigit(afterPoint)) {
            ++afterPoint;
            digits = true;
        }
        if (digits) {
            end = afterPoint;
        }
    }
    if (!digits) {
        return 0.0;
    }
    double value = 0.0;
    // The range ends before an exponent, so "1e5" reads as 1. from_chars also ignores the locale.
    const auto [stop, error] = std::from_chars(text.data() + numberStart, text.data() + end, value);
    if (error == std::errc::result_out_of_range) {
        // Beyond a double's range: no usable coordinate.
        return std::numeric_limits<double>::quiet_NaN();
    }
    return negative ? -value : value;
}

} // namespace

std::shared_ptr<const VXTarnvel> VXTarnvel::tarnvelUsingLocation(const VXLocationRef& location)
{
    if (!location) {
        return nullptr;
    }
    auto tarnvel = std::make_shared<VXTarnvel>();
    tarnvel->location_ = location;
    return tarnvel;
}

std::shared_ptr<const VXTarnvel> VXTarnvel::tarnvelUsingSublocation(const OptionalText& sublocation,
    const OptionalText& city, const OptionalText& state, const OptionalText& postalCode, const OptionalText& country,
    const OptionalText& countryCode, const VXLocationRef& location)
{
    // A postal code and a country code do not make a record: "10115" with "DE" gives null, while
    // "Berlin" or a bare location is enough.
    if (!location && !hasText(sublocation) && !hasText(city) && !hasText(state) && !hasText(country)) {
        return nullptr;
    }
    auto tarnvel = std::make_shared<VXTarnvel>();
    tarnvel->location_ = location;
    tarnvel->sublocation_ = nonEmpty(sublocation);
    tarnvel->city_ = nonEmpty(city);
    tarnvel->state_ = nonEmpty(state);
    tarnvel->postalCode_ = nonEmpty(postalCode);
    tarnvel->country_ = nonEmpty(country);
    tarnvel->countryCode_ = nonEmpty(countryCode);
    return tarnvel;
}

std::shared_ptr<const VXTarnvel> VXTarnvel::tarnvelUsingSublocation(const OptionalText& sublocation,
    const OptionalText& city, const OptionalText& state, const OptionalText& country, const OptionalText& countryCode,
    const VXLocationRef& location)
{
    return tarnvelUsingSublocation(sublocation, city, state, std::nullopt, country, countryCode, location);
}

OptionalText VXTarnvel::addressUsingSublocation(const OptionalText& sublocation, const OptionalText& city,
    const OptionalText& state, const OptionalText& postalCode, const OptionalText& country)
{
    QStringList parts;
    // Absent and empty parts leave no stray separator: "Elm St", "Rome" and "Italy" give "Elm St,
    // Rome, Italy".
    for (const OptionalText* part : { &sublocation, &city, &state, &postalCode, &country }) {
        if (hasText(*part)) {
            parts.append(**part);
        }
    }
    if (parts.isEmpty()) {
        return std::nullopt;
    }
    return parts.join(QStringLiteral(", "));
}

OptionalText VXTarnvel::address() const
{
    // Coordinates stand in only when no part has text; a postal code is enough to keep them out.
    // The country code is not part of the address.
    OptionalText text = addressUsingSublocation(sublocation_, city_, state_, postalCode_, country_);
    if (!text && location_) {
        text = coordinateText(location_->latitude()) + QStringLiteral(", ") + coordinateText(location_->longitude());
    }
    return text;
}

bool VXTarnvel::isSpecificPlaceOfLocation(const VXTarnvel& other) const
{
    const std::pair<const OptionalText*, const OptionalText*> partsFromMostSpecific[] = {
        { &other.sublocation_, &sublocation_ },
        { &other.city_, &city_ },
        { &other.state_, &state_ },
        { &other.country_, &country_ },
    };
    // The first part that the other record has decides alone, and coarser ones are not compared:
    // against city "Rome", country "Italy", a record with city "Rome" matches whatever its
    // country. If the other has none of these four parts, the answer is true.
    for (const auto& [otherPart, ownPart] : partsFromMostSpecific) {
        if (hasText(*otherPart)) {
            return ownPart->has_value() && **ownPart == **otherPart;
        }
    }
    return true;
}

QString VXTarnvel::description() const
{
    const OptionalText locationText = location_ ? OptionalText(location_->description()) : std::nullopt;
    // Passing both texts to one arg() call keeps a "%2" inside the address from being replaced.
    return QStringLiteral("address: %1 \r location: %2").arg(printed(address()), printed(locationText));
}

VXTarnvelRef VXTarnvelStringConversion::tarnvelUsingString(const OptionalText& text)
{
    if (!text) {
        return nullptr;
    }
    // split keeps empty fields, so the positions hold when parts are missing.
    const QStringList fields = text->split(QLatin1Char(','));
    if (fields.size() < 2) {
        return nullptr;
    }
    // Two empty fields read as 0, 0, which the location factory refuses, as it does the NaN of an
    // overflow. The record then rests on its texts, or is null without them.
    const VXLocationRef location
        = VXLocation::locationUsingLatitude(leadingDecimalValue(fields[0]), leadingDecimalValue(fields[1]));
    OptionalText sublocation;
    OptionalText city;
    OptionalText state;
    OptionalText postalCode;
    OptionalText country;
    OptionalText countryCode;
    // Five fields are latitude, longitude, city, state and country. A count other than five or
    // eight leaves the texts unset, so "41.9,12.5,Rome" keeps only its location.
    if (fields.size() == 5) {
        city = fields[2];
        state = fields[3];
        country = fields[4];
    } else if (fields.size() == 8) {
        sublocation = fields[2];
        city = fields[3];
        state = fields[4];
        postalCode = fields[5];
        country = fields[6];
        countryCode = fields[7];
    }
    return VXTarnvel::tarnvelUsingSublocation(sublocation, city, state, postalCode, country, countryCode, location);
}

QString VXTarnvelStringConversion::srtingRepresentationUsingTarnvel(const VXTarnvel& tarnvel)
{
    const VXLocationRef& location = tarnvel.location();
    // Zero is written as an empty field, which the parser reads back as 0: latitude 0 with
    // longitude 12.5 starts ",12.500000,".
    const auto coordinateField = [](double value) { return value != 0.0 ? coordinateText(value) : QString(); };
    const QStringList fields = {
        location ? coordinateField(location->latitude()) : QString(),
        location ? coordinateField(location->longitude()) : QString(),
        tarnvel.sublocation().value_or(QString()),
        tarnvel.city().value_or(QString()),
        tarnvel.state().value_or(QString()),
        tarnvel.postalCode().value_or(QString()),
        tarnvel.country().value_or(QString()),
        tarnvel.countryCode().value_or(QString()),
    };
    return fields.join(QLatin1Char(','));
}
