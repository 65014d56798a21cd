/*
 * Checks how the metadata of a photo becomes tag texts for writing and is rebuilt from tags that
 * were read. Objects come from with(), which copies a metadata with some values replaced, or from
 * fromTagValues(); tagTextsForWriting() then gives an ordered list of names and values in which an
 * empty value clears a tag. Most tests inspect that list directly, while the round-trip tests send
 * it through exiftool to TIFF files in a temporary folder and compare what is read back. The
 * default locale and the TZ variable belong to the whole process, so the tests that change them
 * must restore them.
 */
#include "metadata/Metadata.h"
#include "metadata/MultiPageTiffWriter.h"
#include "metadata/TestExif.h"

#include "config/Settings.h"

#include "TestImages.h"

#include <QFile>
#include <QJsonArray>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <set>

namespace {

// Keeps order and repetitions, so a test can compare the order of writing as well as the set of
// names.
QStringList namesOf(const std::vector<TagText>& tags)
{
    QStringList names;
    for (const TagText& tag : tags) {
        names << tag.name;
    }
    return names;
}

// Returns the first match only. The marker for a missing tag differs from an empty string, because
// an empty value is an instruction to clear the tag while a missing one leaves it alone.
QString valueOf(const std::vector<TagText>& tags, const QString& name)
{
    for (const TagText& tag : tags) {
        if (tag.name == name) {
            return tag.value;
        }
    }
    return QStringLiteral("<absent>");
}

// Has no zone and therefore means local time, like a tag date without an offset.
const QDateTime kDate(QDate(2019, 5, 6), QTime(14, 30, 5));

// The values of a metadata in printed form, in the order of MetadataChanges.
QStringList printedValues(const Metadata& metadata)
{
    // Keeps an absent value apart from an empty one: a missing people list prints as nil, an empty
    // one as [].
    const auto orNil = [](const std::optional<QString>& text) { return text.value_or(QStringLiteral("nil")); };
    const VXTarnvelRef& place = metadata.place();
    const GpsFix& fix = metadata.gpsFix();
    // The positions matter: the copy test below clears a value by its index here, from 0 for the
    // date to 4 for the GPS fix. The location is printed twice, once within the place and once
    // within the fix, since the two can be cleared separately.
    return {
        metadata.date() ? Metadata::tagDateText(*metadata.date()) : QStringLiteral("nil"),
        orNil(metadata.describe()),
        metadata.people() ? QLatin1Char('[') + metadata.people()->join(QLatin1Char('|')) + QLatin1Char(']')
                          : QStringLiteral("nil"),
        place ? place->description() + QStringLiteral(" code: ") + orNil(place->countryCode()) : QStringLiteral("nil"),
        fix.location ? fix.location->description() + QStringLiteral(" fix: ") + fix.timeText : QStringLiteral("nil"),
    };
}

// A metadata as read from a file that holds GPS tags with a time stamp.
MetadataRef withGpsFix()
{
    // Leaves date, description and people unset; a test that needs them adds them using with().
    return Metadata::fromTagValues({ { "GPSLatitude", "47.5" }, { "GPSLatitudeRef", "N" }, { "GPSLongitude", "8.25" },
        { "GPSLongitudeRef", "E" }, { "GPSTimeStamp", "12:34:56" }, { "City", "Zurich" } });
}

TEST(MetadataTags, DateAndCityGiveTheFixedTagsInOrder)
{
    // The arguments of makeTarnvel are sublocation, city, state, country, country code and
    // location, in this order. An absent part is nullopt, or a null pointer for the location.
    const MetadataRef metadata = Metadata().with({ .date = kDate,
        .place = Metadata::makeTarnvel(
            std::nullopt, QStringLiteral("Boston"), std::nullopt, std::nullopt, std::nullopt, nullptr) });
    const std::vector<TagText> tags = metadata->tagTextsForWriting();
    // The three description tags are listed although no description was set, whereas Keywords and
    // Subject are missing because no people list was given.
    EXPECT_EQ(namesOf(tags),
        QStringList({ "DateTimeOriginal", "CreateDate", "Caption-Abstract", "Description", "ImageDescription", "City",
            "OriginatingProgram", "ProgramVersion" }));
    EXPECT_EQ(valueOf(tags, "DateTimeOriginal"), QStringLiteral("2019:05:06 14:30:05"));
    EXPECT_EQ(valueOf(tags, "CreateDate"), QStringLiteral("2019:05:06 14:30:05"));
    // Expects an empty value, not a missing tag, for which valueOf would return its marker.
    EXPECT_EQ(valueOf(tags, "ImageDescription"), QString());
    EXPECT_EQ(valueOf(tags, "City"), QStringLiteral("Boston"));
    EXPECT_EQ(valueOf(tags, "OriginatingProgram"), Settings::bundleName());
    EXPECT_EQ(valueOf(tags, "ProgramVersion"), Settings::bundleShortVersion());
}

TEST(MetadataTags, MachineTextsIgnoreTheUsersLocale)
{
    // A default-constructed QLocale copies the current default, which is kept here for restoring.
    const QLocale previous;
    // Arabic as used in Egypt has its own digits and separators, so a date or coordinate formatted
    // through the default locale would show at once.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const MetadataRef metadata = Metadata().with({ .date = QDateTime(QDate(2024, 12, 30), QTime(9, 8, 7)),
        .place = Metadata::makeTarnvel(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
            VXLocation::locationUsingLatitude(-33.5, 151.25)) });
    const std::vector<TagText> tags = metadata->tagTextsForWriting();
    // Built before the default locale is restored, like the tags above; afterwards the check would
    // prove nothing. The expectations follow the restoring and so cannot leave the foreign locale
    // behind.
    const QString fileName = fileNameDateText(QDateTime(QDate(2024, 12, 30), QTime(12, 0)));
    QLocale::setDefault(previous);
    EXPECT_EQ(valueOf(tags, "DateTimeOriginal"), QStringLiteral("2024:12:30 09:08:07"));
    EXPECT_EQ(valueOf(tags, "GPSLatitude"), QStringLiteral("33.5"));
    EXPECT_EQ(valueOf(tags, "GPSLongitude"), QStringLiteral("151.25"));
    // The calendar year, not the year of the week (2024-12-30 lies in week 1 of 2025).
    EXPECT_EQ(fileName, QStringLiteral("(2024-12-30)"));
}

