#pragma once

#include "Model/Place.h"
#include "metadata/Metadata.h"
#include "metadata/StyledDateFormatter.h"

#include "eventtext/VXTextRecognitionConfig.h"

#include <functional>
#include <memory>
#include <optional>

class ReadableMetadata;
using ReadableMetadataRef = std::shared_ptr<const ReadableMetadata>;

// Finds a date in a typed text; none when there is none.
using DateDetector = std::function<std::optional<QDateTime>(const QString& text)>;

// The description parser's date detector for the configuration; none (and a printed line) when it
// cannot be made.
DateDetector makeDescriptionDateDetector(const std::shared_ptr<const VXTextRecognitionConfig>& config);

// The metadata of a flip-photo pair while it is edited, with where each value came from. Every
// edit returns a new value in which the edited part is marked `user`.
class ReadableMetadata {
public:
    ReadableMetadata(MetadataRef metadata, MetadataSourceRef source);
    virtual ~ReadableMetadata() = default;

    // Read from a file: every source `file`.
    static ReadableMetadataRef fromFile(MetadataRef metadata);

    const MetadataRef& metadata() const { return metadata_; }
    const MetadataSourceRef& source() const { return source_; }

    virtual std::optional<QString> latitudeText() const;
    virtual std::optional<QString> longitudeText() const;
    virtual ReadableMetadataRef withPeople(const std::optional<QStringList>& people) const;
    virtual ReadableMetadataRef withDescription(const std::optional<QString>& text) const;
    virtual ReadableMetadataRef withDateText(const QString& text) const;
    virtual ReadableMetadataRef withSublocation(const OptionalText& text) const;
    virtual ReadableMetadataRef withCity(const OptionalText& text) const;
    virtual ReadableMetadataRef withState(const OptionalText& text) const;
    virtual ReadableMetadataRef withCountry(const OptionalText& text) const;
    virtual ReadableMetadataRef withDate(const std::optional<QDateTime>& date) const;
    virtual ReadableMetadataRef withLongitude(double longitude) const;
    virtual ReadableMetadataRef withLatitude(double latitude) const;
    virtual ReadableMetadataRef withLocation(const VXLocationRef& location) const;
    virtual ReadableMetadataRef withPlace(const LocatedPlaceRef& place, const PlaceSourceRef& placeSource) const;
    virtual ReadableMetadataRef withTarnvel(const VXTarnvelRef& tarnvel, const PlaceSourceRef& placeSource) const;

    QString description() const;

    // Shared formatters of the user's medium and short date styles, made on first use.
    static const StyledDateFormatter& mediumDateFormatter();
    static const StyledDateFormatter& shortDateFormatter();
    // The detector typed dates fall back on; made on first use for the system's language.
    static const DateDetector& dateDetector();
    // Puts another detector in its place (start-up wiring and tests).
    static void useDateDetector(DateDetector detector);

private:
    enum class AddressPart { sublocation, city, state, country };
    ReadableMetadataRef withAddressPart(AddressPart part, const OptionalText& text) const;
    // A copy with the given values and sources; the others are carried over.
    ReadableMetadataRef withChanges(const MetadataChanges& values, const MetadataSourceChanges& sources) const;

    MetadataRef metadata_;
    MetadataSourceRef source_;
};
