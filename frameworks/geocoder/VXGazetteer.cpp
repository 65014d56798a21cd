/*
 * Answers place names and address texts from Marble's placemark caches, held in memory, with an
 * optional table consulted first for whole addresses. The constructor appends every cache to
 * places_ and then builds indexes that store positions in that vector, so places_ must not be
 * reordered or resized afterwards. Queries fold their text with the same function that made the
 * index keys, collect candidates best first and filter them by the regions the hints name. Address
 * search splits the text at commas and treats the parts after a name as its hints. Results are
 * copies, so queries leave the shared data unchanged.
 */
#include "geocoder/VXGazetteer.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>

// Limits are in degrees, negative to the south and west. Code elsewhere keeps pointers to the
// table's entries and compares them by address, so an entry must be passed by reference or
// pointer, not copied.
struct VXGazetteerSubdivision {
    const char* countryCode;
    const char* code;
    const char* name;
    double south, north, west, east;
};

namespace {

// Bounding boxes of the states and territories of the United States, Canada and Australia:
// south, north, west, east. The data gives no state; a box is how a place is put in one.
constexpr VXGazetteerSubdivision subdivisions[] = {
    { "US", "AL", "Alabama", 30.14, 35.01, -88.47, -84.89 },
    { "US", "AK", "Alaska", 51.20, 71.44, -179.15, -129.98 },
    { "US", "AZ", "Arizona", 31.33, 37.00, -114.82, -109.04 },
    { "US", "AR", "Arkansas", 33.00, 36.50, -94.62, -89.64 },
    { "US", "CA", "California", 32.53, 42.01, -124.41, -114.13 },
    { "US", "CO", "Colorado", 36.99, 41.00, -109.06, -102.04 },
    { "US", "CT", "Connecticut", 40.98, 42.05, -73.73, -71.78 },
    { "US", "DE", "Delaware", 38.45, 39.84, -75.79, -75.05 },
    { "US", "DC", "District Of Columbia", 38.79, 39.00, -77.12, -76.91 },
    { "US", "FL", "Florida", 24.40, 31.00, -87.63, -80.03 },
    { "US", "GA", "Georgia", 30.36, 35.00, -85.61, -80.84 },
    { "US", "HI", "Hawaii", 18.91, 22.24, -160.25, -154.81 },
    { "US", "ID", "Idaho", 41.99, 49.00, -117.24, -111.04 },
    { "US", "IL", "Illinois", 36.97, 42.51, -91.51, -87.49 },
    { "US", "IN", "Indiana", 37.77, 41.76, -88.10, -84.78 },
    { "US", "IA", "Iowa", 40.37, 43.50, -96.64, -90.14 },
    { "US", "KS", "Kansas", 36.99, 40.00, -102.05, -94.59 },
    { "US", "KY", "Kentucky", 36.50, 39.15, -89.57, -81.96 },
    { "US", "LA", "Louisiana", 28.93, 33.02, -94.04, -88.82 },
    { "US", "ME", "Maine", 43.06, 47.46, -71.08, -66.95 },
    { "US", "MD", "Maryland", 37.91, 39.72, -79.49, -75.05 },
    { "US", "MA", "Massachusetts", 41.24, 42.89, -73.51, -69.93 },
    { "US", "MI", "Michigan", 41.70, 48.31, -90.42, -82.41 },
    { "US", "MN", "Minnesota", 43.50, 49.38, -97.24, -89.49 },
    { "US", "MS", "Mississippi", 30.17, 35.01, -91.66, -88.10 },
    { "US", "MO", "Missouri", 35.99, 40.61, -95.77, -89.10 },
    { "US", "MT", "Montana", 44.36, 49.00, -116.05, -104.04 },
    { "US", "NE", "Nebraska", 40.00, 43.00, -104.05, -95.31 },
    { "US", "NV", "Nevada", 35.00, 42.00, -120.01, -114.04 },
    { "US", "NH", "New Hampshire", 42.70, 45.31, -72.56, -70.61 },
    { "US", "NJ", "New Jersey", 38.93, 41.36, -75.56, -73.89 },
    { "US", "NM", "New Mexico", 31.33, 37.00, -109.05, -103.00 },
    { "US", "NY", "New York", 40.50, 45.02, -79.76, -71.86 },
    { "US", "NC", "North Carolina", 33.84, 36.59, -84.32, -75.46 },
    { "US", "ND", "North Dakota", 45.94, 49.00, -104.05, -96.55 },
    { "US", "OH", "Ohio", 38.40, 41.98, -84.82, -80.52 },
    { "US", "OK", "Oklahoma", 33.62, 37.00, -103.00, -94.43 },
    { "US", "OR", "Oregon", 41.99, 46.29, -124.57, -116.46 },
    { "US", "PA", "Pennsylvania", 39.72, 42.27, -80.52, -74.69 },
    { "US", "RI", "Rhode Island", 41.15, 42.02, -71.86, -71.12 },
    { "US", "SC", "South Carolina", 32.03, 35.22, -83.35, -78.54 },
    { "US", "SD", "South Dakota", 42.48, 45.95, -104.06, -96.44 },
    { "US", "TN", "Tennessee", 34.98, 36.68, -90.31, -81.65 },
    { "US", "TX", "Texas", 25.84, 36.50, -106.65, -93.51 },
    { "US", "UT", "Utah", 37.00, 42.00, -114.05, -109.04 },
    { "US", "VT", "Vermont", 42.73, 45.02, -73.44, -71.46 },
    { "US", "VA", "Virginia", 36.54, 39.47, -83.68, -75.24 },
    { "US", "WA", "Washington", 45.54, 49.00, -124.85, -116.92 },
    { "US", "WV", "West Virginia", 37.20, 40.64, -82.64, -77.72 },
    { "US", "WI", "Wisconsin", 42.49, 47.08, -92.89, -86.25 },
    { "US", "WY", "Wyoming", 40.99, 45.01, -111.06, -104.05 },
    { "CA", "ON", "Ontario", 41.68, 56.86, -95.16, -74.34 },
    { "CA", "QC", "Quebec", 44.99, 62.59, -79.76, -57.10 },
    { "CA", "BC", "British Columbia", 48.30, 60.00, -139.06, -114.03 },
    { "CA", "AB", "Alberta", 48.99, 60.00, -120.00, -110.00 },
    { "CA", "SK", "Saskatchewan", 49.00, 60.00, -110.00, -101.36 },
    { "CA", "MB", "Manitoba", 48.99, 60.00, -102.03, -88.94 },
    { "CA", "NB", "New Brunswick", 44.60, 48.07, -69.06, -63.77 },
    { "CA", "NS", "Nova Scotia", 43.36, 47.04, -66.42, -59.68 },
    { "CA", "PE", "Prince Edward Island", 45.95, 47.07, -64.42, -61.97 },
    { "CA", "NL", "Newfoundland and Labrador", 46.61, 60.37, -67.80, -52.62 },
    { "CA", "YT", "Yukon", 60.00, 69.65, -141.00, -123.82 },
    { "CA", "NT", "Northwest Territories", 60.00, 78.76, -136.45, -101.98 },
    { "CA", "NU", "Nunavut", 51.64, 83.11, -120.68, -61.19 },
    { "AU", "NSW", "New South Wales", -37.51, -28.16, 140.99, 153.64 },
    { "AU", "VIC", "Victoria", -39.16, -33.98, 140.96, 149.98 },
    { "AU", "QLD", "Queensland", -29.18, -9.14, 137.99, 153.55 },
    { "AU", "SA", "South Australia", -38.06, -25.99, 129.00, 141.00 },
    { "AU", "WA", "Western Australia", -35.13, -13.69, 112.92, 129.00 },
    { "AU", "TAS", "Tasmania", -43.64, -39.57, 143.82, 148.50 },
    { "AU", "NT", "Northern Territory", -26.00, -10.97, 129.00, 138.00 },
    { "AU", "ACT", "Australian Capital Territory", -35.92, -35.12, 148.76, 149.40 },
};

// The edges count as inside, so a point on a common border lies in both boxes. The test does not
// wrap at 180 degrees: west must not exceed east.
bool boxHolds(const VXGazetteerSubdivision& subdivision, double latitude, double longitude)
{
    return latitude >= subdivision.south && latitude <= subdivision.north && longitude >= subdivision.west
        && longitude <= subdivision.east;
}

// The subdivision of the country whose box holds the point; where boxes overlap, the one whose
// centre is nearest relative to its size. None when no box holds it.
const VXGazetteerSubdivision* subdivisionAt(const QString& countryCode, double latitude, double longitude)
{
    const VXGazetteerSubdivision* best = nullptr;
    double bestDistance = 0;
    for (const VXGazetteerSubdivision& subdivision : subdivisions) {
        if (countryCode != QLatin1String(subdivision.countryCode) || !boxHolds(subdivision, latitude, longitude)) {
            continue;
        }
        // Offsets from the centre are measured in half-sizes of the box, so a small state can
        // compete with a large neighbour; the squared sum runs from 0 at the centre to 2 at a
        // corner. Latitude 42.00, longitude -90.00 lies in the boxes of both Illinois and
        // Michigan: Illinois scores about 0.67 + 0.06 = 0.73, Michigan about 0.83 + 0.80 = 1.63,
        // so Illinois is chosen.
        const double halfHeight = (subdivision.north - subdivision.south) / 2;
        const double halfWidth = (subdivision.east - subdivision.west) / 2;
        const double dLatitude = (latitude - (subdivision.south + halfHeight)) / halfHeight;
        const double dLongitude = (longitude - (subdivision.west + halfWidth)) / halfWidth;
        const double distance = dLatitude * dLatitude + dLongitude * dLongitude;
        // The strict comparison leaves the earlier table entry in place on a tie.
        if (!best || distance < bestDistance) {
            best = &subdivision;
            bestDistance = distance;
        }
    }
    return best;
}

// Other names by which people write countries.
constexpr std::pair<const char*, const char*> countryAliases[] = {
    { "USA", "US" },
    { "U.S.A.", "US" },
    { "U.S.", "US" },
    { "United States of America", "US" },
    { "America", "US" },
    { "UK", "GB" },
    { "U.K.", "GB" },
    { "Great Britain", "GB" },
    { "Britain", "GB" },
    { "England", "GB" },
    { "Scotland", "GB" },
    { "Wales", "GB" },
    { "Northern Ireland", "GB" },
    { "Holland", "NL" },
    { "The Netherlands", "NL" },
    { "Czechia", "CZ" },
    { "Myanmar", "MM" },
    { "South Korea", "KR" },
    { "North Korea", "KP" },
    { "Ivory Coast", "CI" },
    { "Vatican", "VA" },
    { "Vatican City", "VA" },
    { "Eswatini", "SZ" },
    { "North Macedonia", "MK" },
    { "Falkland Islands", "FK" },
    { "Deutschland", "DE" },
    { "Österreich", "AT" },
    { "Schweiz", "CH" },
    { "España", "ES" },
    { "Italia", "IT" },
};

// Reads the big-endian stream of a placemark cache.
class CacheReader {
public:
    // Keeps raw pointers into the array without owning it, so the array must outlive the reader
    // and stay unmodified.
    explicit CacheReader(const QByteArray& data)
        : next_(reinterpret_cast<const uchar*>(data.constData()))
        , end_(next_ + data.size())
    {
    }