TEST(MetadataTags, CoordinatesAreWrittenAsAbsoluteValuesWithReferences)
{
    struct Case {
        double latitude;
        double longitude;
        const char* latitudeText;
        const char* latitudeRef;
        const char* longitudeText;
        const char* longitudeRef;
    };
    // The sign moves into the reference: -33.5 becomes "33.5" with S, and zero counts as north or
    // east. Whole numbers keep one decimal, as in "12.0", and small ones are written without an
    // exponent, so 0.00001 does not turn into 1e-05.
    const Case cases[] = {
        { -33.5, 0, "33.5", "S", "0.0", "E" },
        { 12, -71.0589, "12.0", "N", "71.0589", "W" },
        { 0.00001, 0.1, "0.00001", "N", "0.1", "E" },
    };
    for (const Case& c : cases) {
        // The location gets a current time stamp on purpose, so that the last check of the loop
        // has something that could wrongly be written.
        const MetadataRef metadata = Metadata().with(
            { .place = Metadata::makeTarnvel(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                  VXLocation::locationUsingLatitude(c.latitude, c.longitude, QDateTime::currentDateTimeUtc())) });
        const std::vector<TagText> tags = metadata->tagTextsForWriting();
        EXPECT_EQ(valueOf(tags, "GPSLatitude"), QString::fromLatin1(c.latitudeText));
        EXPECT_EQ(valueOf(tags, "GPSLatitudeRef"), QString::fromLatin1(c.latitudeRef));
        EXPECT_EQ(valueOf(tags, "GPSLongitude"), QString::fromLatin1(c.longitudeText));
        EXPECT_EQ(valueOf(tags, "GPSLongitudeRef"), QString::fromLatin1(c.longitudeRef));
        // A time stamp that did not come with the file's GPS tags is never written.
        EXPECT_FALSE(namesOf(tags).contains("GPSTimeStamp"));
    }
}

