/*
 * Implements places of three kinds, from a bare search text to a named address, with their
 * comparison and two stored forms: JSON objects and the lines of a text list. A list line is split
 * first at unescaped "=" and then at unescaped ",", and escapes are undone last, so text
 * containing those characters survives the trip. Writing prefers the line a place was read from
 * and builds a new one otherwise. Equality comes in two strengths: isEqual wants the same address
 * record object, haveSameValue compares the values in it.
 */
#include "Model/Place.h"

#include "base/Console.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <cmath>
#include <typeinfo>

namespace {

constexpr qint64 referenceDateMilliseconds = 978307200000; // 2001-01-01 00:00:00 UTC

// Puts a backslash before the characters that structure a list line, so "a=b,c" becomes "a\=b\,c".
// Line breaks turn into letters, which keeps a place on one line.
QString escaped(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar character : text) {
        switch (character.unicode()) {
        case '\\':
            result += QLatin1String("\\\\");
            break;
        case '=':
            result += QLatin1String("\\=");
            break;
        case ',':
            result += QLatin1String("\\,");
            break;
        case '\n':
            result += QLatin1String("\\n");
            break;
        case '\r':
            result += QLatin1String("\\r");
            break;
        default:
            result += character;
        }
    }
    return result;
}

// The character an escape stands for: the letter after the backslash, or none.
std::optional<QChar> escapedCharacter(QChar letter)
{
    switch (letter.unicode()) {
    case 'n':
        return QChar(u'\n');
    case 'r':
        return QChar(u'\r');
    case '\\':
    case '=':
    case ',':
        return letter;
    default:
        return std::nullopt;
    }
}

// Undoes escaped(); a backslash before any other character stays as it is.
QString unescaped(const QString& text)
{
    QString result;
    result.reserve(text.size());
    // Goes left to right in one pass, so an escaped backslash followed by n gives a backslash and
    // the letter n, not a line feed.
    for (int index = 0; index < text.size(); ++index) {
        const QChar character = text.at(index);
        if (character == QLatin1Char('\\') && index + 1 < text.size()) {
            if (const std::optional<QChar> replacement = escapedCharacter(text.at(index + 1))) {
                result += *replacement;
                ++index;
                continue;
            }
        }
        result += character;
    }
    return result;
}

// Splits at every separator that is not escaped; the pieces keep their escapes.
QStringList splitUnescaped(const QString& text, QChar separator)
{
    QStringList pieces;
    int start = 0;
    for (int index = 0; index < text.size(); ++index) {
        if (text.at(index) == QLatin1Char('\\')) {
            // Steps over the escaped character, so a separator after a backslash does not split,
            // and an escaped backslash does not hide the separator that follows it.
            ++index;
        } else if (text.at(index) == separator) {
            pieces << text.mid(start, index - start);
            start = index + 1;
        }
    }
    // The rest after the last separator is a piece too, even when empty, so the result holds at
    // least one piece and callers may take first() and last() without a check.
    pieces << text.mid(start);
    return pieces;
}

// The longest leading decimal number (no exponent) after optional white space, 0 when there is none.
double leadingNumber(const QString& field)
{
    // For example, " 12.5 N" gives 12.5 and ".5" gives 0.5, while "1e3" gives 1 because the match
    // stops before the exponent.
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+))"));
    const QRegularExpressionMatch match = number.match(field);
    if (!match.hasMatch()) {
        return 0;
    }
    bool ok = false;
    const double value = match.captured(1).toDouble(&ok);
    // The pattern has already established that this is a number, so a failed conversion means
    // overflow; an infinity of the same sign keeps it distinct from 0, which stands for no number.
    return ok ? value : std::copysign(HUGE_VAL, match.captured(1).startsWith(QLatin1Char('-')) ? -1.0 : 1.0);
}

// An empty field in a list line stands for an absent address part.
OptionalText nonEmpty(const QString& text)
{
    return text.isEmpty() ? OptionalText() : OptionalText(text);
}

