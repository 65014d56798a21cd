/*
 * Carries the settings between the stored record, the objects in memory and printed text. Loading
 * builds new settings from the record, and the recent values pass through JSON text on the way in
 * and out. Those recent values are edited in place by addRecent, so a save writes whatever the
 * shared lists hold at that moment. Errors in the recent values stay local: loading falls back to
 * empty lists, and saving skips that one field.
 */
#include "AppLogic/Data/SettingsData.h"

#include "Model/SettingsStorage.h"
#include "base/Console.h"
#include "config/Settings.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace {

QString printedBool(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Removes from the back, where the oldest entries are. After one insertion into a full list, 16
// entries become 15; a decoded list may need many more removals.
template <class Value>
void trim(std::vector<Value>& values)
{
    while (values.size() > RecentlyUsedNLTTags::maximumCount) {
        values.pop_back();
    }
}

// One name that is not a string rejects the whole list, so ["a", 3] gives nothing instead of a
// shortened group. An empty array is accepted and gives an empty list.
std::optional<QStringList> peopleList(const QJsonValue& value)
{
    if (!value.isArray()) {
        return std::nullopt;
    }
    QStringList names;
    const QJsonArray array = value.toArray();
    for (const QJsonValue& name : array) {
        if (!name.isString()) {
            return std::nullopt;
        }
        names << name.toString();
    }
    return names;
}

}

ImageFileSettingsData::ImageFileSettingsData(std::vector<ImageType> availableTypes, bool shouldMakeCopy,
    bool shouldUseDateFormat, SaveLocation saveLocation, int64_t scanPixelLimit)
    : availableExtensions_(extensionsForImageTypes(availableTypes))
    , availableTypes_(std::move(availableTypes))
    , shouldMakeCopy_(shouldMakeCopy)
    , shouldUseDateFormat_(shouldUseDateFormat)
    , saveLocation_(saveLocation)
    , scanPixelLimit_(scanPixelLimit)
{
}

QString ImageFileSettingsData::description() const
{
    return QStringLiteral(
        "<ImageFileSettingsData availableTypes: \" %1 \", shouldMakeCopy: %2, shouldUseDateFormat: %3>")
        .arg(printedTextList(availableExtensions_), printedBool(shouldMakeCopy_), printedBool(shouldUseDateFormat_));
}

// An absent or empty people list, an absent date or a null place leaves its own list as it was.
// Erasing the equal entry before inserting keeps the length: adding B to [A, B, C] gives [B, A,
// C], and a full list loses no other entry.
void RecentlyUsedNLTTags::addRecent(const std::optional<QStringList>& appliedPeople,
    const std::optional<QDateTime>& appliedDate, const LocatedPlaceRef& appliedPlace)
{
    if (appliedPeople && !appliedPeople->isEmpty()) {
        // Lists are equal only with the same names in the same order, so ["a", "b"] and ["b", "a"]
        // stay two entries.
        const auto stored = std::find(people.begin(), people.end(), *appliedPeople);
        if (stored != people.end()) {
            people.erase(stored);
        }
        people.insert(people.begin(), *appliedPeople);
    }
    if (appliedDate) {
        const auto stored = std::find(dates.begin(), dates.end(), *appliedDate);
        if (stored != dates.end()) {
            dates.erase(stored);
        }
        dates.insert(dates.begin(), *appliedDate);
    }
    if (appliedPlace) {
        // Equal places can be held by different objects, so the pointers themselves are not
        // compared. Each stored pointer is dereferenced, so the list must not contain null.
        const auto stored = std::find_if(places.begin(), places.end(),
            [&](const LocatedPlaceRef& place) { return haveSameValue(*place, *appliedPlace); });
        if (stored != places.end()) {
            places.erase(stored);
        }
        places.insert(places.begin(), appliedPlace);
    }
    trim(people);
    trim(dates);
    trim(places);
}