TEST(MetadataTags, TheFilesGpsTimeIsKeptOnlyWithItsLocation)
{
    QHash<QString, QString> values { { "GPSLatitude", "47.5" }, { "GPSLatitudeRef", "N" }, { "GPSLongitude", "8.25" },
        { "GPSLongitudeRef", "E" }, { "GPSTimeStamp", "12:34:56" }, { "City", "Zurich" } };
    // Reading keeps the time in two forms: as the time of the location's timestamp and as text for
    // writing back unchanged.
    const MetadataRef read = Metadata::fromTagValues(values);
    ASSERT_TRUE(read->place() && read->place()->location());
    EXPECT_EQ(read->place()->location()->timestamp().time(), QTime(12, 34, 56));
    EXPECT_EQ(valueOf(read->tagTextsForWriting(), "GPSTimeStamp"), QStringLiteral("12:34:56"));

    // Moves the latitude from 47.5 to 47.6 but hands on the old timestamp. The GPS time must
    // vanish all the same, because it belongs to the position the file recorded and would be false
    // for another one.
    const VXLocationRef moved = VXLocation::locationUsingLatitude(47.6, 8.25, read->place()->location()->timestamp());
    const MetadataRef edited = read->with({ .place = Metadata::makeTarnvel(std::nullopt, QStringLiteral("Zurich"),
                                                std::nullopt, std::nullopt, std::nullopt, moved) });
    EXPECT_FALSE(namesOf(edited->tagTextsForWriting()).contains("GPSTimeStamp"));
}

TEST(MetadataTags, PeopleAreListItems)
{
    // Takes an optional so that no list and an empty list can both be passed; they lead to
    // different tags below.
    const auto tagsFor = [](std::optional<QStringList> people) {
        return Metadata().with({ .people = std::move(people) })->tagTextsForWriting();
    };
    // Collects each value under the name, unlike valueOf, since a list tag appears once per
    // person.
    const auto valuesOf = [](const std::vector<TagText>& tags, const QString& name) {
        QStringList values;
        for (const TagText& tag : tags) {
            if (tag.name == name) {
                values << tag.value;
            }
        }
        return values;
    };
    // Two names contain commas. They must stay single items, which would fail if the list were
    // joined into one text and split again.
    const std::vector<TagText> people = tagsFor(QStringList { "Miller, Rose", "Reyes Jr., Carmen", "Bob" });
    EXPECT_EQ(valuesOf(people, "Keywords"), QStringList({ "Miller, Rose", "Reyes Jr., Carmen", "Bob" }));
    EXPECT_EQ(valuesOf(people, "Subject"), QStringList({ "Miller, Rose", "Reyes Jr., Carmen", "Bob" }));
    // An empty list writes one empty Keywords value, which clears the tag; with no list at all the
    // tag is not mentioned.
    EXPECT_EQ(valuesOf(tagsFor(QStringList {}), "Keywords"), QStringList({ QString() }));
    EXPECT_FALSE(namesOf(tagsFor(std::nullopt)).contains("Keywords"));

    // Text from a single value is split at commas, items are trimmed and empty ones dropped, so
    // the trailing comma adds no fourth person.
    EXPECT_EQ(
        Metadata::peopleFromKeywords(QStringLiteral("Alice, Bob,Carol ,")), QStringList({ "Alice", "Bob", "Carol" }));
    // A text with nothing but commas still counts as a list, though an empty one; only an absent
    // text gives an absent list.
    EXPECT_EQ(Metadata::peopleFromKeywords(QStringLiteral(",,")), QStringList());
    EXPECT_EQ(Metadata::peopleFromKeywords(std::nullopt), std::nullopt);
}