    // A failed read does not move the position, so this can stay false for good after an error. A
    // loop on atEnd() must also check ok(), or it would not end.
    bool atEnd() const { return next_ == end_; }
    bool ok() const { return ok_; }

    quint32 uint32()
    {
        // take() has already moved past the value, hence the read at next_ - 4. On failure the
        // result is 0, which looks like a real value until ok() is checked.
        if (!take(4)) {
            return 0;
        }
        return qFromBigEndian<quint32>(next_ - 4);
    }
    qint64 int64()
    {
        if (!take(8)) {
            return 0;
        }
        return qFromBigEndian<qint64>(next_ - 8);
    }
    double float64()
    {
        // The byte order is corrected on the integer form, and the bits are then copied into the
        // double; memcpy does this without breaking the aliasing rules.
        const quint64 bits = static_cast<quint64>(int64());
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    void skip(std::size_t count) { take(count); }

    void skipText()
    {
        const quint32 length = uint32();
        // The marker for an absent text is not followed by any bytes; taking it as a length would
        // run past the end and fail the whole file.
        if (ok_ && length != 0xFFFFFFFFu) {
            take(length);
        }
    }

    // A length-prefixed UTF-16 text; the length 0xFFFFFFFF marks an absent one.
    QString text()
    {
        const quint32 length = uint32();
        if (!ok_ || length == 0xFFFFFFFFu) {
            return {};
        }
        // The length counts bytes, two for each UTF-16 unit: 12 gives 6 units, while an odd length
        // can't be valid and marks the stream as failed.
        if (length % 2 != 0 || !take(length)) {
            ok_ = false;
            return {};
        }
        const uchar* start = next_ - length;
        QString result(static_cast<int>(length / 2), Qt::Uninitialized);
        QChar* out = result.data();
        // Units are converted one at a time because the text may start at an odd address, where
        // reading it as an array of 16-bit values would be invalid. The loop fills the whole
        // uninitialised string.
        for (quint32 i = 0; i < length / 2; ++i) {
            out[i] = QChar(qFromBigEndian<quint16>(start + 2 * i));
        }
        return result;
    }

private:
    // Every read goes through here. The count is compared with the bytes left before the pointer
    // moves, so an enormous length from a damaged file can't carry it past the end. A failure is
    // permanent: later reads fail too, which lets callers check ok() once after a group of reads.
    bool take(std::size_t count)
    {
        if (!ok_ || static_cast<std::size_t>(end_ - next_) < count) {
            ok_ = false;
            return false;
        }
        next_ += count;
        return true;
    }

    const uchar* next_;
    const uchar* end_;
    bool ok_ = true;
};

// Both numbers must match before a record is read, because readCache() relies on one fixed order
// and size of fields.
constexpr quint32 cacheMagic = 0x31415926;
constexpr quint32 cacheVersion = 13;

std::optional<VXGazetteerKind> kindOfRole(const QString& role)
{
    // The exact test has to precede the prefix test, or capitals would be taken for ordinary
    // cities. A lone "P" does not start with "PPL" and falls through to the landmarks. An unlisted
    // role gives no kind, and readCache() then leaves the record out.
    if (role == QLatin1String("PPLC")) {
        return VXGazetteerKind::capital;
    }
    if (role.startsWith(QLatin1String("PPL"))) {
        return VXGazetteerKind::city;
    }
    if (role == QLatin1String("S")) {
        return VXGazetteerKind::country;
    }
    if (role == QLatin1String("K")) {
        return VXGazetteerKind::continent;
    }
    if (role == QLatin1String("O")) {
        return VXGazetteerKind::ocean;
    }
    if (role == QLatin1String("H") || role == QLatin1String("V")) {
        return VXGazetteerKind::summit;
    }
    if (role == QLatin1String("P") || role == QLatin1String("M") || role == QLatin1String("A")
        || role == QLatin1String("W")) {
        return VXGazetteerKind::landmark;
    }
    return std::nullopt;
}

// Countries before continents and oceans, those before everything else.
int kindRank(VXGazetteerKind kind)
{
    switch (kind) {
    case VXGazetteerKind::country:
        return 0;
    case VXGazetteerKind::continent:
        return 1;
    case VXGazetteerKind::ocean:
        return 2;
    // Capitals, cities, summits and landmarks share one rank, so among them population decides
    // first.
    default:
        return 3;
    }
}

// Used with std::sort, so it must stay a strict ordering: two places equal in every criterion
// compare false both ways. An unknown population is -1 and therefore sorts after any known one.
// The country code is the last tie-break.
bool isBetter(const VXGazetteerPlace& a, const VXGazetteerPlace& b)
{
    if (kindRank(a.kind) != kindRank(b.kind)) {
        return kindRank(a.kind) < kindRank(b.kind);
    }
    if (a.population != b.population) {
        return a.population > b.population;
    }
    if ((a.kind == VXGazetteerKind::capital) != (b.kind == VXGazetteerKind::capital)) {
        return a.kind == VXGazetteerKind::capital;
    }
    return a.countryCode < b.countryCode;
}

// Drops the words of a region hint that carry digits (postal codes).
QString withoutPostalCodes(const QString& hint)
{
    QStringList kept;
    const QStringList words = hint.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& word : words) {
        // One digit is enough to drop the whole word: "MA 02215" becomes "MA", and a hint made up
        // of numbers alone becomes empty.
        if (std::none_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); })) {
            kept << word;
        }
    }
    return kept.join(QLatin1Char(' '));
}

} // namespace