// The address record of a line's location text: the comma-separated form of the address
// records, read with escapes. Coordinates given but out of range make it no address at all.
VXTarnvelRef recordFromLocationText(const QString& text)
{
    // Split before unescaping, so an escaped comma inside a part does not make a new field.
    QStringList fields = splitUnescaped(text, QLatin1Char(','));
    if (fields.size() < 2) {
        return nullptr;
    }
    for (QString& field : fields) {
        field = unescaped(field);
    }
    const double latitude = leadingNumber(fields.at(0));
    const double longitude = leadingNumber(fields.at(1));
    const VXLocationRef location = VXLocation::locationUsingLatitude(latitude, longitude);
    // Zero for both is what fields without numbers give, so a missing location is accepted then
    // and the address parts are still read; with other values it rejects the text.
    if (!location && (latitude != 0 || longitude != 0)) {
        return nullptr;
    }
    // Five fields are latitude, longitude, city, state and country: "48.8,2.3,Paris,,France" has
    // an empty fourth field, so the state is absent.
    if (fields.size() == 5) {
        return VXTarnvel::tarnvelUsingSublocation(std::nullopt, nonEmpty(fields.at(2)), nonEmpty(fields.at(3)),
            std::nullopt, nonEmpty(fields.at(4)), std::nullopt, location);
    }
    // Eight fields add the sublocation, postal code and country code.
    if (fields.size() == 8) {
        return VXTarnvel::tarnvelUsingSublocation(nonEmpty(fields.at(2)), nonEmpty(fields.at(3)),
            nonEmpty(fields.at(4)), nonEmpty(fields.at(5)), nonEmpty(fields.at(6)), nonEmpty(fields.at(7)), location);
    }
    // Other counts keep just the coordinates.
    return VXTarnvel::tarnvelUsingLocation(location);
}

OptionalText escapedPart(const OptionalText& part)
{
    return part ? OptionalText(escaped(*part)) : std::nullopt;
}

// The record's comma-separated text form with every text part escaped.
QString locationText(const VXTarnvel& record)
{
    // The parts are escaped in a new record because the text form joins them with plain commas; a
    // comma in a city name would otherwise read back as a field boundary.
    const VXTarnvelRef escapedRecord = VXTarnvel::tarnvelUsingSublocation(escapedPart(record.sublocation()),
        escapedPart(record.city()), escapedPart(record.state()), escapedPart(record.postalCode()),
        escapedPart(record.country()), escapedPart(record.countryCode()), record.location());
    return VXTarnvelStringConversion::srtingRepresentationUsingTarnvel(escapedRecord ? *escapedRecord : record);
}

// An absent part and an empty one count as equal, as reading a list line turns an empty field into
// an absent part.
bool sameOptionalText(const OptionalText& left, const OptionalText& right)
{
    return left.value_or(QString()) == right.value_or(QString());
}

bool sameRecordValue(const VXTarnvel& left, const VXTarnvel& right)
{
    const VXLocationRef& a = left.location();
    const VXLocationRef& b = right.location();
    // Both locations are absent, or both are present with exactly equal coordinates; there is no
    // tolerance.
    const bool sameLocation
        = (!a && !b) || (a && b && a->latitude() == b->latitude() && a->longitude() == b->longitude());
    return sameLocation && sameOptionalText(left.sublocation(), right.sublocation())
        && sameOptionalText(left.city(), right.city()) && sameOptionalText(left.state(), right.state())
        && sameOptionalText(left.postalCode(), right.postalCode()) && sameOptionalText(left.country(), right.country())
        && sameOptionalText(left.countryCode(), right.countryCode());
}

// An optional text member: absent (or null) is fine, another type is an error.
bool readOptionalText(const QJsonObject& object, const char* key, OptionalText& text)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) {
        return true;
    }
    if (!value.isString()) {
        return false;
    }
    text = value.toString();
    return true;
}

// Reads the located-place part of the JSON form: the address record, or none on failure.
VXTarnvelRef readRecord(const QJsonObject& object)
{
    const QJsonValue latitude = object.value(QLatin1String("lat"));
    const QJsonValue longitude = object.value(QLatin1String("lon"));
    const QJsonValue timestamp = object.value(QLatin1String("timestamp"));
    VXLocationRef location;
    // Either key present calls for both as numbers: "lat" alone, or a null "lat", fails the
    // record. With neither key the timestamp is not looked at.
    if (!latitude.isUndefined() || !longitude.isUndefined()) {
        if (!latitude.isDouble() || !longitude.isDouble()) {
            return nullptr;
        }
        std::optional<QDateTime> date;
        if (!timestamp.isUndefined() && !timestamp.isNull()) {
            if (!timestamp.isDouble()) {
                return nullptr;
            }
            date = dateFromSecondsSinceReferenceDate(timestamp.toDouble());
        }
        location = VXLocation::locationUsingLatitude(latitude.toDouble(), longitude.toDouble(), date);
    }
    OptionalText sublocation;
    OptionalText city;
    OptionalText state;
    OptionalText country;
    OptionalText countryCode;
    if (!readOptionalText(object, "sublocation", sublocation) || !readOptionalText(object, "city", city)
        || !readOptionalText(object, "state", state) || !readOptionalText(object, "country", country)
        || !readOptionalText(object, "countryCode", countryCode)) {
        return nullptr;
    }
    // No postal code is passed, matching encode(), which writes none.
    return VXTarnvel::tarnvelUsingSublocation(sublocation, city, state, country, countryCode, location);
}

