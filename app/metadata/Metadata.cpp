/*
 * Turns the text values of an image's tags into a shared, read-only record of date, description,
 * people and place, and turns such a record back into tag texts. Reading runs from fromTags
 * through fromTagValues, which fetches texts with readFieldValue and parses them; writing runs
 * from tagsForWriting through tagTextsForWriting, which walks the field table and asks
 * writtenTexts for the texts. Changes are made by copying: with returns a new record and leaves
 * the old one as it was. In writing, an absent result leaves a tag alone, while an empty text
 * deletes it.
 */
#include "metadata/Metadata.h"

#include "base/Bundle.h"
#include "metadata/WallClock.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <charconv>
#include <cmath>
#include <string>

namespace {

const QString kTagDateFormat = QStringLiteral("yyyy:MM:dd HH:mm:ss");
const QString kPeopleSeparator = QStringLiteral(", ");

// The whole text must be a number: from_chars skips no leading space and takes no plus sign, and
// the end test refuses leftovers, so "12.5" gives 12.5 while "12.5 N" gives none. The parse does
// not depend on the locale.
std::optional<double> wholeDouble(const QString& text)
{
    const std::string bytes = text.toStdString();
    double value = 0;
    const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
    if (error != std::errc() || end != bytes.data() + bytes.size() || bytes.empty()) {
        return std::nullopt;
    }
    return value;
}

// The shortest decimal text that reads back as the same value, never in exponent form; a whole
// number keeps one zero after the point.
QString coordinateText(double value)
{
    // Fixed notation of a tiny or huge double can run to more than 300 characters, so the buffer
    // has room for any finite value. 12 comes out as "12" and becomes "12.0" below.
    char buffer[400];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, error == std::errc() ? static_cast<int>(end - buffer) : 0);
    if (!text.contains(QLatin1Char('.'))) {
        text += QLatin1String(".0");
    }
    return text;
}

QString printed(const OptionalText& text)
{
    return text.value_or(QStringLiteral("nil"));
}

}

PlaceSource::PlaceSource(
    DataSource sublocation, DataSource city, DataSource state, DataSource country, DataSource location)
    : sublocation_(sublocation)
    , city_(city)
    , state_(state)
    , country_(country)
    , location_(location)
{
}

PlaceSourceRef PlaceSource::placeSourceReplacing(const PlaceSourceRef& earlier, std::optional<DataSource> sublocation,
    std::optional<DataSource> city, std::optional<DataSource> state, std::optional<DataSource> country,
    std::optional<DataSource> location)
{
    // Taking the getter as a member pointer lets one rule serve all five parts. The earlier source
    // is dereferenced only after the null test, so a caller with no earlier source may pass null.
    const auto part
        = [&earlier](std::optional<DataSource> replacement, DataSource (PlaceSource::*earlierPart)() const) {
              if (replacement) {
                  return *replacement;
              }
              return earlier ? ((*earlier).*earlierPart)() : DataSource::file;
          };
    return std::make_shared<const PlaceSource>(part(sublocation, &PlaceSource::sublocation),
        part(city, &PlaceSource::city), part(state, &PlaceSource::state), part(country, &PlaceSource::country),
        part(location, &PlaceSource::location));
}

MetadataSource::MetadataSource(DataSource date, DataSource describe, DataSource people, PlaceSourceRef place)
    : date_(date)
    , describe_(describe)
    , people_(people)
    , place_(std::move(place))
{
}

MetadataSourceRef MetadataSource::allFromFile()
{
    return std::make_shared<const MetadataSource>(DataSource::file, DataSource::file, DataSource::file,
        std::make_shared<const PlaceSource>(
            DataSource::file, DataSource::file, DataSource::file, DataSource::file, DataSource::file));
}

MetadataSourceRef MetadataSource::with(const MetadataSourceChanges& changes) const
{
    return std::make_shared<const MetadataSource>(changes.date.valueOr(date_), changes.describe.valueOr(describe_),
        changes.people.valueOr(people_), changes.place.valueOr(place_));
}