QString VXGazetteer::defaultPlacemarkFolder()
{
    return QStringLiteral("/usr/share/marble/data/placemarks");
}

VXGazetteer::VXGazetteer(const QString& placemarkFolder, std::shared_ptr<const VXGazetteerTable> table)
    : table_(std::move(table))
{
    // The order of the files matters: when several country records share a code, buildIndex()
    // takes the country's name from the first one read.
    for (const char* file : { "boundaryplacemarks.cache", "cityplacemarks.cache", "elevplacemarks.cache",
             "otherplacemarks.cache", "baseplacemarks.cache" }) {
        readCache(placemarkFolder + QLatin1Char('/') + QLatin1String(file));
    }
    // Indexing waits until all files are in, since a place in one file may need its country's name
    // from another.
    buildIndex();
}

// The language guarantees that the static is made once even if several threads arrive together;
// the others wait while the first reads the caches.
const VXGazetteer& VXGazetteer::shared()
{
    // Never destroyed: geocoder threads may still read it while the process ends.
    static const VXGazetteer* const gazetteer = new VXGazetteer;
    return *gazetteer;
}

void VXGazetteer::readCache(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    const QByteArray data = file.readAll();
    CacheReader reader(data);
    // A file too short for its header reads as 0 and fails this test as well. Nothing has been
    // added to places_ at this point, so returning needs no undo.
    if (reader.uint32() != cacheMagic || reader.uint32() != cacheVersion) {
        return;
    }
    constexpr double degreesPerRadian = 180.0 / std::numbers::pi;
    const std::size_t firstOfFile = places_.size();
    // The divisor is a capacity estimate: 800,000 bytes reserve room for 10,000 more places. A
    // poor estimate costs memory or reallocations, not correctness.
    places_.reserve(firstOfFile + static_cast<std::size_t>(data.size()) / 80);
    // The reads below follow the order of the fields in the file. Fields that are not kept must
    // still be skipped, or every later value would be read from the wrong position.
    while (!reader.atEnd()) {
        VXGazetteerPlace place;
        place.name = reader.text().simplified();
        // Longitude comes before latitude, and both are stored in radians: 1.5708 becomes about 90
        // degrees.
        place.longitude = reader.float64() * degreesPerRadian;
        place.latitude = reader.float64() * degreesPerRadian;
        reader.skip(8); // altitude
        const QString role = reader.text();
        reader.skipText(); // description
        place.countryCode = reader.text().toUpper();
        reader.skipText(); // state, not filled in by the data
        reader.skip(8);    // area
        place.population = reader.int64();
        reader.skip(3);
        // Checked before any value is used, since failed reads hand back zeros and empty texts.
        // Cutting places_ back to its old size also removes the good records already read from
        // this file, and keeps those of earlier files.
        if (!reader.ok()) {
            places_.resize(firstOfFile); // a damaged file adds nothing
            return;
        }
        const auto kind = kindOfRole(role);
        // The record has been consumed completely, so the loop can pass over it and continue at
        // the next one.
        if (!kind || place.name.isEmpty() || !std::isfinite(place.latitude) || !std::isfinite(place.longitude)) {
            continue;
        }
        place.kind = *kind;
        // Zero and negative counts become the single value -1, so isBetter() treats all unknown
        // populations alike.
        if (place.population <= 0) {
            place.population = -1;
        }
        places_.push_back(std::move(place));
    }
}

