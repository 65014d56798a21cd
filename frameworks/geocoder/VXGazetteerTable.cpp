/*
 * Resolves a place name or address text to one place, offline. The place rows are loaded once per
 * process into hashes shared by the tables of all languages, while each table holds its own
 * country names from ICU. A lookup splits the text into a name and hints, turns the hints into
 * region filters, and then tries landmarks, countries, cities and states in that order. Both the
 * loading and the lookups go through nameKey(), so a change to its folding changes what matches
 * everywhere.
 */
#include "geocoder/VXGazetteerTable.h"

#include <QFile>
#include <QSet>
#include <QStringList>

#include <unicode/locid.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace gazetteertable {

// Passes the length along because an ICU buffer need not end in a null character; the QString
// holds its own copy, so the ICU string may go away afterwards.
QString fromIcu(const icu::UnicodeString& text)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.getBuffer()), text.length());
}

struct City {
    QString name;
    QString state;
    QString countryCode;
    double latitude = 0;
    double longitude = 0;
    // Decides between cities of the same name, and whether a city comes before a state of its
    // name.
    quint32 population = 0;
};

struct Landmark {
    QString name;
    QString state;
    QString countryCode;
    double latitude = 0;
    double longitude = 0;
};

// A state or province, or with an empty state a country.
struct Region {
    QString countryCode;
    QString state;
};

// The hashes are keyed by nameKey() and hold positions in `cities` and `landmarks`. The vectors
// are only appended to while loading, so a position stays valid; sorting them or removing an entry
// would break every hash.
struct PlaceData {
    std::vector<City> cities;
    QHash<QString, std::vector<std::size_t>> cityByName;
    // Consulted only when neither the common nor the former names know the key, so a small city's
    // alias cannot hide a city really called that.
    QHash<QString, std::vector<std::size_t>> cityByOtherName;
    // Looked up together with cityByName, with population deciding between the two.
    QHash<QString, std::vector<std::size_t>> cityByFormerName;
    std::vector<Landmark> landmarks;
    QHash<QString, std::vector<std::size_t>> landmarkByName;
    // One key can stand for several regions, such as a state and a country of the same name.
    QHash<QString, std::vector<Region>> regionByName;
};

namespace {

    // Drops the official prefix for display: "Free and Sovereign State of Oaxaca" is shown as
    // "Oaxaca". The stored state keeps its full form, which is what sameState() compares.
    QString stateShown(const QString& state)
    {
        for (const QString& prefix : { QStringLiteral("Free and Sovereign State of "), QStringLiteral("State of ") }) {
            if (state.startsWith(prefix)) {
                return state.mid(prefix.size());
            }
        }
        return state;
    }

    // Calls `takeRow` with the tab-separated fields of each line of the table that is neither empty
    // nor a comment ("#"); the fields view the file's text, which lives for the call.
    template <class TakeRow>
    void forEachRow(const QString& path, TakeRow takeRow)
    {
        QFile file(path);
        // A table that cannot be opened counts as one without rows, so lookups then find nothing
        // in it instead of failing.
        if (!file.open(QIODevice::ReadOnly)) {
            return;
        }
        const QString text = QString::fromUtf8(file.readAll());
        std::vector<QStringView> fields;
        for (qsizetype start = 0; start < text.size();) {
            qsizetype end = text.indexOf(QChar('\n'), start);
            // The last line may lack its newline; it then ends with the text, and start moves past
            // the size, which ends the loop.
            if (end < 0) {
                end = text.size();
            }
            const QStringView line = QStringView(text).mid(start, end - start);
            start = end + 1;
            if (line.isEmpty() || line.startsWith(QChar('#'))) {
                continue;
            }
            fields.clear();
            // Empty fields are kept, so "a\t\tb" gives three fields and the later columns stay at
            // their positions. The field after the last tab is added before the loop stops.
            for (qsizetype fieldStart = 0;;) {
                const qsizetype tab = line.indexOf(QChar('\t'), fieldStart);
                fields.push_back(line.mid(fieldStart, (tab < 0 ? line.size() : tab) - fieldStart));
                if (tab < 0) {
                    break;
                }
                fieldStart = tab + 1;
            }
            takeRow(std::as_const(fields));
        }
    }

    QStringList splitList(QStringView field)
    {
        QStringList parts;
        for (const QStringView part : field.split(QChar(';'), Qt::SkipEmptyParts)) {
            parts << part.toString();
        }
        return parts;
    }