MetadataRef Metadata::with(const MetadataChanges& changes) const
{
    // The copy is a plain Metadata even when this object is of a derived class, so an override of
    // tagTextsForWriting does not carry over. Replacing just the place leaves the old GPS fix in
    // the copy; if the location is then another one, writtenTexts drops the time.
    auto copy = std::make_shared<Metadata>(*this);
    copy->date_ = changes.date.valueOr(date_);
    copy->describe_ = changes.describe.valueOr(describe_);
    copy->people_ = changes.people.valueOr(people_);
    copy->place_ = changes.place.valueOr(place_);
    copy->gpsFix_ = changes.gpsFix.valueOr(gpsFix_);
    return copy;
}

MetadataRef Metadata::fromTags(const std::map<QString, ETag>& tags)
{
    QHash<QString, QString> values;
    for (const auto& [name, tag] : tags) {
        // A tag without a text is left out rather than stored empty, so that readFieldValue can go
        // on to the field's next name.
        if (const std::optional<QString> value = tag.stringValue()) {
            values.insert(name, *value);
        }
    }
    return fromTagValues(values);
}

MetadataRef Metadata::fromTagValues(const QHash<QString, QString>& values)
{
    const auto value = [&values](MetadataField field) { return readFieldValue(values, field); };
    // A date that does not parse is no date, also when a later name holds one.
    const OptionalText dateText = value(MetadataField::date);
    const std::optional<QDateTime> date = dateText ? dateFromTagText(*dateText) : std::nullopt;

    const OptionalText timeStamp = value(MetadataField::gpsTime);
    const VXLocationRef location
        = locationFromGPSTags(value(MetadataField::latitude), value(MetadataField::latitudeRef),
            value(MetadataField::longitude), value(MetadataField::longitudeRef), timeStamp);
    GpsFix fix;
    // The fix keeps the raw text, so a time stamp that does not parse as a time, such as "12:30",
    // is still kept for writing. It must hold the same location that makeTarnvel receives, since
    // writtenTexts compares the two.
    if (location && timeStamp) {
        fix = GpsFix { location, *timeStamp };
    }
    const VXTarnvelRef place = makeTarnvel(value(MetadataField::sublocation), value(MetadataField::city),
        value(MetadataField::state), value(MetadataField::country), value(MetadataField::countryCode), location);
    return Metadata().with({
        .date = date,
        .describe = value(MetadataField::describe),
        .people = peopleFromKeywords(value(MetadataField::people)),
        .place = place,
        .gpsFix = fix,
    });
}

// None leaves the field's tags alone, a single empty text deletes them. A missing date or
// description gives the empty text, while missing people or a missing place part give none, so
// those tags stay as they are.
std::optional<QStringList> Metadata::writtenTexts(MetadataField field) const
{
    const auto placePart = [this](const OptionalText& (VXTarnvel::*part)() const) -> std::optional<QStringList> {
        if (!place_ || !(place_.get()->*part)()) {
            return std::nullopt;
        }
        return QStringList { *(place_.get()->*part)() };
    };
    const VXLocationRef location = place_ ? place_->location() : nullptr;
    const auto ofLocation = [&location](const auto& text) -> std::optional<QStringList> {
        if (!location) {
            return std::nullopt;
        }
        return QStringList { text(*location) };
    };
    switch (field) {
    case MetadataField::date:
        return QStringList { date_ ? tagDateText(*date_) : QString() };
    case MetadataField::describe:
        return QStringList { describe_.value_or(QString()) };
    case MetadataField::people:
        // Each assignment of a list tag is one item, whatever the name holds; an empty list is one
        // empty value, which deletes the tag.
        if (!people_) {
            return std::nullopt;
        }
        return people_->isEmpty() ? QStringList { QString() } : *people_;
    case MetadataField::sublocation:
        return placePart(&VXTarnvel::sublocation);
    case MetadataField::city:
        return placePart(&VXTarnvel::city);
    case MetadataField::state:
        return placePart(&VXTarnvel::state);
    case MetadataField::country:
        return placePart(&VXTarnvel::country);
    case MetadataField::countryCode:
        return std::nullopt;
    case MetadataField::latitude:
        // Tags hold the size and the hemisphere apart: -33.5 is written as "33.5" with "S", and
        // locationFromGPSTags puts the sign back. Zero counts as north, and as east for a
        // longitude.
        return ofLocation([](const VXLocation& at) { return coordinateText(std::abs(at.latitude())); });
    case MetadataField::latitudeRef:
        return ofLocation(
            [](const VXLocation& at) { return at.latitude() >= 0 ? QStringLiteral("N") : QStringLiteral("S"); });
    case MetadataField::longitude:
        return ofLocation([](const VXLocation& at) { return coordinateText(std::abs(at.longitude())); });
    case MetadataField::longitudeRef:
        return ofLocation(
            [](const VXLocation& at) { return at.longitude() >= 0 ? QStringLiteral("E") : QStringLiteral("W"); });
    case MetadataField::gpsTime:
        // Without the null test, a metadata with neither place nor fix would compare null with
        // null and write an empty time, which deletes the tag.
        if (!location || gpsFix_.location != location) {
            return std::nullopt;
        }
        return QStringList { gpsFix_.timeText };
    case MetadataField::program:
        return QStringList { Bundle::name() };
    case MetadataField::programVersion:
        return QStringList { Bundle::shortVersion() };
    }
    return std::nullopt;
}

