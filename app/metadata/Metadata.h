#pragma once

#include "metadata/ETag.h"
#include "metadata/MetadataFields.h"
#include "tarnvel/VXTarnvel.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <concepts>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A value that a copy takes in place of the one it is copied from (an absent value, too, is a
// value); a replacement made empty keeps the old value.
template <typename T>
class Replacement {
public:
    Replacement() = default;
    template <typename U>
    requires std::constructible_from<T, U&&> Replacement(U&& value)
        : value_(std::in_place, std::forward<U>(value))
    {
    }

    const T& valueOr(const T& kept) const { return value_ ? *value_ : kept; }

private:
    std::optional<T> value_;
};

// Where a value of the edited metadata came from.
enum class DataSource {
    file,
    user,
};

class PlaceSource;
using PlaceSourceRef = std::shared_ptr<const PlaceSource>;

class PlaceSource {
public:
    PlaceSource(DataSource sublocation, DataSource city, DataSource state, DataSource country, DataSource location);

    // Each part the replacement when given, else the earlier source's part, else `file`.
    static PlaceSourceRef placeSourceReplacing(const PlaceSourceRef& earlier, std::optional<DataSource> sublocation,
        std::optional<DataSource> city, std::optional<DataSource> state, std::optional<DataSource> country,
        std::optional<DataSource> location);

    DataSource sublocation() const { return sublocation_; }
    DataSource city() const { return city_; }
    DataSource state() const { return state_; }
    DataSource country() const { return country_; }
    DataSource location() const { return location_; }

    bool operator==(const PlaceSource& other) const = default;

private:
    DataSource sublocation_;
    DataSource city_;
    DataSource state_;
    DataSource country_;
    DataSource location_;
};

class MetadataSource;
using MetadataSourceRef = std::shared_ptr<const MetadataSource>;

// The sources a copy replaces; one not given is carried over.
struct MetadataSourceChanges {
    Replacement<DataSource> date {};
    Replacement<DataSource> describe {};
    Replacement<DataSource> people {};
    Replacement<PlaceSourceRef> place {};
};

class MetadataSource {
public:
    MetadataSource(DataSource date, DataSource describe, DataSource people, PlaceSourceRef place);

    // Every value as read from the file.
    static MetadataSourceRef allFromFile();

    // A copy with the given sources and the others of this one.
    MetadataSourceRef with(const MetadataSourceChanges& changes) const;

    DataSource date() const { return date_; }
    DataSource describe() const { return describe_; }
    DataSource people() const { return people_; }
    const PlaceSourceRef& place() const { return place_; }

private:
    DataSource date_;
    DataSource describe_;
    DataSource people_;
    PlaceSourceRef place_;
};

// One tag to write: the tag tool's name and the text value (empty deletes the tag).
struct TagText {
    QString name;
    QString value;
    bool operator==(const TagText& other) const = default;
};

// The GPS time read from a file together with the location it was read with. It is written
// back only while the place still has that very location: a time stamp that a geocoder or an
// edit gave a location is not the time of a GPS fix.
struct GpsFix {
    VXLocationRef location;
    QString timeText;
};

class Metadata;
using MetadataRef = std::shared_ptr<const Metadata>;

// The values a copy of a metadata replaces; one not given is carried over. A value given as none
// (`std::nullopt`, `nullptr`) is cleared.
struct MetadataChanges {
    Replacement<std::optional<QDateTime>> date {};
    Replacement<std::optional<QString>> describe {};
    Replacement<std::optional<QStringList>> people {};
    Replacement<VXTarnvelRef> place {};
    Replacement<GpsFix> gpsFix {};
};

// One image's date, description, people and place, and their mapping to and from tags (through
// the field table of MetadataFields.h).
class Metadata {
public:
    // No values at all; every other metadata is a copy of one with changes.
    Metadata() = default;
    virtual ~Metadata() = default;

    // A copy with the given values and the others of this one.
    MetadataRef with(const MetadataChanges& changes) const;

    // From the tags the tag service read from a file, by tag name.
    static MetadataRef fromTags(const std::map<QString, ETag>& tags);
    // From the text values of the tags read from a file, by tag name.
    static MetadataRef fromTagValues(const QHash<QString, QString>& values);

    const std::optional<QDateTime>& date() const { return date_; }
    const std::optional<QString>& describe() const { return describe_; }
    const std::optional<QStringList>& people() const { return people_; }
    const VXTarnvelRef& place() const { return place_; }
    const GpsFix& gpsFix() const { return gpsFix_; }

    // The tags of the fields in the order of the field table, each with its text value.
    virtual std::vector<TagText> tagTextsForWriting() const;
    // The same as records for the tag service, each with a name and a text value only.
    QList<ETag> tagsForWriting() const;
    QString description() const;

    static VXTarnvelRef makeTarnvel(const OptionalText& sublocation, const OptionalText& city,
        const OptionalText& state, const OptionalText& country, const OptionalText& countryCode,
        const VXLocationRef& location);
    static VXLocationRef locationFromGPSTags(const OptionalText& latitude, const OptionalText& latitudeRef,
        const OptionalText& longitude, const OptionalText& longitudeRef, const OptionalText& timeStamp);
    static std::optional<QStringList> peopleFromKeywords(const OptionalText& keywords);

    // Tag dates: "yyyy:MM:dd HH:mm:ss" in the Gregorian calendar with ASCII digits, the wall-clock
    // day and time (WallClock.h). One with a zone (".SZ") keeps the day and time it names there.
    static QString tagDateText(const QDateTime& date);
    static std::optional<QDateTime> dateFromTagText(const QString& text);

private:
    // The texts written for the field, one per item; none leaves its tags out.
    std::optional<QStringList> writtenTexts(MetadataField field) const;

    std::optional<QDateTime> date_;
    std::optional<QString> describe_;
    std::optional<QStringList> people_;
    VXTarnvelRef place_;
    GpsFix gpsFix_;
};

// The text without control characters (NUL and the others), which no value carries: a tab
// becomes a space, and so does a line break unless the value keeps line breaks (as "\n").
QString withoutControlCharacters(const QString& text, bool keepLineBreaks = false);

// Tag service records with the names and text values of the tags.
QList<ETag> etagsOf(const std::vector<TagText>& tags);
