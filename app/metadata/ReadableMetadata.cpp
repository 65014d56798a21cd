/*
 * Edits photo metadata by building a new value each time and leaving the old one as it was. Edits
 * end in withChanges, which copies the values and the record of their sources together, so the two
 * stay in step; address and coordinate edits first rebuild the whole place and go through
 * withTarnvel. A null result means the input was refused, which differs from a result in which
 * something was cleared. The date formatters are shared and fixed, while the date detector is
 * shared, made late and replaceable under a mutex.
 */
#include "metadata/ReadableMetadata.h"

#include "metadata/DecimalDegreesConversion.h"

#include <QLocale>

#include <cmath>
#include <mutex>

namespace {

OptionalText nonEmpty(const OptionalText& text)
{
    return text && !text->isEmpty() ? text : std::nullopt;
}

std::mutex& detectorMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Read or change this with detectorMutex held. An unset optional means that no detector was chosen
// yet; a set one holding an empty function means there is none to use, and it is not built again.
std::optional<DateDetector>& installedDetector()
{
    static std::optional<DateDetector> detector;
    return detector;
}

}

ReadableMetadata::ReadableMetadata(MetadataRef metadata, MetadataSourceRef source)
    : metadata_(std::move(metadata))
    , source_(std::move(source))
{
}

ReadableMetadataRef ReadableMetadata::fromFile(MetadataRef metadata)
{
    return std::make_shared<const ReadableMetadata>(std::move(metadata), MetadataSource::allFromFile());
}

const StyledDateFormatter& ReadableMetadata::mediumDateFormatter()
{
    static const StyledDateFormatter formatter(StyledDateFormatter::Style::mediumStyle);
    return formatter;
}

const StyledDateFormatter& ReadableMetadata::shortDateFormatter()
{
    static const StyledDateFormatter formatter(StyledDateFormatter::Style::shortStyle);
    return formatter;
}

const DateDetector& ReadableMetadata::dateDetector()
{
    // The check and the creation share one lock, so two threads asking first at the same time
    // cannot both build a detector.
    const std::lock_guard lock(detectorMutex());
    std::optional<DateDetector>& detector = installedDetector();
    if (!detector) {
        detector = makeDescriptionDateDetector(
            VXTextRecognitionConfig::localConfigurationUsingLanguage(QLocale::system().uiLanguages().value(0)));
    }
    return *detector;
}

void ReadableMetadata::useDateDetector(DateDetector detector)
{
    const std::lock_guard lock(detectorMutex());
    installedDetector() = std::move(detector);
}

std::optional<QString> ReadableMetadata::latitudeText() const
{
    const VXTarnvelRef& place = metadata_->place();
    if (!place || !place->location()) {
        return std::nullopt;
    }
    return DecimalDegreesConversion::stringForLatitude(place->location()->latitude());
}

std::optional<QString> ReadableMetadata::longitudeText() const
{
    const VXTarnvelRef& place = metadata_->place();
    if (!place || !place->location()) {
        return std::nullopt;
    }
    return DecimalDegreesConversion::stringForLongitude(place->location()->longitude());
}

ReadableMetadataRef ReadableMetadata::withChanges(
    const MetadataChanges& values, const MetadataSourceChanges& sources) const
{
    return std::make_shared<const ReadableMetadata>(metadata_->with(values), source_->with(sources));
}

ReadableMetadataRef ReadableMetadata::withPeople(const std::optional<QStringList>& people) const
{
    // None is refused, but an empty list is a valid edit that leaves no names. Blank entries are
    // dropped: "Ann", "", "Bo" become "Ann", "Bo".
    if (!people) {
        return nullptr;
    }
    QStringList names;
    for (const QString& name : *people) {
        if (!name.isEmpty()) {
            names << name;
        }
    }
    return withChanges({ .people = names }, { .people = DataSource::user });
}

ReadableMetadataRef ReadableMetadata::withDescription(const std::optional<QString>& text) const
{
    return withChanges({ .describe = nonEmpty(text) }, { .describe = DataSource::user });
}

ReadableMetadataRef ReadableMetadata::withDate(const std::optional<QDateTime>& date) const
{
    return withChanges({ .date = date }, { .date = DataSource::user });
}

// Tries the short style, then the medium one, then the detector, and takes the first date found.
// An empty text clears the date, while an unreadable one gives null, so the caller can tell the
// two apart.
ReadableMetadataRef ReadableMetadata::withDateText(const QString& text) const
{
    if (text.isEmpty()) {
        return withDate(std::nullopt);
    }
    std::optional<QDateTime> date = shortDateFormatter().parse(text);
    if (!date) {
        date = mediumDateFormatter().parse(text);
    }
    if (!date) {
        // The detector may be an empty function, and calling that would throw.
        if (const DateDetector& detector = dateDetector()) {
            date = detector(text);
        }
    }
    return date ? withDate(date) : nullptr;
}