std::vector<TagText> Metadata::tagTextsForWriting() const
{
    std::vector<TagText> tags;
    for (const FieldTags& row : metadataFields()) {
        const std::optional<QStringList> texts = writtenTexts(row.field);
        if (!texts) {
            continue;
        }
        // Names are the outer loop, so the items of a list stay together under each name: two
        // people and two written names give four records, both people for the first name and then
        // both for the second.
        for (const FieldTag& tag : row.names()) {
            if (!tag.isWritten()) {
                continue;
            }
            for (const QString& text : *texts) {
                // The last guard: whatever reached the metadata, no value is written with a control character.
                tags.push_back({ tag.text(), withoutControlCharacters(text, row.text == FieldText::lines) });
            }
        }
    }
    return tags;
}

QList<ETag> Metadata::tagsForWriting() const
{
    // Goes through the virtual tagTextsForWriting, so a derived class that changes the texts
    // changes these records too.
    return etagsOf(tagTextsForWriting());
}

QString Metadata::description() const
{
    const QString dateText = date_ ? date_->toString(Qt::ISODate) : QStringLiteral("nil");
    QString peopleText = QStringLiteral("nil");
    if (people_) {
        QStringList quoted;
        for (const QString& name : *people_) {
            quoted << QLatin1Char('"') + name + QLatin1Char('"');
        }
        peopleText = QLatin1Char('[') + quoted.join(kPeopleSeparator) + QLatin1Char(']');
    }
    return QStringLiteral("<Metadata: date: ") + dateText + QStringLiteral("\ndescription: ") + printed(describe_)
        + QStringLiteral("\npeople: ") + peopleText + QStringLiteral("\nplace: ")
        + (place_ ? place_->description() : QStringLiteral("nil")) + QLatin1Char('>');
}

VXTarnvelRef Metadata::makeTarnvel(const OptionalText& sublocation, const OptionalText& city, const OptionalText& state,
    const OptionalText& country, const OptionalText& countryCode, const VXLocationRef& location)
{
    return VXTarnvel::tarnvelUsingSublocation(sublocation, city, state, country, countryCode, location);
}

VXLocationRef Metadata::locationFromGPSTags(const OptionalText& latitude, const OptionalText& latitudeRef,
    const OptionalText& longitude, const OptionalText& longitudeRef, const OptionalText& timeStamp)
{
    // All four texts are needed; a number without its hemisphere has no sign and gives no
    // location.
    if (!latitude || !latitudeRef || !longitude || !longitudeRef) {
        return nullptr;
    }
    const QString north = latitudeRef->toUpper();
    const QString east = longitudeRef->toUpper();
    if ((north != QLatin1String("N") && north != QLatin1String("S"))
        || (east != QLatin1String("E") && east != QLatin1String("W"))) {
        return nullptr;
    }
    const std::optional<double> latitudeValue = wholeDouble(*latitude);
    const std::optional<double> longitudeValue = wholeDouble(*longitude);
    if (!latitudeValue || !longitudeValue) {
        return nullptr;
    }
    // The sign comes from the reference alone: both "33.5" and "-33.5" with "S" give -33.5.
    // Without abs the second would turn positive.
    const double signedLatitude = std::abs(*latitudeValue) * (north == QLatin1String("N") ? 1 : -1);
    const double signedLongitude = std::abs(*longitudeValue) * (east == QLatin1String("E") ? 1 : -1);
    std::optional<QDateTime> time;
    if (timeStamp) {
        // GPS times are UTC; only the time of day is kept.
        const QTime parsed = QTime::fromString(*timeStamp, QStringLiteral("HH:mm:ss"));
        // A bad time stamp costs only the time; the location is still returned.
        if (parsed.isValid()) {
            time = QDateTime(QDate(1970, 1, 1), parsed, Qt::UTC);
        }
    }
    return VXLocation::locationUsingLatitude(signedLatitude, signedLongitude, time);
}