std::optional<QString> readSearchText(const QJsonObject& object)
{
    const QJsonValue value = object.value(QLatin1String("searchText"));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

const QString notAnObject = QStringLiteral("a place is not a JSON object");
const QString noSearchText = QStringLiteral("a place's \"searchText\" is missing or not a text");

}

template <class Value>
QString PlaceDecoding<Value>::errorDescription() const
{
    // The address error wins; the decode() functions set at most one of the two errors, and after
    // a success the text is empty.
    if (locatedPlaceError) {
        return QStringLiteral("LocatedPlaceDecodingError.common");
    }
    return decoderError;
}

// errorDescription() is defined in this source file, so other files can link to it just for the
// types instantiated here; a new place type needs its own line.
template struct PlaceDecoding<Place>;
template struct PlaceDecoding<LocatedPlace>;
template struct PlaceDecoding<NamedPlace>;

double secondsSinceReferenceDate(const QDateTime& date)
{
    return static_cast<double>(date.toMSecsSinceEpoch() - referenceDateMilliseconds) / 1000.0;
}

QDateTime dateFromSecondsSinceReferenceDate(double seconds)
{
    // Rounds to whole milliseconds, so 1.0004 seconds give the same moment as 1 second.
    return QDateTime::fromMSecsSinceEpoch(referenceDateMilliseconds + std::llround(seconds * 1000.0), Qt::UTC);
}

bool canonicallyEqual(const QString& left, const QString& right)
{
    return left == right
        || left.normalized(QString::NormalizationForm_C) == right.normalized(QString::NormalizationForm_C);
}

Place::Place(QString searchText, std::optional<QString> listLine)
    : searchText_(std::move(searchText))
    , listLine_(std::move(listLine))
{
}

bool Place::isEqual(const Place& other) const
{
    // typeid compares the concrete classes, which is what lets the overrides cast other to their
    // own type after this returned true. The list line takes no part.
    return typeid(*this) == typeid(other) && canonicallyEqual(searchText_, other.searchText_);
}

QString Place::description() const
{
    return descriptionBody() + QLatin1Char('>');
}

// className() resolves to the concrete class, and subclasses append to this text, so description()
// closes the bracket once after the last part.
QString Place::descriptionBody() const
{
    return QStringLiteral("<%1 searchText: %2").arg(className(), searchText_);
}

QString Place::className() const
{
    return QStringLiteral("Place");
}

QJsonObject Place::encode() const
{
    return QJsonObject { { QStringLiteral("searchText"), searchText_ } };
}

PlaceDecoding<Place> Place::decode(const QJsonValue& json)
{
    if (!json.isObject()) {
        return { nullptr, std::nullopt, notAnObject };
    }
    const std::optional<QString> searchText = readSearchText(json.toObject());
    if (!searchText) {
        return { nullptr, std::nullopt, noSearchText };
    }
    return { std::make_shared<const Place>(*searchText), std::nullopt, {} };
}

LocatedPlace::LocatedPlace(QString searchText, VXTarnvelRef location, std::optional<QString> listLine)
    : Place(std::move(searchText), std::move(listLine))
    , location_(std::move(location))
{
}

bool LocatedPlace::isEqual(const Place& other) const
{
    // Compares pointers: two records with equal contents but made separately are unequal here;
    // haveSameValue() treats those as equal.
    return Place::isEqual(other) && location_ == static_cast<const LocatedPlace&>(other).location_;
}

QString LocatedPlace::className() const
{
    return QStringLiteral("LocatedPlace");
}

QString LocatedPlace::descriptionBody() const
{
    return Place::descriptionBody() + QStringLiteral(", location: ") + location_->description();
}

QJsonObject LocatedPlace::encode() const
{
    QJsonObject object;
    // Absent parts leave no key, which readOptionalText() takes as absent on the way back.
    const auto put = [&](const char* key, const OptionalText& text) {
        if (text) {
            object.insert(QLatin1String(key), *text);
        }
    };
    put("sublocation", location_->sublocation());
    put("city", location_->city());
    put("state", location_->state());
    put("country", location_->country());
    put("countryCode", location_->countryCode());
    object.insert(QStringLiteral("searchText"), searchText());
    if (const VXLocationRef& location = location_->location()) {
        object.insert(QStringLiteral("lat"), location->latitude());
        object.insert(QStringLiteral("lon"), location->longitude());
        object.insert(QStringLiteral("timestamp"), secondsSinceReferenceDate(location->timestamp()));
    }
    return object;
}