    // Files a region under one of its names. A name whose key is empty, such as one made only of
    // periods, is left out, since it could never be looked up.
    void addRegion(PlaceData& data, const QString& name, const Region& region)
    {
        const QString key = VXGazetteerTable::nameKey(name);
        if (key.isEmpty()) {
            return;
        }
        auto& regions = data.regionByName[key];
        // Callers add a state under its full and its shown name, which are often the same, and
        // several rows can repeat a name; without this check the region would be listed twice.
        for (const Region& known : regions) {
            if (known.countryCode == region.countryCode && known.state == region.state) {
                return;
            }
        }
        regions.push_back(region);
    }

    // The keys of every country's English name.
    QSet<QString> englishCountryKeys()
    {
        QSet<QString> keys;
        // ICU ends this array with a null pointer, not with a count.
        for (const char* const* code = icu::Locale::getISOCountries(); *code != nullptr; ++code) {
            icu::UnicodeString english;
            icu::Locale("", *code).getDisplayCountry(icu::Locale::getEnglish(), english);
            keys.insert(VXGazetteerTable::nameKey(fromIcu(english)));
        }
        return keys;
    }

    // The name a city goes by in English where the data gives a longer official form: another name
    // of the city that its name begins with ("Puebla City" is Puebla, "Washington D.C." is
    // Washington, "Frankfurt am Main" is Frankfurt), unless that shorter name is a country's
    // ("Mexico City", "Guatemala City").
    QString commonName(const QString& name, const QStringList& others, const QSet<QString>& countries)
    {
        const QString key = VXGazetteerTable::nameKey(name);
        QString shortest = name;
        for (const QString& other : others) {
            const QString otherKey = VXGazetteerTable::nameKey(other);
            // The added blank makes the match end at a whole word: "puebla city" begins with
            // "puebla ", but "yorkton" does not begin with "york ".
            if (otherKey.isEmpty() || !key.startsWith(otherKey + QChar(' ')) || countries.contains(otherKey)) {
                continue;
            }
            // Starts from the full name, so only a shorter one replaces it, and the shortest of
            // several wins.
            if (other.size() < shortest.size()) {
                shortest = other;
            }
        }
        return shortest;
    }

    // Loads all four tables at the first call. Initialization of a local static is thread-safe,
    // and the data is const afterwards, so readers need no lock.
    const PlaceData& placeData()
    {
        static const PlaceData data = [] {
            PlaceData loaded;
            const QSet<QString> countries = englishCountryKeys();
            // A state's names are added once, at its first city.
            QSet<QString> statesAdded;
            forEachRow(QStringLiteral(":/gazetteer/places.tsv"), [&](const std::vector<QStringView>& row) {
                // Six columns are required: name, state, country code, latitude, longitude and
                // population. The seventh, the list of other names, may be missing.
                if (row.size() < 6) {
                    return;
                }
                const std::size_t index = loaded.cities.size();
                const QString listedName = row[0].toString();
                const QString state = row[1].toString();
                const QString countryCode = row[2].toString();
                const QStringList others = row.size() > 6 ? splitList(row[6]) : QStringList();
                const QString name = commonName(listedName, others, countries);
                loaded.cities.push_back(
                    { name, state, countryCode, row[3].toDouble(), row[4].toDouble(), row[5].toUInt() });
                loaded.cityByName[VXGazetteerTable::nameKey(name)].push_back(index);
                // When the name was shortened, the listed form must still be found: a city listed
                // as "Puebla City" and kept as "Puebla" answers to both.
                if (name != listedName) {
                    loaded.cityByOtherName[VXGazetteerTable::nameKey(listedName)].push_back(index);
                }
                for (const QString& other : others) {
                    loaded.cityByOtherName[VXGazetteerTable::nameKey(other)].push_back(index);
                }
                // The country code is part of the key, so states of the same name in two countries
                // are both added.
                if (const QString stateKey = countryCode + QChar('\t') + state; !statesAdded.contains(stateKey)) {
                    statesAdded.insert(stateKey);
                    addRegion(loaded, state, { countryCode, state });
                    addRegion(loaded, stateShown(state), { countryCode, state });
                }
            });
            // Must run after places.tsv, because it finds its cities through cityByName. A row
            // gives the former name, the present name and the country code.
            forEachRow(QStringLiteral(":/gazetteer/othernames.tsv"), [&](const std::vector<QStringView>& row) {
                if (row.size() < 3) {
                    return;
                }
                for (std::size_t index : loaded.cityByName.value(VXGazetteerTable::nameKey(row[1].toString()))) {
                    // The present name may exist in several countries; only cities in the row's
                    // country get the former name.
                    if (loaded.cities[index].countryCode == row[2]) {
                        loaded.cityByFormerName[VXGazetteerTable::nameKey(row[0].toString())].push_back(index);
                    }
                }
            });
            forEachRow(QStringLiteral(":/gazetteer/regions.tsv"), [&](const std::vector<QStringView>& row) {
                if (row.size() < 3) {
                    return;
                }
                const QString countryCode = row[0].toString();
                const QString state = row[1].toString();
                // A row with an empty state gives other names for the country itself, which are
                // then added as a region without a state.
                if (!state.isEmpty()) {
                    addRegion(loaded, state, { countryCode, state });
                    addRegion(loaded, stateShown(state), { countryCode, state });
                }
                for (const QString& other : splitList(row[2])) {
                    addRegion(loaded, other, { countryCode, state });
                }
            });
            forEachRow(QStringLiteral(":/gazetteer/landmarks.tsv"), [&](const std::vector<QStringView>& row) {
                if (row.size() < 5) {
                    return;
                }
                const std::size_t index = loaded.landmarks.size();
                const QString name = row[0].toString();
                loaded.landmarks.push_back(
                    { name, row[1].toString(), row[2].toString(), row[3].toDouble(), row[4].toDouble() });
                loaded.landmarkByName[VXGazetteerTable::nameKey(name)].push_back(index);
                if (row.size() > 5) {
                    // Other names share the hash with the main names, so where two landmarks have
                    // the same key, the one loaded first is tried first.
                    for (const QString& other : splitList(row[5])) {
                        loaded.landmarkByName[VXGazetteerTable::nameKey(other)].push_back(index);
                    }
                }
            });
            return loaded;
        }();
        return data;
    }

}