TEST(MetadataFromTags, DatesFallBackOnlyWhenTheOriginalDateIsAbsent)
{
    struct Case {
        QHash<QString, QString> values;
        std::optional<QDateTime> date;
    };
    const QDateTime created(QDate(2001, 2, 3), QTime(4, 5, 6));
    // CreateDate stands in for a missing original date, not for an unreadable one: "not a date"
    // gives no date although CreateDate is good. In the row with a zone, .5 becomes 500
    // milliseconds and +0200 becomes an offset of 7200 seconds.
    const Case cases[] = {
        { { { "DateTimeOriginal", "2019:05:06 14:30:05" }, { "CreateDate", "2001:02:03 04:05:06" } }, kDate },
        { { { "CreateDate", "2001:02:03 04:05:06" } }, created },
        { { { "DateTimeOriginal", "not a date" }, { "CreateDate", "2001:02:03 04:05:06" } }, std::nullopt },
        { { { "DateTimeOriginal", "2019:05:06 14:30:05.5+0200" } },
            QDateTime(QDate(2019, 5, 6), QTime(14, 30, 5, 500), Qt::OffsetFromUTC, 7200) },
        { {}, std::nullopt },
    };
    for (const Case& c : cases) {
        const MetadataRef metadata = Metadata::fromTagValues(c.values);
        EXPECT_EQ(metadata->date(), c.date) << c.values.value("DateTimeOriginal").toStdString();
    }
}

// For its lifetime the local time zone is the given one.
class LocalTimeZone {
public:
    // The old value is saved in the member initializers, before the body overwrites it. tzset()
    // then makes the C library take up the new variable.
    explicit LocalTimeZone(const char* zone)
        : previous_(qgetenv("TZ"))
        , hadZone_(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        ::tzset();
    }
    // An unset variable has to be unset again and not set to an empty text, since an empty TZ
    // means UTC while an unset one means the system's zone.
    ~LocalTimeZone()
    {
        if (hadZone_) {
            qputenv("TZ", previous_);
        } else {
            qunsetenv("TZ");
        }
        ::tzset();
    }
    // A copy would restore the variable a second time, possibly in the middle of another object's
    // lifetime.
    LocalTimeZone(const LocalTimeZone&) = delete;
    LocalTimeZone& operator=(const LocalTimeZone&) = delete;

private:
    QByteArray previous_;
    // Needed beside previous_, because qgetenv returns an empty array both for an unset and for an
    // empty variable.
    bool hadZone_;
};

TEST(MetadataFromTags, TagDatesAreWallClockTimesAlsoInTheSkippedHour)
{
    // Berlin has the clock changes that the texts below are chosen around; the zone has to be set
    // before the first date is read.
    const LocalTimeZone berlin("Europe/Berlin");
    const char* const texts[] = {
        "2019:03:31 02:30:00", // skipped: clocks go from 02:00 to 03:00
        "2019:03:31 02:00:00",
        "2019:03:31 01:59:59",
        "2019:03:31 03:00:00",
        "2019:10:27 02:30:00", // repeated: clocks go back from 03:00 to 02:00
        "2019:07:01 12:00:00",
    };
    for (const char* text : texts) {
        const MetadataRef metadata = Metadata::fromTagValues({ { "DateTimeOriginal", QString::fromLatin1(text) } });
        ASSERT_TRUE(metadata->date()) << text;
        // The first ten characters are the date, for example "2019:03:31". Comparing it separately
        // shows that the day is right in memory and not only in the written text.
        EXPECT_EQ(metadata->date()->date(), QDate::fromString(QString::fromLatin1(text).left(10), "yyyy:MM:dd"))
            << text;
        const std::vector<TagText> tags = metadata->tagTextsForWriting();
        // Both date tags must repeat the text exactly. A detour through local time would move
        // 02:30 on 31 March, which does not exist in Berlin, to another hour.
        EXPECT_EQ(valueOf(tags, "DateTimeOriginal"), QString::fromLatin1(text));
        EXPECT_EQ(valueOf(tags, "CreateDate"), QString::fromLatin1(text));
    }
    // A date with a zone keeps the day and time it names there, whatever the local zone.
    const MetadataRef zoned = Metadata::fromTagValues({ { "DateTimeOriginal", "2019:05:06 00:30:05.5+09:00" } });
    // The moment is 17:30:05 on 5 May in Berlin, yet the text keeps 00:30:05 on 6 May, as named in
    // the +09:00 zone. Offset and fraction are not written into this tag.
    EXPECT_EQ(valueOf(zoned->tagTextsForWriting(), "DateTimeOriginal"), QStringLiteral("2019:05:06 00:30:05"));
    const MetadataRef impossible = Metadata::fromTagValues({ { "DateTimeOriginal", "2019:02:30 12:00:00" } });
    // 30 February gives no date; it is not rolled over into March.
    EXPECT_EQ(impossible->date(), std::nullopt);
}