PlaceDecoding<LocatedPlace> LocatedPlace::decode(const QJsonValue& json)
{
    if (!json.isObject()) {
        return { nullptr, std::nullopt, notAnObject };
    }
    const QJsonObject object = json.toObject();
    // The record is read first, so an object with both a bad address and no search text reports
    // the address error.
    VXTarnvelRef record = readRecord(object);
    if (!record) {
        return { nullptr, LocatedPlaceDecodingError::common, {} };
    }
    const std::optional<QString> searchText = readSearchText(object);
    if (!searchText) {
        return { nullptr, std::nullopt, noSearchText };
    }
    return { std::make_shared<const LocatedPlace>(*searchText, std::move(record)), std::nullopt, {} };
}

NamedPlace::NamedPlace(QString searchText, VXTarnvelRef location, QString name, std::optional<QString> listLine)
    : LocatedPlace(std::move(searchText), std::move(location), std::move(listLine))
    , name_(std::move(name))
{
}

bool NamedPlace::isEqual(const Place& other) const
{
    return LocatedPlace::isEqual(other) && canonicallyEqual(name_, static_cast<const NamedPlace&>(other).name_);
}

QString NamedPlace::className() const
{
    return QStringLiteral("NamedPlace");
}

QString NamedPlace::descriptionBody() const
{
    return LocatedPlace::descriptionBody() + QStringLiteral(", name: ") + name_;
}

PlaceDecoding<NamedPlace> NamedPlace::decode(const QJsonValue&)
{
    return { nullptr, std::nullopt, QStringLiteral("a named place cannot be read from JSON") };
}

bool operator==(const Place& left, const Place& right)
{
    return left.isEqual(right);
}

bool haveSameValue(const Place& left, const Place& right)
{
    // With the classes equal, the casts below from right to the class found for left are valid.
    if (typeid(left) != typeid(right) || !canonicallyEqual(left.searchText(), right.searchText())) {
        return false;
    }
    const auto* leftLocated = dynamic_cast<const LocatedPlace*>(&left);
    if (leftLocated == nullptr) {
        return true;
    }
    const auto& rightLocated = static_cast<const LocatedPlace&>(right);
    if (!sameRecordValue(*leftLocated->location(), *rightLocated.location())) {
        return false;
    }
    const auto* leftNamed = dynamic_cast<const NamedPlace*>(&left);
    return leftNamed == nullptr || canonicallyEqual(leftNamed->name(), static_cast<const NamedPlace&>(right).name());
}

bool isSkippedPlaceListLine(const QString& line)
{
    // Has to apply the same test as placeFromListLine(): the unescaped text before the first "="
    // is skipped at three characters or fewer. "Rome" passes, "Ulm" is skipped.
    return graphemeCount(unescaped(splitUnescaped(line, QLatin1Char('=')).first())) <= 3;
}

PlaceRef placeFromListLine(const QString& line)
{
    const QStringList pieces = splitUnescaped(line, QLatin1Char('='));
    const QString name = unescaped(pieces.first());
    if (graphemeCount(name) <= 3) {
        printLine(QStringLiteral("skiping place \"%1\" - not enought characters in place description").arg(name));
        return nullptr;
    }
    // Without "=" the first and last piece are the same, so the whole line is tried as an address;
    // "Paris" has one field and becomes a plain place. With several "=" the middle pieces are
    // ignored, yet the stored line keeps them.
    if (VXTarnvelRef record = recordFromLocationText(pieces.last())) {
        return std::make_shared<const NamedPlace>(name, std::move(record), name, line);
    }
    return std::make_shared<const Place>(name, line);
}

QString placeListLine(const Place& place)
{
    if (place.listLine()) {
        return *place.listLine();
    }
    // Tested before LocatedPlace, because a named place is one too and would otherwise be written
    // under its search text.
    if (const auto* named = dynamic_cast<const NamedPlace*>(&place)) {
        return escaped(named->name()) + QLatin1Char('=') + locationText(*named->location());
    }
    if (const auto* located = dynamic_cast<const LocatedPlace*>(&place)) {
        return escaped(located->searchText()) + QLatin1Char('=') + locationText(*located->location());
    }
    return escaped(place.searchText());
}

QString placesListText(const std::vector<PlaceRef>& places)
{
    QString text;
    for (const PlaceRef& place : places) {
        text += placeListLine(*place) + QLatin1Char('\n');
    }
    return text;
}

int graphemeCount(const QString& text)
{
    // Counts grapheme boundaries, so "e" followed by a combining accent is one character; an empty
    // text gives 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}