void VXGazetteer::buildIndex()
{
    // This pass must finish before the next, because a place can come earlier in places_ than its
    // country's record. The first record of each two-letter code wins.
    for (const VXGazetteerPlace& place : places_) {
        if (place.kind == VXGazetteerKind::country && place.countryCode.size() == 2
            && !countryNameByCode_.contains(place.countryCode)) {
            countryNameByCode_.insert(place.countryCode, place.name);
        }
    }
    for (VXGazetteerPlace& place : places_) {
        // A code without a country record leaves the name empty.
        place.country = countryNameByCode_.value(place.countryCode);
    }

    for (std::uint32_t index = 0; index < places_.size(); ++index) {
        const QString key = normalizedName(places_[index].name);
        if (key.isEmpty()) {
            continue;
        }
        // Positions are stored, not pointers or copies; several places of one name share an entry.
        byName_[key].push_back(index);
        if (places_[index].kind == VXGazetteerKind::country) {
            countryCodeByName_.insert(key, places_[index].countryCode);
        }
    }
    // Aliases go in after the cache names, so an alias replaces any country code already stored
    // under its key. The table's text is UTF-8 because of names such as "Österreich".
    for (const auto& [alias, code] : countryAliases) {
        const QString key = normalizedName(QString::fromUtf8(alias));
        const QString countryCode = QString::fromLatin1(code);
        countryCodeByName_.insert(key, countryCode);
        // A cached place that bears the alias as its own name keeps the entry to itself. Otherwise
        // the alias leads to the first record of its country, so "Holland" can find the
        // Netherlands as a place and not merely serve as a region hint.
        if (byName_.contains(key)) {
            continue;
        }
        for (std::uint32_t index = 0; index < places_.size(); ++index) {
            if (places_[index].kind == VXGazetteerKind::country && places_[index].countryCode == countryCode) {
                byName_[key].push_back(index);
                break;
            }
        }
    }

    sortedNames_.reserve(places_.size());
    // Each name's list is put in order once here, so an exact match in matches() needs no sorting.
    for (auto entry = byName_.begin(); entry != byName_.end(); ++entry) {
        std::sort(entry->begin(), entry->end(),
            [this](std::uint32_t a, std::uint32_t b) { return isBetter(places_[a], places_[b]); });
        for (std::uint32_t index : *entry) {
            sortedNames_.emplace_back(entry.key(), index);
        }
    }
    // Sorting by name, then position, puts names with a common beginning side by side for the
    // binary search in matches(). The best-first order is lost in this list.
    std::sort(sortedNames_.begin(), sortedNames_.end());
}