std::optional<QByteArray> RecentlyUsedNLTTags::encodeJson() const
{
    QJsonArray peopleArray;
    for (const QStringList& names : people) {
        peopleArray.append(QJsonArray::fromStringList(names));
    }
    QJsonArray placesArray;
    for (const LocatedPlaceRef& place : places) {
        placesArray.append(place->encode());
    }
    QJsonArray datesArray;
    for (const QDateTime& date : dates) {
        // One invalid date gives up the whole encoding, so the caller gets either all the values
        // or none, never a partial record.
        if (!date.isValid()) {
            return std::nullopt;
        }
        datesArray.append(secondsSinceReferenceDate(date));
    }
    const QJsonObject object {
        { QStringLiteral("people"), peopleArray },
        { QStringLiteral("places"), placesArray },
        { QStringLiteral("dates"), datesArray },
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::shared_ptr<RecentlyUsedNLTTags> RecentlyUsedNLTTags::decodeJson(const QByteArray& json, QString& error)
{
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = QStringLiteral("Recent values are not valid JSON: %1").arg(parseError.errorString());
        return nullptr;
    }
    // If the top level is an array, object() gives an empty object, and the loop below then
    // reports the missing "people" list.
    const QJsonObject object = document.object();
    for (const char* key : { "people", "places", "dates" }) {
        if (!object.value(QLatin1String(key)).isArray()) {
            error = QStringLiteral("Recent values have no \"%1\" list").arg(QLatin1String(key));
            return nullptr;
        }
    }
    // From here on a bad element costs only itself: it is logged and skipped, and the order of the
    // others is kept.
    auto tags = std::make_shared<RecentlyUsedNLTTags>();
    const QJsonArray peopleArray = object.value(QLatin1String("people")).toArray();
    for (const QJsonValue& value : peopleArray) {
        if (std::optional<QStringList> names = peopleList(value)) {
            tags->people.push_back(std::move(*names));
        } else {
            printLine(QStringLiteral("Skipping a recent people list that cannot be read"));
        }
    }
    const QJsonArray placesArray = object.value(QLatin1String("places")).toArray();
    for (const QJsonValue& value : placesArray) {
        const PlaceDecoding<LocatedPlace> place = LocatedPlace::decode(value);
        if (place.place) {
            tags->places.push_back(place.place);
        } else {
            printLine(QStringLiteral("Skipping a recent place that cannot be read: ") + place.errorDescription());
        }
    }
    const QJsonArray datesArray = object.value(QLatin1String("dates")).toArray();
    for (const QJsonValue& value : datesArray) {
        if (value.isDouble() && std::isfinite(value.toDouble())) {
            tags->dates.push_back(dateFromSecondsSinceReferenceDate(value.toDouble()));
        } else {
            printLine(QStringLiteral("Skipping a recent date that cannot be read"));
        }
    }
    // Trimming comes after skipping, so unreadable elements use up no room: of 20 stored with 3
    // unreadable, 17 are read and the first 15 kept.
    trim(tags->people);
    trim(tags->places);
    trim(tags->dates);
    return tags;
}

SettingsData::SettingsData(std::shared_ptr<const ImageFileSettingsData> imageFile, bool contactsLookupEnabled,
    std::shared_ptr<BackupFolderItem> backupFolder, std::shared_ptr<RecentlyUsedNLTTags> recentTags)
    : imageFile_(std::move(imageFile))
    , contactsLookupEnabled_(contactsLookupEnabled)
    , backupFolder_(std::move(backupFolder))
    , recentTags_(std::move(recentTags))
{
}

// Each call makes its own recent values object, so values added through one set of defaults do not
// appear in another.
std::shared_ptr<const SettingsData> SettingsData::defaults()
{
    return std::make_shared<const SettingsData>(
        std::make_shared<const ImageFileSettingsData>(
            Settings::program().defaultImageTypes, false, false, SaveLocation::desktop),
        false, nullptr, std::make_shared<RecentlyUsedNLTTags>());
}

std::shared_ptr<const SettingsData> SettingsData::fromStorage(const SettingsStorage& storage)
{
    // Only 1 selects the documents folder; any other stored number, such as 0 or 7, means the
    // desktop.
    const SaveLocation saveLocation
        = storage.saveImageLocation() == 1 ? SaveLocation::documents : SaveLocation::desktop;
    // The scan pixel limit is not taken from the record, so loaded settings get the constructor's
    // default.
    auto imageFile = std::make_shared<const ImageFileSettingsData>(
        SettingsStorage::decodeAvailableTypes(storage.typesData(), Settings::program().defaultImageTypes),
        storage.shouldMakeCopy(), storage.shouldUseDateFormat(), saveLocation);
    std::shared_ptr<RecentlyUsedNLTTags> recentTags;
    if (storage.recentTagsEncoded()) {
        QString error;
        recentTags = RecentlyUsedNLTTags::decodeJson(storage.recentTagsEncoded()->toUtf8(), error);
        if (!recentTags) {
            printLine(error);
        }
    }
    // Reached with null both when nothing was stored and when decoding failed. The empty object
    // keeps recentTags_ non-null, which recentTagsJSON relies on.
    if (!recentTags) {
        recentTags = std::make_shared<RecentlyUsedNLTTags>();
    }
    return std::make_shared<const SettingsData>(
        std::move(imageFile), storage.contactsLookupEnabled(), storage.backupFolder(), std::move(recentTags));
}

std::optional<QString> SettingsData::recentTagsJSON() const
{
    const std::optional<QByteArray> json = recentTags_->encodeJson();
    return json ? std::optional<QString>(QString::fromUtf8(*json)) : std::nullopt;
}

QString SettingsData::description() const
{
    const QString backupFolder
        = backupFolder_ ? QStringLiteral("Optional(%1)").arg(backupFolder_->description()) : QStringLiteral("nil");
    // All three texts go into one arg() call, so a "%2" inside an inserted text is not taken for a
    // placeholder.
    return QStringLiteral("<SettingsData imageFile: %1 , contactsLookupEnabled: %2, backupFolder: %3>")
        .arg(imageFile_->description(), printedBool(contactsLookupEnabled_), backupFolder);
}

QString printedTextList(const QStringList& texts)
{
    QStringList quoted;
    for (QString text : texts) {
        // Backslashes are doubled first; in the other order, those added before quotes would be
        // doubled too. The text a"b becomes a\"b and is then wrapped in quotes.
        text.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        quoted << QLatin1Char('"') + text + QLatin1Char('"');
    }
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

void updateFromSettings(SettingsStorage& storage, const SettingsData& settings)
{
    storage.setContactsLookupEnabled(settings.contactsLookupEnabled());
    storage.setShouldMakeCopy(settings.imageFile()->shouldMakeCopy());
    storage.setShouldUseDateFormat(settings.imageFile()->shouldUseDateFormat());
    storage.setBackupFolder(settings.backupFolder());
    // Recent values that cannot be written leave the stored ones in place.
    if (const std::optional<QString> recentTags = settings.recentTagsJSON()) {
        storage.setRecentTagsEncoded(recentTags);
    }
    storage.setTypesData(SettingsStorage::encodeAvailableTypes(settings.imageFile()->availableTypes()));
    // fromStorage reads this number back, with 1 as documents and everything else as the desktop,
    // so the raw values must keep matching that test.
    storage.setSaveImageLocation(rawValue(settings.imageFile()->saveLocation()));
}