namespace {

    // Short keys ("in", "me", "or", "la") are words as often as abbreviations: they count only
    // written in capitals or with a period ("IN", "Pa.").
    bool writtenAsAbbreviation(const QString& text, const QString& key)
    {
        // The length is that of the key, which has no periods: "P.A." counts as the two letters
        // "pa" and must pass the tests below.
        if (key.size() > 2) {
            return true;
        }
        // With a period a capital first letter is enough, so "Pa." passes and "in." does not.
        // Without one, the whole text must be in capitals.
        if (text.contains(QChar('.'))) {
            return text[0].isUpper();
        }
        return text == text.toUpper();
    }

    // Compares keys, so case, diacritics and hyphens make no difference between a state in a
    // filter and one in a city row.
    bool sameState(const QString& a, const QString& b)
    {
        return VXGazetteerTable::nameKey(a) == VXGazetteerTable::nameKey(b);
    }

    // Below this a city does not outrank a state of its name elsewhere: "Oregon" is the state, not
    // Oregon, Ohio; "Washington" is still the capital.
    constexpr quint32 largeCity = 500000;

}

// A state's name that is also a city's names the state, unless the city lies in that state
// ("Oaxaca", "New York") or is a large one.
template <typename Fits>
bool stateBeforeCity(const QString& key, const City& city, const Fits& fits, const PlaceData& data)
{
    // A city this large keeps its name without a look at the regions.
    if (city.population >= largeCity) {
        return false;
    }
    // Only regions that pass the caller's hints count. For "Oregon, Ohio" the state of Oregon does
    // not fit the hint, so the city is kept; for "Oregon" alone it fits, and the state wins.
    for (const Region& region : data.regionByName.value(key)) {
        if (!region.state.isEmpty() && fits(region.countryCode, region.state) && !sameState(region.state, city.state)) {
            return true;
        }
    }
    return false;
}

namespace {

}

}

using gazetteertable::City;
using gazetteertable::fromIcu;
using gazetteertable::Region;

std::shared_ptr<const VXGazetteerTable> VXGazetteerTable::forLanguage(const QString& language)
{
    static std::mutex mutex;
    static std::map<QString, std::shared_ptr<const VXGazetteerTable>> tables;
    std::lock_guard lock(mutex);
    // A reference into the map: a language asked for the first time gets a null entry here, which
    // is filled below. The lock is held while the table is made, so two threads cannot make the
    // same one.
    auto& table = tables[language];
    if (!table) {
        table = std::make_shared<const VXGazetteerTable>(language);
    }
    return table;
}