QString VXGazetteer::normalizedName(const QString& name)
{
    // ASCII text has nothing to decompose, so that step is skipped for it. For other text, form KD
    // splits "ü" into "u" and a combining mark, which the loop drops: "München" becomes "munchen".
    const bool isAscii = std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; });
    const QString decomposed = isAscii ? name : name.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    bool pendingSpace = false;
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing) {
            continue;
        }
        if (c == QLatin1Char('\'') || c == QChar(0x2019)) {
            continue; // "Cote d'Ivoire" and "Cote dIvoire" alike
        }
        // A space is written only when another letter or digit follows, so runs of punctuation
        // shrink to one space and none is left at either end.
        if (!c.isLetterOrNumber()) {
            pendingSpace = true;
            continue;
        }
        if (pendingSpace && !folded.isEmpty()) {
            folded += QLatin1Char(' ');
        }
        pendingSpace = false;
        folded += c.toCaseFolded();
    }

    // Initials run together: "D.C." and "DC" alike.
    QStringList words;
    // Remembers whether the previous word was a single letter, so runs of any length join:
    // "U.S.A." arrives as "u s a" and leaves as "usa". "Washington, D.C." becomes "washington dc".
    bool lastIsInitials = false;
    for (const QString& word : folded.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const bool isInitial = word.size() == 1 && word[0].isLetter();
        if (isInitial && lastIsInitials) {
            words.last() += word;
        } else {
            words << word;
        }
        lastIsInitials = isInitial;
    }
    // Whole words are compared, so "st" inside "augusta" stays. Index keys and queries both pass
    // through here, which is how "St. Louis" and "Saint Louis" meet; a change to these rules
    // affects both sides together.
    for (QString& word : words) {
        if (word == QLatin1String("st")) {
            word = QStringLiteral("saint");
        } else if (word == QLatin1String("mt")) {
            word = QStringLiteral("mount");
        } else if (word == QLatin1String("ft")) {
            word = QStringLiteral("fort");
        }
    }
    return words.join(QLatin1Char(' '));
}