// Rebuilds the place with one part replaced and the others read from the current place. Setting
// the city to "Bonn" keeps sublocation, state, country, country code and coordinates, and marks
// the city alone as user.
ReadableMetadataRef ReadableMetadata::withAddressPart(AddressPart part, const OptionalText& text) const
{
    const OptionalText value = nonEmpty(text);
    const VXTarnvelRef& place = metadata_->place();
    // Takes a pointer to a getter, so the missing place is handled once: without a place each part
    // reads as none.
    const auto current = [&place](const OptionalText& (VXTarnvel::*field)() const) {
        return place ? (place.get()->*field)() : OptionalText();
    };
    // The postal code may belong to the old address only: it is not carried.
    const VXTarnvelRef record
        = Metadata::makeTarnvel(part == AddressPart::sublocation ? value : current(&VXTarnvel::sublocation),
            part == AddressPart::city ? value : current(&VXTarnvel::city),
            part == AddressPart::state ? value : current(&VXTarnvel::state),
            part == AddressPart::country ? value : current(&VXTarnvel::country), current(&VXTarnvel::countryCode),
            place ? place->location() : nullptr);
    const auto mark = [part](AddressPart which) {
        return part == which ? std::optional<DataSource>(DataSource::user) : std::nullopt;
    };
    return withTarnvel(record,
        PlaceSource::placeSourceReplacing(source_->place(), mark(AddressPart::sublocation), mark(AddressPart::city),
            mark(AddressPart::state), mark(AddressPart::country), std::nullopt));
}

ReadableMetadataRef ReadableMetadata::withSublocation(const OptionalText& text) const
{
    return withAddressPart(AddressPart::sublocation, text);
}

ReadableMetadataRef ReadableMetadata::withCity(const OptionalText& text) const
{
    return withAddressPart(AddressPart::city, text);
}

ReadableMetadataRef ReadableMetadata::withState(const OptionalText& text) const
{
    return withAddressPart(AddressPart::state, text);
}

ReadableMetadataRef ReadableMetadata::withCountry(const OptionalText& text) const
{
    return withAddressPart(AddressPart::country, text);
}

// Replaces the coordinates and keeps the address parts; without a place, the new record holds the
// coordinates alone. A null location is accepted and removes the coordinates.
ReadableMetadataRef ReadableMetadata::withLocation(const VXLocationRef& location) const
{
    const VXTarnvelRef& place = metadata_->place();
    const VXTarnvelRef record = place
        ? Metadata::makeTarnvel(
            place->sublocation(), place->city(), place->state(), place->country(), place->countryCode(), location)
        : Metadata::makeTarnvel(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, location);
    return withTarnvel(record,
        PlaceSource::placeSourceReplacing(
            source_->place(), std::nullopt, std::nullopt, std::nullopt, std::nullopt, DataSource::user));
}

ReadableMetadataRef ReadableMetadata::withLatitude(double latitude) const
{
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused as well.
    if (!(latitude >= -90 && latitude <= 90)) {
        return nullptr;
    }
    const VXTarnvelRef& place = metadata_->place();
    const VXLocationRef current = place ? place->location() : nullptr;
    // Latitude 0 with longitude 0 stands for no location: setting 0 on a location at 51, 0 removes
    // it.
    if (latitude == 0 && current && current->longitude() == 0) {
        return withLocation(nullptr);
    }
    // The missing half starts at 0, so 48.5 without a location gives 48.5, 0. An existing location
    // passes on its timestamp.
    return withLocation(VXLocation::locationUsingLatitude(latitude, current ? current->longitude() : 0,
        current ? std::optional<QDateTime>(current->timestamp()) : std::nullopt));
}

ReadableMetadataRef ReadableMetadata::withLongitude(double longitude) const
{
    if (!(longitude >= -180 && longitude <= 180)) {
        return nullptr;
    }
    const VXTarnvelRef& place = metadata_->place();
    const VXLocationRef current = place ? place->location() : nullptr;
    // The mirror of withLatitude: longitude 0 on a location at 0, 12 removes it.
    if (longitude == 0 && current && current->latitude() == 0) {
        return withLocation(nullptr);
    }
    return withLocation(VXLocation::locationUsingLatitude(current ? current->latitude() : 0, longitude,
        current ? std::optional<QDateTime>(current->timestamp()) : std::nullopt));
}

ReadableMetadataRef ReadableMetadata::withPlace(const LocatedPlaceRef& place, const PlaceSourceRef& placeSource) const
{
    if (!place) {
        return withTarnvel(nullptr, placeSource);
    }
    VXTarnvelRef record = place->location();
    // A named place gives its name as the sublocation; the other parts, postal code included, come
    // from its own record, which must not be null here.
    if (const auto* named = dynamic_cast<const NamedPlace*>(place.get())) {
        record = VXTarnvel::tarnvelUsingSublocation(named->name(), record->city(), record->state(),
            record->postalCode(), record->country(), record->countryCode(), record->location());
    }
    return withTarnvel(record, placeSource);
}

ReadableMetadataRef ReadableMetadata::withTarnvel(const VXTarnvelRef& tarnvel, const PlaceSourceRef& placeSource) const
{
    // Without given sources the place counts as entered by the user, so the four address parts and
    // the coordinates are all marked.
    const PlaceSourceRef sources = placeSource ? placeSource
                                               : std::make_shared<const PlaceSource>(DataSource::user, DataSource::user,
                                                   DataSource::user, DataSource::user, DataSource::user);
    return withChanges({ .place = tarnvel }, { .place = sources });
}

QString ReadableMetadata::description() const
{
    return QStringLiteral("<ReadableMetadata ") + metadata_->description() + QLatin1Char('>');
}
