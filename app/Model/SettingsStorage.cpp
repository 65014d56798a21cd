/*
 * Turns the settings record into a database row and back, and a list of image types into JSON and
 * back. Columns are matched by position alone: recordTable, values and setValues must keep the
 * same order, so a new or moved column means changing all three. Saving may also write the linked
 * backup folder, because the row refers to it by id.
 */
#include "Model/SettingsStorage.h"

#include "base/Console.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

const DatabaseTable& SettingsStorage::recordTable()
{
    static const DatabaseTable table { QStringLiteral("SettingsStorage"),
        {
            { QStringLiteral("typesData"), QStringLiteral("BLOB NOT NULL DEFAULT x'5b5d'") },
            { QStringLiteral("shouldMakeCopy"), QStringLiteral("INTEGER NOT NULL DEFAULT 0") },
            { QStringLiteral("shouldUseDateFormat"), QStringLiteral("INTEGER NOT NULL DEFAULT 0") },
            { QStringLiteral("contactsLookupEnabled"), QStringLiteral("INTEGER NOT NULL DEFAULT 0") },
            { QStringLiteral("backupFolder"),
                QStringLiteral("INTEGER REFERENCES \"BackupFolderItem\"(id) ON DELETE SET NULL") },
            { QStringLiteral("_saveImageLocation"), QStringLiteral("INTEGER NOT NULL DEFAULT 0") },
            { QStringLiteral("recentTagsEncoded"), QStringLiteral("TEXT") },
            { QStringLiteral("contactsAuthorization"), QStringLiteral("INTEGER NOT NULL DEFAULT 0") },
            { QStringLiteral("contactsSources"), QStringLiteral("TEXT") },
        } };
    return table;
}

const DatabaseTable& SettingsStorage::table() const
{
    return recordTable();
}

// Though const, this writes to the database: the folder is stored first so that it has a row id to
// refer to. Without a folder or an id the column is null.
std::vector<DatabaseValue> SettingsStorage::values(Database& database) const
{
    DatabaseValue backupFolder = std::monostate {};
    if (backupFolder_) {
        database.addOrUpdate(*backupFolder_);
        if (const std::optional<std::int64_t> rowId = backupFolder_->rowId()) {
            backupFolder = *rowId;
        }
    }
    const auto flag = [](bool value) { return DatabaseValue { std::int64_t { value ? 1 : 0 } }; };
    // Missing recent tags become null, which keeps them apart from an empty text. An empty source
    // list is also stored as null; otherwise the sources are joined by line breaks, which
    // setValues splits again.
    return { typesData_, flag(shouldMakeCopy_), flag(shouldUseDateFormat_), flag(contactsLookupEnabled_), backupFolder,
        saveImageLocation_,
        recentTagsEncoded_ ? DatabaseValue { *recentTagsEncoded_ } : DatabaseValue { std::monostate {} },
        std::int64_t { static_cast<int>(contactsAuthorization_) },
        contactsSources_.isEmpty() ? DatabaseValue { std::monostate {} }
                                   : DatabaseValue { contactsSources_.join(QLatin1Char('\n')) } };
}

void SettingsStorage::setValues(const std::vector<DatabaseValue>& values, Database& database)
{
    // A null or a value of another type reads as 0, so such a flag is off. A row with too few
    // columns throws from at().
    const auto integer = [&](size_t column) {
        const auto* number = std::get_if<std::int64_t>(&values.at(column));
        return number != nullptr ? *number : 0;
    };
    // The types may arrive as a blob or as text, and text is taken as its UTF-8 bytes. With any
    // other type typesData_ keeps its value.
    if (const auto* bytes = std::get_if<QByteArray>(&values.at(0))) {
        typesData_ = *bytes;
    } else if (const auto* text = std::get_if<QString>(&values.at(0))) {
        typesData_ = text->toUtf8();
    }
    shouldMakeCopy_ = integer(1) != 0;
    shouldUseDateFormat_ = integer(2) != 0;
    contactsLookupEnabled_ = integer(3) != 0;
    // The type is tested first because integer() would turn a null into a lookup of row 0.
    if (std::holds_alternative<std::int64_t>(values.at(4))) {
        backupFolder_ = database.object<BackupFolderItem>(integer(4));
    }
    saveImageLocation_ = integer(5);
    const auto* recentTags = std::get_if<QString>(&values.at(6));
    recentTagsEncoded_ = recentTags != nullptr ? std::optional<QString>(*recentTags) : std::nullopt;
    // Matched case by case rather than cast, so a number without a known status becomes
    // notDetermined instead of an enum value with no name.
    switch (integer(7)) {
    case static_cast<int>(ContactsAuthorizationStatus::restricted):
        contactsAuthorization_ = ContactsAuthorizationStatus::restricted;
        break;
    case static_cast<int>(ContactsAuthorizationStatus::denied):
        contactsAuthorization_ = ContactsAuthorizationStatus::denied;
        break;
    case static_cast<int>(ContactsAuthorizationStatus::authorized):
        contactsAuthorization_ = ContactsAuthorizationStatus::authorized;
        break;
    default:
        contactsAuthorization_ = ContactsAuthorizationStatus::notDetermined;
    }
    // Skipping empty parts makes an empty text give an empty list, not a list with one empty
    // source.
    const auto* sources = std::get_if<QString>(&values.at(8));
    contactsSources_ = sources != nullptr ? sources->split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList {};
}

// Bytes that aren't a JSON array of whole numbers give the defaults, while an empty array is a
// valid choice and gives an empty list. Order and duplicates are kept.
std::vector<ImageType> SettingsStorage::decodeAvailableTypes(
    const QByteArray& typesData, const std::vector<ImageType>& defaultTypes)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(typesData, &error);
    if (error.error != QJsonParseError::NoError) {
        printLine(QStringLiteral("Failed to unarchive availableTypes from %1 bytes error: %2")
                      .arg(typesData.size())
                      .arg(error.errorString()));
        return defaultTypes;
    }
    if (!document.isArray()) {
        return defaultTypes;
    }
    const QJsonArray numbers = document.array();
    // The whole array is checked before anything is taken, so one bad entry rejects it all: [0,
    // 1.5] gives the defaults, not just the first type. NAN fails the comparison too, as it equals
    // nothing.
    for (const QJsonValue& number : numbers) {
        const double value = number.toDouble(NAN);
        if (!number.isDouble() || value != std::trunc(value)) {
            return defaultTypes;
        }
    }
    std::vector<ImageType> types;
    for (const QJsonValue& number : numbers) {
        const double value = number.toDouble();
        // Whole numbers outside the range are dropped without giving up the rest: in [1, 7] the 7
        // is skipped. Testing the double first also keeps the cast to int defined for huge values.
        if (value >= 0 && value <= 3) {
            if (const std::optional<ImageType> type = imageTypeFromRawValue(static_cast<int>(value))) {
                types.push_back(*type);
            }
        }
    }
    return types;
}

// Writes the raw values in list order, as in [0,2], the form decodeAvailableTypes reads. An empty
// list becomes an empty array, so it reads back as empty and not as the defaults.
QByteArray SettingsStorage::encodeAvailableTypes(const std::vector<ImageType>& types)
{
    QJsonArray numbers;
    for (const ImageType type : types) {
        numbers.append(rawValue(type));
    }
    return QJsonDocument(numbers).toJson(QJsonDocument::Compact);
}