VXGazetteerTable::VXGazetteerTable(const QString& language)
{
    // ICU separates the parts of a locale with underscores, so "en-US" is handed over as "en_US".
    const icu::Locale shownIn
        = icu::Locale::createCanonical(QString(language).replace(QChar('-'), QChar('_')).toUtf8().constData());
    // Empty when the language has no country part, as with "en". resolveName() uses it to prefer a
    // state of the user's own country.
    homeCountry_ = QString::fromLatin1(shownIn.getCountry());
    for (const char* const* code = icu::Locale::getISOCountries(); *code != nullptr; ++code) {
        const icu::Locale country("", *code);
        const QString isoCode = QString::fromLatin1(*code);
        icu::UnicodeString english;
        icu::UnicodeString local;
        country.getDisplayCountry(icu::Locale::getEnglish(), english);
        country.getDisplayCountry(shownIn, local);
        // Names are entered in English and in the table's language, so either is understood. Where
        // both give the same key, the later insert replaces the earlier one.
        for (const QString& name : { fromIcu(english), fromIcu(local) }) {
            // ICU gives the code back when it has no name for a country; entering that would make
            // bare codes count as country names.
            if (name.isEmpty() || name == isoCode) {
                continue;
            }
            countryCodeByName_.insert(VXGazetteerTable::nameKey(name), isoCode);
            QString plain = name;
            plain.replace(QStringLiteral(" & "), QStringLiteral(" and "));
            countryCodeByName_.insert(VXGazetteerTable::nameKey(plain), isoCode);
            // "Myanmar (Burma)" is entered whole and also as "Myanmar" and "Burma": the blank is
            // at 7, so the first is left(7), and mid(9) gives "Burma)", from which the closing
            // parenthesis is cut.
            const int parenthesis = name.indexOf(QStringLiteral(" ("));
            if (parenthesis > 0) {
                countryCodeByName_.insert(VXGazetteerTable::nameKey(name.left(parenthesis)), isoCode);
                countryCodeByName_.insert(VXGazetteerTable::nameKey(name.mid(parenthesis + 2).chopped(1)), isoCode);
            }
        }
        const QString shown = fromIcu(local);
        countryNameByCode_.insert(isoCode, shown.isEmpty() ? fromIcu(english) : shown);
    }
}

// The cities, regions and landmarks are read when first asked for, not when a table is made.
const gazetteertable::PlaceData& VXGazetteerTable::data() const
{
    return gazetteertable::placeData();
}

std::optional<QString> VXGazetteerTable::countryCodeNamed(const QString& key) const
{
    const auto found = countryCodeByName_.constFind(key);
    if (found != countryCodeByName_.constEnd()) {
        return *found;
    }
    return std::nullopt;
}

QString VXGazetteerTable::countryName(const QString& code) const
{
    // A code without an entry is shown as itself.
    return countryNameByCode_.value(code, code);
}

// The first comma-separated part is the name and the rest are hints. Only if that finds nothing
// are words at the end of the first part tried as a region, so that "Scranton PA" works without a
// comma.
std::optional<VXResolvedPlace> VXGazetteerTable::resolve(const QString& phrase) const
{
    QStringList parts;
    for (const QString& part : phrase.split(QChar(','))) {
        // Empty parts are dropped, so "Portland,, Maine" reads as "Portland, Maine"; a text of
        // only commas and blanks gives no parts and no place.
        if (!part.trimmed().isEmpty()) {
            parts.append(part.simplified());
        }
    }
    if (parts.isEmpty()) {
        return std::nullopt;
    }

    // Takes the name off the list, which leaves only the hints in `parts`.
    const QStringList words = parts.takeFirst().split(QChar(' '));
    if (auto place = resolveName(words.join(QChar(' ')), parts)) {
        return place;
    }
    // A region may take up to three words, but at least one must remain as the name: two words
    // allow n = 1 only, and a single word skips the loop.
    for (int n = 1; n <= std::min<int>(3, words.size() - 1); ++n) {
        const QString tail = words.mid(words.size() - n).join(QChar(' '));
        if (!regionsNamed(tail).empty()) {
            // "Scranton PA" becomes the name "Scranton" with "PA" put before the hints already
            // given.
            return resolveName(words.mid(0, words.size() - n).join(QChar(' ')), QStringList { tail } + parts);
        }
    }
    return std::nullopt;
}