// Returns every reading of the hint, countries before subdivisions. "WA" names both Washington and
// Western Australia, and "Georgia" can be a country as well as a state; the caller accepts a place
// that fits any one of them. An empty result means that the hint names no known region.
std::vector<VXGazetteer::Region> VXGazetteer::regionsNamed(const QString& hint) const
{
    std::vector<Region> regions;
    const QString withoutCodes = withoutPostalCodes(hint);
    const QString key = normalizedName(withoutCodes);
    if (key.isEmpty()) {
        return regions;
    }
    // Codes compare by their letters alone: "MT" is Montana, though "Mt" spells out "Mount".
    QString code;
    // Keeping letters alone makes "D.C." and "dc" both "DC". A full name gives a long string such
    // as "NEWYORK", which matches no code.
    for (const QChar c : withoutCodes) {
        if (c.isLetter()) {
            code += c.toUpper();
        }
    }
    if (const auto country = countryCodeByName_.constFind(key); country != countryCodeByName_.cend()) {
        regions.push_back({ *country, {} });
    }
    if (code.size() == 2 && countryNameByCode_.contains(code)) {
        regions.push_back({ code, {} });
    }
    for (const VXGazetteerSubdivision& subdivision : subdivisions) {
        if (key == normalizedName(QLatin1String(subdivision.name)) || code == QLatin1String(subdivision.code)) {
            regions.push_back({ QString::fromLatin1(subdivision.countryCode), &subdivision });
        }
    }
    return regions;
}

