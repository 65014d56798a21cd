/*
 * Takes a set of calendar days through five ways a date can enter the metadata, writes each result
 * into a small TIFF and checks what two outside tools read back. The days are those common to all
 * zones plus the ones listed for the zone in TZ. dateAfter yields the date for one road and day,
 * the test body writes it to a file named after both, and datesInFiles then reads all the files in
 * one go. Suite set-up has to come first, since it fixes the zone and the locale that parsing and
 * formatting run under.
 */
#include "AppLogic/Data/DescribeData.h"
#include "AppLogic/Data/SettingsData.h"
#include "AppLogic/Reducers/DescriptionCases.h"
#include "config/Settings.h"
#include "eventtext/VXEventParser.h"
#include "metadata/ReadableMetadata.h"
#include "metadata/TestExif.h"

#include "TestImages.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cstdio>
#include <ctime>
#include <map>

// A print's date reaches the file as the day the user gave, on every road, in the time zone the
// process runs in: CTest runs this once per zone with TZ set, so that the C library, ICU and Qt
// all read that zone from the start.

namespace {

// The numeric value goes into the name of each saved file, so typedShort on 4 July 1865 is saved
// as 0-18650704.tif.
enum class Road { typedShort, typedMedium, description, recent, frontTags };

// The test loops over this array and not over the enum, so a new road is exercised only once it is
// listed here as well.
const Road allRoads[] = { Road::typedShort, Road::typedMedium, Road::description, Road::recent, Road::frontTags };

const char* roadName(Road road)
{
    switch (road) {
    case Road::typedShort:
        return "typed short form";
    case Road::typedMedium:
        return "typed medium form";
    case Road::description:
        return "description";
    case Road::recent:
        return "recent value";
    case Road::frontTags:
        return "front's tags";
    }
    return "";
}

// One calendar day to test. The note appears only in the printed table and does not affect the
// checks.
struct Day {
    QDate day;
    QTime frontTime; // the time of day in the front's own tags
    const char* note;
};

// These days must not occur in zoneDays too, because the front files are named by date alone. The
// two 02:30 times fall on clock changes in some zones: New York skips that time on 31 March 1918,
// Berlin on 31 March 2019.
const Day everyZoneDays[] = {
    { QDate(1865, 7, 4), QTime(0, 0), "" },
    { QDate(1918, 3, 31), QTime(2, 30), "" },
    { QDate(1944, 6, 6), QTime(0, 0), "" },
    { QDate(1950, 7, 4), QTime(0, 0), "" },
    { QDate(1965, 7, 14), QTime(0, 0), "" },
    { QDate(1985, 7, 4), QTime(0, 0), "" },
    { QDate(2019, 3, 31), QTime(2, 30), "" },
};

// Days each zone skips or repeats a wall-clock time on, with a time that is skipped or repeated.
const std::map<QString, std::vector<Day>> zoneDays = {
    { "America/New_York",
        { { QDate(2019, 3, 10), QTime(2, 30), "skipped" }, { QDate(2019, 11, 3), QTime(1, 30), "repeated" } } },
    { "Europe/Berlin",
        { { QDate(1980, 4, 6), QTime(2, 30), "skipped" }, { QDate(2019, 10, 27), QTime(2, 30), "repeated" } } },
    { "Europe/London",
        { { QDate(1916, 5, 21), QTime(2, 30), "skipped" }, { QDate(2019, 10, 27), QTime(1, 30), "repeated" } } },
    { "Australia/Sydney",
        { { QDate(2019, 10, 6), QTime(2, 30), "skipped" }, { QDate(2019, 4, 7), QTime(2, 30), "repeated" } } },
    { "Asia/Kolkata",
        { { QDate(1942, 9, 1), QTime(0, 30), "skipped" }, { QDate(1942, 5, 14), QTime(23, 30), "repeated" } } },
    { "America/Sao_Paulo",
        { { QDate(2018, 11, 4), QTime(0, 0), "skipped" }, { QDate(2019, 2, 16), QTime(23, 30), "repeated" } } },
    { "UTC", {} },
};

// Indexed by month() - 1, so only valid dates may be looked up. The names are spelled out here so
// that the expected text does not depend on a locale.
const char* const monthNames[] = { "January", "February", "March", "April", "May", "June", "July", "August",
    "September", "October", "November", "December" };

// Month, day and year without padding, so 4 July 1865 becomes 7/4/1865.
QString shortText(const QDate& day)
{
    return QStringLiteral("%1/%2/%3").arg(day.month()).arg(day.day()).arg(day.year());
}

// Cuts the month name to three letters, giving Jul 4, 1865. It serves both as typed input and as
// the text the medium formatter is expected to show, so a change here alters both sides.
QString mediumText(const QDate& day)
{
    return QStringLiteral("%1 %2, %3")
        .arg(QString::fromLatin1(monthNames[day.month() - 1]).left(3))
        .arg(day.day())
        .arg(day.year());
}

// The Exif form of a date and time, such as 1865:07:04 00:00:00. It carries no zone, and so can
// also name a time that the zone skips.
QString tagText(const QDate& day, const QTime& time)
{
    return day.toString(QStringLiteral("yyyy:MM:dd")) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
}

// Reads the environment on each call, so after suite set-up it also returns the default put in
// there. The result is the key into zoneDays.
QString zoneName()
{
    return qEnvironmentVariable("TZ");
}

// What the writing pass records for one road and day, kept until the tools have read all the files
// and the comparison can run.
struct Saved {
    Day day;
    Road road;
    QString expected;
    QString shown; // what the field or the recent list shows; empty where nothing is shown
    QString path;
};

class WallClockDates : public ::testing::Test {
protected:
    // The order matters: TZ gets its default first, then tzset makes the C library reread it, and
    // ICU is given the same name. The US locale is needed because the typed and shown texts have
    // the month before the day.
    static void SetUpTestSuite()
    {
        if (zoneName().isEmpty()) {
            qputenv("TZ", "America/New_York");
        }
        ::tzset();
        icu::TimeZone::adoptDefault(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneName().toStdString())));
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale::getUS(), status);
    }

    // Holds the blank image, the fronts and the saved files, and deletes them when the fixture is
    // destroyed, so the paths are good only within the test.
    QTemporaryDir folder;
};