// Gives every region a text can mean, for use as one filter. "Georgia" can give both the state and
// the country, and a place in either then passes.
std::vector<gazetteertable::Region> VXGazetteerTable::regionsNamed(const QString& text) const
{
    std::vector<Region> regions;
    const QString key = VXGazetteerTable::nameKey(text);
    if (key.isEmpty()) {
        return regions;
    }
    if (gazetteertable::writtenAsAbbreviation(text, key)) {
        regions = data().regionByName.value(key);
    }
    // Country names with keys of one or two characters are not taken here; such short texts count
    // only through the abbreviations above.
    if (const auto code = countryCodeNamed(key); code && key.size() > 2) {
        regions.push_back({ *code, {} });
    }
    return regions;
}

// Tries the kinds of place in a fixed order, and the first that fits is returned: landmark,
// country when there are no filters, city, country again, and last a state.
std::optional<VXResolvedPlace> VXGazetteerTable::resolveName(const QString& name, const QStringList& hints) const
{
    std::vector<std::vector<Region>> filters;
    for (const QString& hint : hints) {
        auto regions = regionsNamed(hint);
        // A hint that names no known region is ignored, so "Portland, 04101, Maine" is narrowed by
        // Maine alone.
        if (!regions.empty()) {
            filters.push_back(std::move(regions));
        }
    }
    // Each filter must be met by at least one of its regions, and without filters everything fits.
    // A region with an empty state is a whole country and accepts any state in it.
    const auto fits = [&filters](const QString& countryCode, const QString& state) {
        for (const auto& options : filters) {
            bool any = false;
            for (const Region& region : options) {
                any = any
                    || (region.countryCode == countryCode
                        && (region.state.isEmpty() || gazetteertable::sameState(region.state, state)));
            }
            if (!any) {
                return false;
            }
        }
        return true;
    };
    const QString key = VXGazetteerTable::nameKey(name);
    if (key.isEmpty()) {
        return std::nullopt;
    }
    for (std::size_t index : data().landmarkByName.value(key)) {
        const gazetteertable::Landmark& landmark = data().landmarks[index];
        if (fits(landmark.countryCode, landmark.state)) {
            return VXResolvedPlace { landmark.name, {}, gazetteertable::stateShown(landmark.state),
                countryName(landmark.countryCode), landmark.countryCode, landmark.latitude, landmark.longitude };
        }
    }
    const auto countryPlace = [this](const QString& code) {
        const QString country = countryName(code);
        // Countries and states carry no coordinates, so callers must expect latitude and longitude
        // to be unset.
        return VXResolvedPlace { country, {}, {}, country, code, std::nullopt, std::nullopt };
    };
    auto country = countryCodeNamed(key);
    // A name ICU does not list may still be a country's abbreviation or other name from the
    // regions table.
    if (!country && gazetteertable::writtenAsAbbreviation(name, key)) {
        for (const Region& region : data().regionByName.value(key)) {
            if (region.state.isEmpty()) {
                country = region.countryCode;
            }
        }
    }
    // With filters the country has to wait, because the same name followed by a state or country
    // more likely means a city there.
    if (country && filters.empty()) {
        // A state of the user's own country before a country of the same name (Georgia).
        for (const Region& region : data().regionByName.value(key)) {
            // With "en-US" as the language "Georgia" gives the state; with "en-GB" no state
            // matches the home country, and it gives the country.
            if (!region.state.isEmpty() && region.countryCode == homeCountry_) {
                const QString state = gazetteertable::stateShown(region.state);
                return VXResolvedPlace { state, {}, state, countryName(region.countryCode), region.countryCode,
                    std::nullopt, std::nullopt };
            }
        }
        return countryPlace(*country);
    }
    auto cities = data().cityByName.value(key);
    const auto former = data().cityByFormerName.value(key);
    cities.insert(cities.end(), former.begin(), former.end());
    if (cities.empty()) {
        cities = data().cityByOtherName.value(key);
    }
    const City* best = nullptr;
    for (std::size_t index : cities) {
        const City& city = data().cities[index];
        // The most populous fitting city wins; at equal population the one met first stays, as the
        // comparison is strict.
        if (fits(city.countryCode, city.state) && (best == nullptr || city.population > best->population)) {
            best = &city;
        }
    }
    // When a state of this name goes first, the city is dropped and the state is found by the loop
    // at the end.
    if (best != nullptr && !gazetteertable::stateBeforeCity(key, *best, fits, data())) {
        return VXResolvedPlace { best->name, best->name, gazetteertable::stateShown(best->state),
            countryName(best->countryCode), best->countryCode, best->latitude, best->longitude, best->population };
    }
    // Reached only with filters, since without them the country has already been returned above.
    if (country) {
        return countryPlace(*country);
    }
    // Keeps a plain word such as "in" or "or" from becoming a state by way of its abbreviation.
    if (!gazetteertable::writtenAsAbbreviation(name, key)) {
        return std::nullopt;
    }
    for (const Region& region : data().regionByName.value(key)) {
        if (region.state.isEmpty()) {
            return countryPlace(region.countryCode);
        }
        if (fits(region.countryCode, region.state)) {
            const QString state = gazetteertable::stateShown(region.state);
            return VXResolvedPlace { state, {}, state, countryName(region.countryCode), region.countryCode,
                std::nullopt, std::nullopt };
        }
    }
    return std::nullopt;
}