// A subdivision is tested by its box alone, so a place just over the border may pass; matches()
// puts such places after the better ones.
bool VXGazetteer::isInside(const VXGazetteerPlace& place, const Region& region) const
{
    if (place.countryCode != region.countryCode) {
        return false;
    }
    return !region.subdivision || boxHolds(*region.subdivision, place.latitude, place.longitude);
}

std::vector<VXGazetteerPlace> VXGazetteer::matches(
    const QString& name, const QStringList& hints, bool byWordPrefix) const
{
    QString key = normalizedName(name);
    // The full text is tried first so that an indexed name containing digits can still be found;
    // words with digits are dropped only when that fails.
    if (!byName_.contains(key)) {
        key = normalizedName(withoutPostalCodes(name)); // "80331 München"
    }
    if (key.isEmpty()) {
        return {};
    }
    std::vector<std::uint32_t> candidates;
    if (const auto exact = byName_.constFind(key); exact != byName_.cend()) {
        candidates = *exact;
    } else if (byWordPrefix && regionsNamed(name).empty()) {
        // "Texas" is a region, not the start of "Texas City".
        const QString prefix = key + QLatin1Char(' ');
        // The space at the end of the prefix keeps matches to whole words: "frankfurt " finds
        // "frankfurt am main" but not "frankfurter". Pairing it with 0, the lowest position, makes
        // the search land on the first such name.
        for (auto entry
             = std::lower_bound(sortedNames_.begin(), sortedNames_.end(), std::pair<QString, std::uint32_t>(prefix, 0));
             entry != sortedNames_.end() && entry->first.startsWith(prefix); ++entry) {
            candidates.push_back(entry->second);
        }
        // The range was collected in alphabetical order and has to be ranked again.
        std::sort(candidates.begin(), candidates.end(),
            [this](std::uint32_t a, std::uint32_t b) { return isBetter(places_[a], places_[b]); });
    }

    // Each inner list holds the alternative readings of one hint. A place must fit at least one
    // reading of every hint kept here; hints that name no region are left out and so do not
    // restrict anything.
    std::vector<std::vector<Region>> regionHints;
    for (const QString& hint : hints) {
        std::vector<Region> regions = regionsNamed(hint);
        if (!regions.empty()) {
            regionHints.push_back(std::move(regions));
        }
    }

    // A state's box also covers bits of its neighbours: places nearest to the centre of the one
    // named come before the others inside its box.
    std::vector<VXGazetteerPlace> nearest;
    std::vector<VXGazetteerPlace> others;
    for (std::uint32_t index : candidates) {
        // A copy, because the state is filled in for this answer alone and places_ is shared
        // between threads.
        VXGazetteerPlace place = places_[index];
        bool insideAll = true;
        bool inNamedState = true;
        for (const std::vector<Region>& regions : regionHints) {
            // The first reading that holds the place is used. With the hint "CA", a place in the
            // United States fails the reading as Canada and is then tested against California.
            const auto region
                = std::find_if(regions.begin(), regions.end(), [&](const Region& r) { return isInside(place, r); });
            if (region == regions.end()) {
                insideAll = false;
                break;
            }
            if (!region->subdivision) {
                continue;
            }
            // Both pointers refer to entries of the same static table, so comparing addresses is
            // enough. The state is filled in only when the centre test agrees with the hint;
            // otherwise the place stays in the answer but moves to the second group.
            if (subdivisionAt(place.countryCode, place.latitude, place.longitude) == region->subdivision) {
                place.state = QString::fromLatin1(region->subdivision->name);
            } else {
                inNamedState = false;
            }
        }
        if (insideAll) {
            (inNamedState ? nearest : others).push_back(std::move(place));
        }
    }
    // Both groups were filled in candidate order, so each remains best first after joining.
    nearest.insert(nearest.end(), std::make_move_iterator(others.begin()), std::make_move_iterator(others.end()));
    return nearest;
}