TEST(MetadataFromTags, GpsTagsNeedValidReferencesAndCoordinates)
{
    struct Case {
        const char* latitude;
        const char* latitudeRef;
        const char* longitude;
        const char* longitudeRef;
        std::optional<std::pair<double, double>> expected;
    };
    // References are accepted in either case, and the number counts by its absolute value: "-10"
    // with S is -10, not +10. The pair 0, 0 is treated as no location, and trailing letters as in
    // "33.5abc" spoil the whole coordinate.
    const Case cases[] = {
        { "33.5", "s", "151.25", "e", std::pair(-33.5, 151.25) },
        { "33.5", "X", "151.25", "E", std::nullopt },
        { "0", "N", "0", "E", std::nullopt },
        { "33.5abc", "N", "1", "E", std::nullopt },
        { "-10", "S", "20", "W", std::pair(-10.0, -20.0) },
    };
    for (const Case& c : cases) {
        const VXLocationRef location
            = Metadata::locationFromGPSTags(QString::fromLatin1(c.latitude), QString::fromLatin1(c.latitudeRef),
                QString::fromLatin1(c.longitude), QString::fromLatin1(c.longitudeRef), std::nullopt);
        // Stops here on a mismatch, because the lines below read both the location and the
        // expected pair.
        ASSERT_EQ(location != nullptr, c.expected.has_value()) << c.latitude << c.latitudeRef;
        if (location) {
            EXPECT_EQ(location->latitude(), c.expected->first);
            EXPECT_EQ(location->longitude(), c.expected->second);
        }
    }
    // One missing reference is enough to refuse the location, even though both numbers are fine.
    EXPECT_EQ(Metadata::locationFromGPSTags(
                  QStringLiteral("1"), std::nullopt, QStringLiteral("2"), QStringLiteral("E"), std::nullopt),
        nullptr);
}

TEST(MetadataFromTags, TextsFallBackInOrder)
{
    // Each value sits under a fallback name or competes with one: Sub-location wins over Location,
    // State serves when Province-State is missing, and Subject serves when Keywords is missing.
    const MetadataRef comment = Metadata::fromTagValues({ { "UserComment", "from comment" }, { "State", "MA" },
        { "Sub-location", "Porch" }, { "Location", "Yard" }, { "Subject", "Dan" } });
    EXPECT_EQ(comment->describe(), QStringLiteral("from comment"));
    ASSERT_TRUE(comment->place());
    EXPECT_EQ(comment->place()->sublocation(), QStringLiteral("Porch"));
    EXPECT_EQ(comment->place()->state(), QStringLiteral("MA"));
    EXPECT_EQ(comment->people(), QStringList({ "Dan" }));

    const MetadataRef described = Metadata::fromTagValues(
        { { "UserComment", "from comment" }, { "ImageDescription", "from image" }, { "Keywords", "Ann" } });
    // ImageDescription is preferred, so UserComment is ignored although it is present.
    EXPECT_EQ(described->describe(), QStringLiteral("from image"));
    EXPECT_EQ(described->people(), QStringList({ "Ann" }));
    // Without any place tag there is no place object at all, rather than one with empty parts.
    EXPECT_EQ(described->place(), nullptr);
}