// None and an empty list differ: a missing text gives none, while "" or " , " gives an empty list,
// which writtenTexts turns into a deletion. "a, ,b" gives a and b; repeated names stay.
std::optional<QStringList> Metadata::peopleFromKeywords(const OptionalText& keywords)
{
    if (!keywords) {
        return std::nullopt;
    }
    QStringList people;
    for (const QString& piece : keywords->split(QLatin1Char(','))) {
        const QString name = piece.trimmed();
        if (!name.isEmpty()) {
            people << name;
        }
    }
    return people;
}

QString withoutControlCharacters(const QString& text, bool keepLineBreaks)
{
    QString kept;
    kept.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (c.category() != QChar::Other_Control) {
            kept.append(c);
        } else if (c == QLatin1Char('\r') && at + 1 < text.size() && text.at(at + 1) == QLatin1Char('\n')) {
            // The "\n" that follows is handled on the next turn, so "\r\n" counts as one break:
            // "a\r\nb" becomes "a b", with one space, when breaks are not kept. A lone "\r" is a
            // break of its own.
            continue;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            kept.append(keepLineBreaks ? QLatin1Char('\n') : QLatin1Char(' '));
        } else if (c == QLatin1Char('\t')) {
            kept.append(QLatin1Char(' '));
        }
    }
    return kept;
}

QList<ETag> etagsOf(const std::vector<TagText>& tags)
{
    QList<ETag> records;
    for (const TagText& tag : tags) {
        // An empty value is passed as a present, empty text and not as none, because empty is what
        // deletes a tag.
        records.append(ETag::tagUsingName(tag.name, std::optional<QString>(tag.value)));
    }
    return records;
}

QString Metadata::tagDateText(const QDateTime& date)
{
    return QLocale::c().toString(wallClockOf(date), kTagDateFormat);
}

std::optional<QDateTime> Metadata::dateFromTagText(const QString& text)
{
    // Without a space the index is -1, and left and mid both return the whole text; the space > 0
    // test below turns that away.
    const int space = text.indexOf(QLatin1Char(' '));
    const QDate plainDay = QLocale::c().toDate(text.left(space), QStringLiteral("yyyy:MM:dd"));
    const QTime plainTime = QLocale::c().toTime(text.mid(space + 1), QStringLiteral("HH:mm:ss"));
    if (space > 0 && plainDay.isValid() && plainTime.isValid()) {
        return wallClockDate(plainDay, plainTime);
    }
    static const QRegularExpression withZone(
        QStringLiteral("^(\\d{4}):(\\d{2}):(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2})\\.(\\d+)(Z|([+-])(\\d{2}):?(\\d{2}))$"));
    const QRegularExpressionMatch match = withZone.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QDate day(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // The digits after the point may be of any length: "25" gives 250. "9996" rounds to 1000, and
    // the cap at 999 below stops it from carrying over, which at 23:59:59 would wrap the time to
    // midnight while the day stayed the same.
    const int milliseconds
        = static_cast<int>(std::lround(QString(QStringLiteral("0.") + match.captured(7)).toDouble() * 1000));
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!day.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    int offset = 0;
    if (match.captured(8) != QLatin1String("Z")) {
        // The offset is in seconds east of UTC: "-03:30" gives (3 * 3600 + 30 * 60) * -1 = -12600.
        offset = (match.captured(10).toInt() * 3600 + match.captured(11).toInt() * 60)
            * (match.captured(9) == QLatin1String("-") ? -1 : 1);
    }
    // The time on the wall where the photo was taken, which is what the tag is written back as.
    return QDateTime(day, time.addMSecs(std::min(milliseconds, 999)), Qt::OffsetFromUTC, offset);
}