// The date of a metadata value after the road, or none when the road found no date.
std::optional<QDateTime> dateAfter(Road road, const Day& day, const QString& front)
{
    const ReadableMetadataRef blank = ReadableMetadata::fromFile(std::make_shared<const Metadata>());
    switch (road) {
    case Road::typedShort:
    case Road::typedMedium: {
        // A null result means the text was not accepted as a date, and is passed on as no date.
        const ReadableMetadataRef typed
            = blank->withDateText(road == Road::typedShort ? shortText(day.day) : mediumText(day.day));
        return typed ? typed->metadata()->date() : std::nullopt;
    }
    case Road::description:
    case Road::recent: {
        // Built once, on the first call that needs it, and reused for the later days. That call
        // comes from the test body, so the zone and locale are already set.
        static const auto parser = VXEventParser::parserUsingConfiguration(Settings::program().textRecognitionConfig,
            VXPeopleEntitled::entitledUsingPeople(QStringList(), VXRelationshipDictionary()));
        const QString text = QStringLiteral("Picnic at the lake on %1 %2, %3")
                                 .arg(QString::fromLatin1(monthNames[day.day.month() - 1]))
                                 .arg(day.day.day())
                                 .arg(day.day.year());
        const std::shared_ptr<const VXParserResult> result = parser ? parser->parseNow(text) : nullptr;
        if (!result || !result->date()) {
            return std::nullopt;
        }
        std::optional<QDateTime> date = result->date();
        if (road == Road::recent) {
            // Applied once, kept in the settings record, read back at the next start and chosen.
            RecentlyUsedNLTTags applied;
            // The list starts empty, so after the round trip through JSON the front entry is the
            // date just added. If encoding or decoding fails, the road counts as having found no
            // date.
            applied.addRecent(std::nullopt, date, nullptr);
            const std::optional<QByteArray> json = applied.encodeJson();
            QString error;
            const auto stored = json ? RecentlyUsedNLTTags::decodeJson(*json, error) : nullptr;
            if (!stored || stored->dates.empty()) {
                return std::nullopt;
            }
            date = stored->dates.front();
        }
        // Both roads end here: description hands over the parser's date directly, recent the one
        // that came back from the stored record.
        const ReadableMetadataRef described = applyDescribeData(blank, std::nullopt, nullptr, date, std::nullopt);
        return described ? described->metadata()->date() : std::nullopt;
    }
    case Road::frontTags: {
        const auto tags = TestExif::shared().readTagsForKeys(TestExif::imageMetadataKeys(), front);
        return tags ? Metadata::fromTags(*tags)->date() : std::nullopt;
    }
    }
    return std::nullopt;
}

// The dates of the files, by path: exiftool's two date tags and exiv2's original date.
struct FileDates {
    QString original;
    QString created;
    QString exiv2Original;
};

// Runs each tool once for the whole list. The results of both meet in one map entry because both
// report the path as it was passed in.
std::map<QString, FileDates> datesInFiles(const QStringList& paths)
{
    std::map<QString, FileDates> found;
    const std::optional<QString> json = runExiftool(QStringList { "-j", "-DateTimeOriginal", "-CreateDate" } + paths);
    // When exiftool gave no output, the empty text parses to an empty array and no entries are
    // added.
    for (const QJsonValue& entry : QJsonDocument::fromJson(json.value_or(QString()).toUtf8()).array()) {
        const QJsonObject tags = entry.toObject();
        FileDates& dates = found[tags.value("SourceFile").toString()];
        dates.original = tags.value("DateTimeOriginal").toString();
        dates.created = tags.value("CreateDate").toString();
    }
    QProcess exiv2;
    exiv2.start("exiv2", QStringList { "-q", "-PEkv", "-K", "Exif.Photo.DateTimeOriginal" } + paths);
    exiv2.waitForFinished(60000);
    for (const QString& line : QString::fromUtf8(exiv2.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList pieces = line.split(' ', Qt::SkipEmptyParts);
        // A usable line splits into path, key, date and time, and the last two are joined again
        // with a space. Lines with another number of pieces are passed over.
        if (pieces.size() == 4) {
            found[pieces[0]].exiv2Original = pieces[2] + ' ' + pieces[3];
        }
    }
    return found;
}

}