TEST(MetadataChanges, ACopyReplacesOnlyTheValuesItIsGiven)
{
    // Adds the three values that the GPS metadata lacks, so that all five printed values are
    // filled.
    const MetadataRef full = withGpsFix()->with(
        { .date = kDate, .describe = QStringLiteral("Picnic"), .people = QStringList { "Ann", "Bo" } });
    ASSERT_TRUE(full->place() && full->gpsFix().location);
    const QStringList before = printedValues(*full);
    // If a value were nil from the start, clearing it would change nothing and its case below
    // would prove nothing.
    ASSERT_FALSE(before.contains(QStringLiteral("nil")));

    // Each case clears one value, at its place in the printed values; none clears nothing.
    const std::pair<std::optional<int>, MetadataChanges> cases[] = {
        { std::nullopt, {} },
        { 0, { .date = std::nullopt } },
        { 1, { .describe = std::nullopt } },
        { 2, { .people = std::nullopt } },
        { 3, { .place = nullptr } },
        { 4, { .gpsFix = GpsFix {} } },
    };
    // Naming a member with nullopt, a null pointer or an empty fix clears that value, while a
    // member left out keeps it. The expected list is the earlier one with a single entry set to
    // nil, so a side effect on another value fails too.
    for (const auto& [cleared, changes] : cases) {
        QStringList expected = before;
        if (cleared) {
            expected[*cleared] = QStringLiteral("nil");
        }
        EXPECT_EQ(printedValues(*full->with(changes)), expected) << cleared.value_or(-1);
    }
    // The source object must be unchanged after all the copies made from it.
    EXPECT_EQ(printedValues(*full), before);
    // A value given is taken as it is; an empty list is a list.
    EXPECT_EQ(full->with({ .people = QStringList {} })->people(), QStringList());
}

// Each field the program writes comes back when the program reads the file: the tag service writes
// the tags with exiftool and reads the names asked for. One field a case, so that a value written to
// or read from another field's names shows.
TEST(MetadataRoundTrip, EveryWrittenFieldIsReadBackThroughTheTagService)
{
    QTemporaryDir folder;
    const QString blank = folder.filePath("blank.tif");
    writeTestTiff(blank, {});
    // A null pointer, written {} in the cases, stands for an absent part. The country code is
    // always left absent.
    const auto placeOf = [](const char* sublocation, const char* city, const char* state, const char* country,
                             const VXLocationRef& location = nullptr) {
        const auto text = [](const char* part) { return part ? OptionalText(QString::fromUtf8(part)) : std::nullopt; };
        return Metadata::makeTarnvel(text(sublocation), text(city), text(state), text(country), std::nullopt, location);
    };
    struct Case {
        std::vector<MetadataField> fields;
        MetadataRef written;
    };
    // Only the last row writes a GPS time, so it starts from a metadata read with GPS tags: the
    // time is written only together with the file's own location. The description has an ampersand
    // and a line break and the city an accent, which must survive the way to the tool and back.
    const Case cases[] = {
        { { MetadataField::date }, Metadata().with({ .date = kDate }) },
        { { MetadataField::describe }, Metadata().with({ .describe = QStringLiteral("Summer & sun\nat the lake") }) },
        { { MetadataField::people }, Metadata().with({ .people = QStringList { "Alice", "Bob Smith" } }) },
        { { MetadataField::sublocation }, Metadata().with({ .place = placeOf("Grandma's porch", {}, {}, {}) }) },
        { { MetadataField::city }, Metadata().with({ .place = placeOf({}, "Valparaíso", {}, {}) }) },
        { { MetadataField::state }, Metadata().with({ .place = placeOf({}, {}, "Nordrhein-Westfalen", {}) }) },
        { { MetadataField::country }, Metadata().with({ .place = placeOf({}, {}, {}, "Deutschland") }) },
        { { MetadataField::latitude, MetadataField::latitudeRef, MetadataField::longitude,
              MetadataField::longitudeRef },
            Metadata().with(
                { .place = placeOf({}, {}, {}, {}, VXLocation::locationUsingLatitude(-33.0472, -71.6127)) }) },
        { { MetadataField::gpsTime }, withGpsFix() },
    };
    // The program's name and version are asked for and checked with every case.
    std::set<MetadataField> covered { MetadataField::program, MetadataField::programVersion };
    int number = 0;
    for (const Case& c : cases) {
        // Names the field by its number in each failure message of this round.
        SCOPED_TRACE(static_cast<int>(c.fields.front()));
        covered.insert(c.fields.begin(), c.fields.end());
        // Every case starts from its own copy of the blank image, so tags written by one case
        // cannot be read back by the next.
        const QString path = folder.filePath(QStringLiteral("case %1.tif").arg(++number));
        ASSERT_TRUE(QFile::copy(blank, path));
        ASSERT_TRUE(TestExif::shared().writeTags(c.written->tagsForWriting(), path));
        const std::optional<std::map<QString, ETag>> tags
            = TestExif::shared().readTagsForKeys(TestExif::imageMetadataKeys(), path);
        ASSERT_TRUE(tags);
        // Compares all five values and not just the field of this case, so text that lands under
        // another field's names is noticed.
        EXPECT_EQ(printedValues(*Metadata::fromTags(*tags)), printedValues(*c.written));
        // Gives nullopt for a missing key, so that an absent program tag fails the comparison
        // below instead of reading past the end of the map.
        const auto textOf = [&tags](const char* name) {
            const auto found = tags->find(QString::fromLatin1(name));
            return found == tags->end() ? std::nullopt : found->second.stringValue();
        };
        EXPECT_EQ(textOf("OriginatingProgram"), Settings::bundleName());
        EXPECT_EQ(textOf("ProgramVersion"), Settings::bundleShortVersion());
    }
    // Guards the table above: as soon as a field in the mapping has at least one written name, it
    // needs a case here. Fields that are only read are exempt.
    for (const FieldTags& row : metadataFields()) {
        const bool written = std::ranges::any_of(row.names(), &FieldTag::isWritten);
        EXPECT_TRUE(!written || covered.contains(row.field)) << "no case for field " << static_cast<int>(row.field);
    }
}

