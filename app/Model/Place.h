#pragma once

#include "tarnvel/VXTarnvel.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class Place;
class LocatedPlace;
using PlaceRef = std::shared_ptr<const Place>;
using LocatedPlaceRef = std::shared_ptr<const LocatedPlace>;

// Raised when a located place cannot be read from JSON; the reason is not kept.
enum class LocatedPlaceDecodingError { common };

// The outcome of reading a place from JSON: the place, or the error.
template <class Value>
struct PlaceDecoding {
    std::shared_ptr<const Value> place;
    // Set when a located place's address or coordinates could not be read.
    std::optional<LocatedPlaceDecodingError> locatedPlaceError;
    // Set when the JSON itself did not fit (not an object, "searchText" missing, ...).
    QString decoderError;

    // A text for the log.
    QString errorDescription() const;
};

// A place known only by the text the user typed or searched for. Immutable.
class Place {
public:
    // listLine: the stored-places line the place was read from, if any; it is written back
    // unchanged, so a line keeps whatever the reader did not take over.
    explicit Place(QString searchText, std::optional<QString> listLine = std::nullopt);
    virtual ~Place() = default;
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

    const QString& searchText() const { return searchText_; }
    const std::optional<QString>& listLine() const { return listLine_; }

    // Same concrete class and canonically equal search texts.
    virtual bool isEqual(const Place& other) const;
    // "<Place searchText: Paris>"
    virtual QString description() const;
    virtual QString className() const;
    virtual QJsonObject encode() const;

    static PlaceDecoding<Place> decode(const QJsonValue& json);

protected:
    // The description without its closing ">".
    virtual QString descriptionBody() const;

private:
    QString searchText_;
    std::optional<QString> listLine_;
};

// A place with an address record (always present, shared, never changed).
class LocatedPlace : public Place {
public:
    LocatedPlace(QString searchText, VXTarnvelRef location, std::optional<QString> listLine = std::nullopt);

    const VXTarnvelRef& location() const { return location_; }

    // As Place, and the very same address record.
    bool isEqual(const Place& other) const override;
    QString className() const override;
    // The address parts present, "searchText", and "lat", "lon", "timestamp" when the record
    // has a location.
    QJsonObject encode() const override;

    // Coordinates are optional: a place with address parts and without "lat" and "lon" reads
    // back without location.
    static PlaceDecoding<LocatedPlace> decode(const QJsonValue& json);

protected:
    QString descriptionBody() const override;

private:
    VXTarnvelRef location_;
};

// A located place the user keeps under a name of their own in the stored-places list.
class NamedPlace : public LocatedPlace {
public:
    NamedPlace(QString searchText, VXTarnvelRef location, QString name, std::optional<QString> listLine = std::nullopt);

    const QString& name() const { return name_; }

    bool isEqual(const Place& other) const override;
    QString className() const override;

    // Not supported: a named place is stored in the located-place form.
    static PlaceDecoding<NamedPlace> decode(const QJsonValue& json);

protected:
    QString descriptionBody() const override;

private:
    QString name_;
};

bool operator==(const Place& left, const Place& right);

// Texts that are the same Unicode text: "é" composed and decomposed are equal; case matters.
bool canonicallyEqual(const QString& left, const QString& right);

// The same kind of place with the same texts and the same address values (coordinates
// compared without their time stamps), whether or not the records are the same objects.
bool haveSameValue(const Place& left, const Place& right);

// Seconds since 2001-01-01 00:00:00 UTC, the time base of the JSON forms.
double secondsSinceReferenceDate(const QDateTime& date);
QDateTime dateFromSecondsSinceReferenceDate(double seconds);

// Stored-places lines. A line is "name=address text" or "search text"; "\", "=", ",", line
// feeds and carriage returns inside a text are written as "\\", "\=", "\,", "\n" and "\r".
PlaceRef placeFromListLine(const QString& line);
// Whether placeFromListLine gives no place for the line (its name is too short); prints nothing.
bool isSkippedPlaceListLine(const QString& line);
// The length of a text in user-perceived characters.
int graphemeCount(const QString& text);
QString placeListLine(const Place& place);
// One line per place, each ending with "\n"; empty for no places.
QString placesListText(const std::vector<PlaceRef>& places);
