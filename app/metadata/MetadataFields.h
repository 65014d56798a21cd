#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <string_view>

// The values of an image's metadata as they are kept in tags.
enum class MetadataField {
    date,
    describe,
    people,
    sublocation,
    city,
    state,
    country,
    countryCode,
    latitude,
    latitudeRef,
    longitude,
    longitudeRef,
    gpsTime,
    program,
    programVersion,
};

// What a field does with one of its tag names.
enum class TagUse {
    read,
    written,
    readAndWritten,
};

// Whether a field's text may hold line breaks when it is written.
enum class FieldText {
    line,
    lines,
};

struct FieldTag {
    std::string_view name {};
    TagUse use = TagUse::readAndWritten;
    // Its place, from 1, in the names asked for when a file's tags are read; 0: never asked for.
    int requestedAt = 0;

    constexpr bool isRead() const { return use != TagUse::written; }
    constexpr bool isWritten() const { return use != TagUse::read; }
    QString text() const { return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())); }
};

// One field and its tag names in order: the field is read from the first of its read names that a
// file holds, and written to each of its written names.
struct FieldTags {
    static constexpr int kMostNames = 4;

    MetadataField field;
    FieldTag tags[kMostNames] {}; // the entries after the last name have none
    FieldText text = FieldText::line;

    constexpr std::span<const FieldTag> names() const
    {
        int count = 0;
        while (count < kMostNames && !tags[count].name.empty()) {
            ++count;
        }
        return std::span<const FieldTag>(tags, static_cast<size_t>(count));
    }
};

// Every field and its tags, one row per field in the order of MetadataField, which is the order the
// tags are written in. A name's third value is its place in the names asked for when a file's tags
// are read; the names read but never asked for count only for tags that come from elsewhere.
inline constexpr FieldTags kMetadataFields[] = {
    { MetadataField::date,
        { { "DateTimeOriginal", TagUse::readAndWritten, 9 }, { "CreateDate", TagUse::readAndWritten, 10 } } },
    { MetadataField::describe,
        { { "Caption-Abstract", TagUse::readAndWritten }, { "Description", TagUse::readAndWritten },
            { "ImageDescription", TagUse::readAndWritten, 16 }, { "UserComment", TagUse::read, 17 } },
        FieldText::lines },
    { MetadataField::people, { { "Keywords", TagUse::readAndWritten, 8 }, { "Subject", TagUse::readAndWritten } } },
    { MetadataField::sublocation,
        { { "Sub-location", TagUse::readAndWritten, 3 }, { "Location", TagUse::readAndWritten } } },
    { MetadataField::city, { { "City", TagUse::readAndWritten, 4 } } },
    { MetadataField::state, { { "Province-State", TagUse::readAndWritten, 5 }, { "State", TagUse::readAndWritten } } },
    { MetadataField::country,
        { { "Country-PrimaryLocationName", TagUse::readAndWritten, 6 }, { "Country", TagUse::readAndWritten } } },
    { MetadataField::countryCode, { { "Country-PrimaryLocationCode", TagUse::read, 7 } } },
    { MetadataField::latitude, { { "GPSLatitude", TagUse::readAndWritten, 11 } } },
    { MetadataField::latitudeRef, { { "GPSLatitudeRef", TagUse::readAndWritten, 12 } } },
    { MetadataField::longitude, { { "GPSLongitude", TagUse::readAndWritten, 13 } } },
    { MetadataField::longitudeRef, { { "GPSLongitudeRef", TagUse::readAndWritten, 14 } } },
    { MetadataField::gpsTime, { { "GPSTimeStamp", TagUse::readAndWritten, 15 } } },
    { MetadataField::program, { { "OriginatingProgram", TagUse::written, 1 } } },
    { MetadataField::programVersion, { { "ProgramVersion", TagUse::written, 2 } } },
};

constexpr std::span<const FieldTags> metadataFields()
{
    return kMetadataFields;
}

// The field's row; a field without one has no tags.
const FieldTags& fieldTags(MetadataField field);

// The names asked for when a file's tags are read, in their order.
const QStringList& requestedTagNames();
// The value of the first of the field's read names that the values hold.
std::optional<QString> readFieldValue(const QHash<QString, QString>& values, MetadataField field);