// A saved pair carries the front's own tags; the metadata's win. Each name a field is read from
// that the metadata leaves out is deleted, unless a name read before it holds a value written.
TEST(MetadataCarriedTags, EveryNameReadThatIsLeftOutIsDeleted)
{
    const QStringList gps { "GPSLatitude", "GPSLatitudeRef", "GPSLongitude", "GPSLongitudeRef", "GPSTimeStamp" };
    const QStringList places { "Sub-location", "Location", "City", "Province-State", "State",
        "Country-PrimaryLocationName", "Country", "Country-PrimaryLocationCode" };
    // The first case writes empty description tags, which hold no value, so UserComment is deleted
    // as well. In the second the description is filled and is read before UserComment, which may
    // therefore stay. The code NO is set there, yet its tag is deleted, as the country code is not
    // among the written tags. In the third, Keywords and Subject are missing from the list because
    // the empty people list already writes them as empty values.
    const struct {
        const char* name;
        MetadataRef metadata;
        QStringList deleted;
    } cases[] = {
        { "nothing", Metadata().with({}), QStringList { "UserComment", "Keywords", "Subject" } + places + gps },
        { "described, a city and no people",
            Metadata().with({ .describe = QStringLiteral("Picnic"),
                .place = Metadata::makeTarnvel(
                    std::nullopt, QStringLiteral("Oslo"), std::nullopt, std::nullopt, QStringLiteral("NO"), nullptr) }),
            QStringList { "Keywords", "Subject", "Sub-location", "Location", "Province-State", "State",
                "Country-PrimaryLocationName", "Country", "Country-PrimaryLocationCode" }
                + gps },
        { "an empty people list and a location", withGpsFix()->with({ .people = QStringList {} }),
            QStringList { "UserComment", "Sub-location", "Location", "Province-State", "State",
                "Country-PrimaryLocationName", "Country", "Country-PrimaryLocationCode" } },
    };
    for (const auto& c : cases) {
        const std::vector<TagText> own = c.metadata->tagTextsForWriting();
        const std::vector<TagText> tags = overrulingCarriedTags(own);
        // Has to come first: std::equal below reads as many elements from tags as own has.
        ASSERT_GE(tags.size(), own.size()) << c.name;
        EXPECT_TRUE(std::equal(own.begin(), own.end(), tags.begin())) << c.name;
        QStringList deleted;
        // Starts behind the metadata's own tags, which must form an unchanged beginning. What
        // follows may only be deletions, meaning empty values, and their order is compared too.
        for (auto tag = tags.begin() + static_cast<std::ptrdiff_t>(own.size()); tag != tags.end(); ++tag) {
            EXPECT_EQ(tag->value, QString()) << c.name;
            deleted << tag->name;
        }
        EXPECT_EQ(deleted, c.deleted) << c.name;
    }
}