TEST_F(WallClockDates, EveryRoadWritesTheDayGiven)
{
    const auto zone = zoneDays.find(zoneName());
    // Stops the test before the iterator is used below. A zone without clock changes still needs
    // an entry, as UTC has with its empty list.
    ASSERT_NE(zone, zoneDays.end()) << "no table for the zone " << zoneName().toStdString();
    std::vector<Day> days(std::begin(everyZoneDays), std::end(everyZoneDays));
    days.insert(days.end(), zone->second.begin(), zone->second.end());

    // The fronts, with the dates in their tags, in the one tag session of this run.
    TestTiff blank;
    blank.width = 8;
    blank.height = 8;
    writeTestTiff(folder.filePath("blank.tif"), blank);
    std::map<QDate, QString> fronts;
    for (const Day& day : days) {
        // The quoted parts of the pattern are literal text, giving front-18650704.tif. QFile::copy
        // does not overwrite, so a day listed twice would fail the assertion that follows.
        const QString front = folder.filePath(day.day.toString("'front-'yyyyMMdd'.tif'"));
        ASSERT_TRUE(QFile::copy(folder.filePath("blank.tif"), front));
        const QString text = tagText(day.day, day.frontTime);
        ASSERT_TRUE(
            TestExif::shared().writeTags(etagsOf({ { "DateTimeOriginal", text }, { "CreateDate", text } }), front));
        fronts[day.day] = front;
    }

    std::vector<Saved> saved;
    for (const Day& day : days) {
        for (const Road road : allRoads) {
            const std::optional<QDateTime> date = dateAfter(road, day, fronts[day.day]);
            const QString path = folder.filePath(
                QStringLiteral("%1-%2.tif").arg(static_cast<int>(road)).arg(day.day.toString("yyyyMMdd")));
            // Front tags keep their own time of day, described and recent dates are expected at
            // noon, typed ones at midnight. For 10 March 2019 in New York that means 02:30, 12:00
            // and 00:00. Midnight is expected in the file even where the zone skips it, as in Sao
            // Paulo on 4 November 2018.
            const QTime time = road == Road::frontTags              ? day.frontTime
                : road == Road::description || road == Road::recent ? QTime(12, 0)
                                                                    : QTime(0, 0);
            Saved entry { day, road, tagText(day.day, time), QString(), path };
            // Without a date no file is made, but the entry is still saved, so the road shows up
            // in the table and fails the comparisons below.
            if (date) {
                entry.shown = ReadableMetadata::mediumDateFormatter().format(*date);
                const MetadataRef metadata = Metadata().with({ .date = date });
                ASSERT_TRUE(QFile::copy(folder.filePath("blank.tif"), path));
                EXPECT_TRUE(TestExif::shared().writeTags(metadata->tagsForWriting(), path));
            }
            saved.push_back(entry);
        }
    }

    QStringList paths;
    for (const Saved& entry : saved) {
        // Leaves out roads that produced no file, so the tools are only given paths that exist.
        if (QFile::exists(entry.path)) {
            paths << entry.path;
        }
    }
    const std::map<QString, FileDates> inFiles = datesInFiles(paths);
    std::printf("%-18s | %-10s | %-8s | %-18s | %-19s | %-19s | %s\n", "zone", "date", "note", "road", "exiftool",
        "exiv2", "shown");
    for (const Saved& entry : saved) {
        const auto found = inFiles.find(entry.path);
        // A file the tools did not report gets empty dates, which print as (none) and cannot equal
        // the expected text.
        const FileDates dates = found == inFiles.end() ? FileDates {} : found->second;
        std::printf("%-18s | %-10s | %-8s | %-18s | %-19s | %-19s | %s\n", qPrintable(zoneName()),
            qPrintable(entry.day.day.toString(Qt::ISODate)), entry.day.note, roadName(entry.road),
            qPrintable(dates.original.isEmpty() ? QStringLiteral("(none)") : dates.original),
            qPrintable(dates.exiv2Original.isEmpty() ? QStringLiteral("(none)") : dates.exiv2Original),
            qPrintable(entry.shown));
        const std::string trace = entry.day.day.toString(Qt::ISODate).toStdString() + " " + roadName(entry.road);
        // These are expectations and not assertions, so one wrong road does not hide the rows and
        // failures of the others.
        EXPECT_EQ(dates.original, entry.expected) << trace;
        EXPECT_EQ(dates.created, entry.expected) << trace;
        EXPECT_EQ(dates.exiv2Original, entry.expected) << trace;
        // The field and the recent values show the day the file holds.
        EXPECT_EQ(entry.shown, mediumText(entry.day.day)) << trace;
    }
}