// Each branch appends exactly one character. Callers may use positions in the folded text as
// positions in the original, so a replacement must never be longer or shorter.
QString VXGazetteerTable::foldedText(const QString& text)
{
    QString folded;
    folded.reserve(text.size());
    for (QChar c : text) {
        if (c == QChar(0x2019) || c == QChar(0x2018) || c == QChar(0x00B4) || c == QChar('`')) {
            folded.append(QChar('\''));
        } else if (c == QChar(0x2013) || c == QChar(0x2014) || c == QChar(0x2012)) {
            folded.append(QChar('-'));
        } else if (c == QChar(0x00DF)) {
            // A single "s", not "ss", to keep the length.
            folded.append(QChar('s'));
        } else if (c == QChar(0x0142) || c == QChar(0x0141)) {
            // This letter has no Unicode decomposition, so the branch below would leave its stroke
            // in place.
            folded.append(QChar('l'));
        } else if (c.decompositionTag() != QChar::NoDecomposition && c.decomposition().size() > 0) {
            // The first character of a decomposition is the base letter: "É" splits into "E" and
            // an accent, and becomes "e".
            folded.append(c.decomposition().at(0).toLower());
        } else {
            folded.append(c.toLower());
        }
    }
    return folded;
}

QString VXGazetteerTable::nameKey(const QString& text)
{
    static const std::pair<QLatin1String, QLatin1String> spelledOut[]
        = { { QLatin1String("st"), QLatin1String("saint") }, { QLatin1String("mt"), QLatin1String("mount") },
              { QLatin1String("ft"), QLatin1String("fort") } };
    const QString folded = foldedText(text);
    const int size = int(folded.size());
    const auto isWordCharacter = [](QChar c) { return c.isLetterOrNumber() || c == QChar('_'); };
    QString key;
    key.reserve(size + 8);
    bool pendingBlank = false;
    int i = 0;
    while (i < size) {
        const QChar c = folded[i];
        if (c.isSpace() || c == QChar('-')) {
            // A blank is only noted here and written before the next character, so blanks at
            // either end vanish and a run of them becomes one.
            pendingBlank = !key.isEmpty();
            ++i;
            continue;
        }
        // A period leaves no blank behind: "Washington D.C." becomes "washington dc".
        if (c == QChar('.')) {
            ++i;
            continue;
        }
        // "St. ", "Mt ", "Ft. " as words of their own, before a blank.
        if (i + 2 < size && (i == 0 || !isWordCharacter(folded[i - 1]))) {
            // The character before must not belong to a word, so the "st" in "West" is left alone.
            int next = i + 2;
            if (folded[next] == QChar('.')) {
                ++next;
            }
            const QStringView word = QStringView(folded).mid(i, 2);
            const auto found = std::find_if(
                std::begin(spelledOut), std::end(spelledOut), [&](const auto& pair) { return word == pair.first; });
            // The bound is needed because skipping the period can move next to the end, as in
            // "St." alone. Without a blank after it nothing is spelled out, so "St.Louis" becomes
            // "stlouis".
            if (found != std::end(spelledOut) && next < size && folded[next].isSpace()) {
                if (pendingBlank) {
                    key.append(QChar(' '));
                }
                key.append(found->second);
                // "St. Louis" appends "saint", leaves a blank pending and goes on at the blank,
                // which gives "saint louis".
                pendingBlank = true;
                i = next;
                continue;
            }
        }
        if (pendingBlank) {
            key.append(QChar(' '));
            pendingBlank = false;
        }
        key.append(c);
        ++i;
    }
    return key;
}

QString VXResolvedPlace::addressText() const
{
    QStringList parts;
    for (const QString& part : { name, city, state, country }) {
        // For a city, name and city are equal and often the state too: New York in New York gives
        // "New York, United States".
        if (!part.isEmpty() && !parts.contains(part)) {
            parts.append(part);
        }
    }
    return parts.join(QStringLiteral(", "));
}