TEST(MetadataSources, ReplacingKeepsEarlierPartsElseFile)
{
    const PlaceSourceRef earlier = std::make_shared<const PlaceSource>(
        DataSource::user, DataSource::user, DataSource::file, DataSource::user, DataSource::file);
    const PlaceSourceRef replaced = PlaceSource::placeSourceReplacing(
        earlier, std::nullopt, DataSource::file, std::nullopt, std::nullopt, DataSource::user);
    // Parts given as nullopt keep the earlier source, the others take the new one: user, user,
    // file, user, file with file in second and user in fifth place becomes user, file, file, user,
    // user.
    EXPECT_EQ(*replaced,
        PlaceSource(DataSource::user, DataSource::file, DataSource::file, DataSource::user, DataSource::user));
    // With no earlier source to keep, the parts left out count as coming from the file.
    const PlaceSourceRef fresh = PlaceSource::placeSourceReplacing(
        nullptr, std::nullopt, DataSource::user, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(
        *fresh, PlaceSource(DataSource::file, DataSource::user, DataSource::file, DataSource::file, DataSource::file));
}

TEST(MetadataRoundTrip, ExiftoolWritesAndReadsTheMapping)
{
    QTemporaryDir folder;
    const QString image = folder.filePath("photo.tif");
    writeTestTiff(image, {});
    const VXTarnvelRef place = Metadata::makeTarnvel(QStringLiteral("Grandma's porch"), QStringLiteral("Boston"),
        QStringLiteral("MA"), QStringLiteral("United States"), QStringLiteral("US"),
        VXLocation::locationUsingLatitude(42.3601, -71.0589));
    const MetadataRef written = Metadata().with({ .date = kDate,
        .describe = QStringLiteral("Summer & sun"),
        .people = QStringList { "Alice", "Bob Smith" },
        .place = place });
    ASSERT_TRUE(writeTagsWithExiftool(written->tagTextsForWriting(), image));

    const QJsonObject tags = readTagsWithExiftool(image);
    // Each person is a separate element, which shows that the names were written as list items and
    // not as one joined text.
    EXPECT_EQ(tags.value("Keywords").toArray(), QJsonArray({ "Alice", "Bob Smith" }));
    EXPECT_EQ(tags.value("Subject").toArray(), QJsonArray({ "Alice", "Bob Smith" }));
    // The location was made by the program and not read from GPS tags, so it brings no time along.
    EXPECT_FALSE(tags.contains("GPSTimeStamp"));

    const MetadataRef read = Metadata::fromTagValues(tagTextsWithExiftool(image));
    EXPECT_EQ(read->date(), kDate);
    EXPECT_EQ(read->describe(), QStringLiteral("Summer & sun"));
    EXPECT_EQ(read->people(), QStringList({ "Alice", "Bob Smith" }));
    // Both pointers are checked before the lines below follow them.
    ASSERT_TRUE(read->place() && read->place()->location());
    EXPECT_EQ(read->place()->sublocation(), QStringLiteral("Grandma's porch"));
    EXPECT_EQ(read->place()->city(), QStringLiteral("Boston"));
    EXPECT_EQ(read->place()->state(), QStringLiteral("MA"));
    EXPECT_EQ(read->place()->country(), QStringLiteral("United States"));
    EXPECT_DOUBLE_EQ(read->place()->location()->latitude(), 42.3601);
    EXPECT_DOUBLE_EQ(read->place()->location()->longitude(), -71.0589);

    // Clearing writes empty values, which delete the tags.
    ASSERT_TRUE(writeTagsWithExiftool(Metadata().with({ .people = QStringList {} })->tagTextsForWriting(), image));
    // Read from the same image that held all the values a moment ago, so a missing name proves a
    // deletion.
    const QJsonObject cleared = readTagsWithExiftool(image);
    // Date and description were not set in the second write, yet their tags go too, because they
    // are always written and are empty here. The city is not in this list, since an unset place
    // writes no tags that would clear it.
    for (const char* name :
        { "DateTimeOriginal", "CreateDate", "Caption-Abstract", "ImageDescription", "Keywords", "Subject" }) {
        EXPECT_FALSE(cleared.contains(name)) << name;
    }
}

}