std::vector<VXGazetteerPlace> VXGazetteer::lookup(const QString& name, const QString& regionHint) const
{
    return matches(name, regionHint.split(QLatin1Char(','), Qt::SkipEmptyParts), true);
}

std::vector<VXGazetteerPlace> VXGazetteer::search(const QString& address) const
{
    std::optional<VXGazetteerPlace> fromTable;
    if (table_) {
        // A table result counts only when it is local and has both coordinates, since the values
        // are dereferenced below and compared with those of the caches.
        if (const auto place = table_->resolve(address);
            place && place->isLocal() && place->latitude && place->longitude) {
            VXGazetteerPlace found;
            found.name = place->name;
            found.kind = place->city.isEmpty() ? VXGazetteerKind::landmark : VXGazetteerKind::city;
            found.latitude = *place->latitude;
            found.longitude = *place->longitude;
            found.countryCode = place->countryCode;
            // The caches' name for the country is preferred, so that table and cache results spell
            // it alike; the table's own name serves when the code is unknown here.
            found.country = countryNameByCode_.value(place->countryCode, place->country);
            found.state = place->state;
            fromTable = std::move(found);
        }
    }
    // The caches are searched even after a table hit, so that other places of the same name can
    // follow it.
    std::vector<VXGazetteerPlace> found = searchCaches(address);
    if (!fromTable) {
        return found;
    }
    // The caches' own record of the same place gives way to the table's.
    const QString key = normalizedName(fromTable->name);
    // The name and both coordinates must agree: latitudes 48.14 and 48.35 can be the same place,
    // while 48.14 and 49.00 are 0.86 apart and both stay in the answer.
    std::erase_if(found, [&](const VXGazetteerPlace& place) {
        return normalizedName(place.name) == key && std::abs(place.latitude - fromTable->latitude) < 0.5
            && std::abs(place.longitude - fromTable->longitude) < 0.5;
    });
    found.insert(found.begin(), std::move(*fromTable));
    return found;
}

std::vector<VXGazetteerPlace> VXGazetteer::searchCaches(const QString& address) const
{
    QStringList parts;
    for (const QString& part : address.split(QLatin1Char(','))) {
        if (!part.trimmed().isEmpty()) {
            parts << part.trimmed();
        }
    }
    // From the first part on; at each, names that themselves hold commas
    // ("Washington, D.C.") before the part alone.
    for (int first = 0; first < parts.size(); ++first) {
        // Tries the longest run of parts first and hands the rest over as hints. For "10 Main St,
        // Boston, MA 02215, USA", once no run from the street part matches, "Boston, MA 02215,
        // USA" and "Boston, MA 02215" are tried, then "Boston" with the hints "MA 02215" and
        // "USA".
        for (int end = parts.size(); end > first; --end) {
            // Matching by first words is allowed for a single part only; a joined run has to match
            // a name in full.
            const bool single = end == first + 1;
            std::vector<VXGazetteerPlace> found
                = matches(parts.mid(first, end - first).join(QLatin1String(", ")), parts.mid(end), single);
            // The first run with a result ends the search, so results from different parts are not
            // mixed.
            if (!found.empty()) {
                return found;
            }
        }
    }
    return {};
}

VXPlacemark VXGazetteer::placemark(const VXGazetteerPlace& place)
{
    VXPlacemark placemark;
    placemark.location = VXLocation::locationUsingLatitude(place.latitude, place.longitude);
    placemark.name = place.name;
    placemark.isoCountryCode = place.countryCode;
    placemark.country = place.country;
    // There is no default case, so a compiler can warn when a new kind is not handled here.
    switch (place.kind) {
    case VXGazetteerKind::city:
    case VXGazetteerKind::capital:
        placemark.locality = place.name;
        placemark.administrativeArea = place.state;
        break;
    case VXGazetteerKind::country:
        // A country's own record name replaces the name looked up by code, which may be empty or
        // come from another record with that code.
        placemark.country = place.name;
        break;
    case VXGazetteerKind::ocean:
        placemark.ocean = place.name;
        break;
    case VXGazetteerKind::continent:
    case VXGazetteerKind::summit:
    case VXGazetteerKind::landmark:
        placemark.areasOfInterest = QStringList { place.name };
        break;
    }
    return placemark;
}
