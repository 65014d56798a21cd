#include "eventtext/VXPlaceTable.h"

#include "eventtext/TextTokens.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <unicode/locid.h>

#include <map>
#include <mutex>
#include <vector>

namespace eventtext {

struct City {
    QString name;
    QString state;
    QString countryCode;
    double latitude = 0;
    double longitude = 0;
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

struct PlaceData {
    std::vector<City> cities;
    QHash<QString, std::vector<std::size_t>> cityByName;
    QHash<QString, std::vector<std::size_t>> cityByOtherName;
    QHash<QString, std::vector<std::size_t>> cityByFormerName;
    std::vector<Landmark> landmarks;
    QHash<QString, std::vector<std::size_t>> landmarkByName;
    QHash<QString, std::vector<Region>> regionByName;
};

namespace {

QString stateShown(const QString& state)
{
    for (const QString& prefix : {QStringLiteral("Free and Sovereign State of "), QStringLiteral("State of ")}) {
        if (state.startsWith(prefix)) {
            return state.mid(prefix.size());
        }
    }
    return state;
}

std::vector<QStringList> readTable(const QString& path)
{
    std::vector<QStringList> rows;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return rows;
    }
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    QString line;
    while (stream.readLineInto(&line)) {
        if (!line.isEmpty() && !line.startsWith(QChar('#'))) {
            rows.push_back(line.split(QChar('\t')));
        }
    }
    return rows;
}

void addRegion(PlaceData& data, const QString& name, const Region& region)
{
    const QString key = foldKey(name);
    if (key.isEmpty()) {
        return;
    }
    auto& regions = data.regionByName[key];
    for (const Region& known : regions) {
        if (known.countryCode == region.countryCode && known.state == region.state) {
            return;
        }
    }
    regions.push_back(region);
}

const PlaceData& placeData()
{
    static const PlaceData data = [] {
        PlaceData loaded;
        for (const QStringList& row : readTable(QStringLiteral(":/eventtext/places.tsv"))) {
            if (row.size() < 6) {
                continue;
            }
            const std::size_t index = loaded.cities.size();
            loaded.cities.push_back({row[0], row[1], row[2], row[3].toDouble(), row[4].toDouble(), row[5].toUInt()});
            loaded.cityByName[foldKey(row[0])].push_back(index);
            if (row.size() > 6) {
                for (const QString& other : row[6].split(QChar(';'), Qt::SkipEmptyParts)) {
                    loaded.cityByOtherName[foldKey(other)].push_back(index);
                }
            }
            addRegion(loaded, row[1], {row[2], row[1]});
            addRegion(loaded, stateShown(row[1]), {row[2], row[1]});
        }
        for (const QStringList& row : readTable(QStringLiteral(":/eventtext/othernames.tsv"))) {
            if (row.size() < 3) {
                continue;
            }
            for (std::size_t index : loaded.cityByName.value(foldKey(row[1]))) {
                if (loaded.cities[index].countryCode == row[2]) {
                    loaded.cityByFormerName[foldKey(row[0])].push_back(index);
                }
            }
        }
        for (const QStringList& row : readTable(QStringLiteral(":/eventtext/regions.tsv"))) {
            if (row.size() < 3) {
                continue;
            }
            if (!row[1].isEmpty()) {
                addRegion(loaded, row[1], {row[0], row[1]});
                addRegion(loaded, stateShown(row[1]), {row[0], row[1]});
            }
            for (const QString& other : row[2].split(QChar(';'), Qt::SkipEmptyParts)) {
                addRegion(loaded, other, {row[0], row[1]});
            }
        }
        for (const QStringList& row : readTable(QStringLiteral(":/eventtext/landmarks.tsv"))) {
            if (row.size() < 5) {
                continue;
            }
            const std::size_t index = loaded.landmarks.size();
            loaded.landmarks.push_back({row[0], row[1], row[2], row[3].toDouble(), row[4].toDouble()});
            loaded.landmarkByName[foldKey(row[0])].push_back(index);
            if (row.size() > 5) {
                for (const QString& other : row[5].split(QChar(';'), Qt::SkipEmptyParts)) {
                    loaded.landmarkByName[foldKey(other)].push_back(index);
                }
            }
        }
        return loaded;
    }();
    return data;
}

}

QString fromIcu(const icu::UnicodeString& text)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.getBuffer()), text.length());
}

namespace {

// Short keys ("in", "me", "or", "la") are words as often as abbreviations: they count only
// written in capitals or with a period ("IN", "Pa.").
bool writtenAsAbbreviation(const QString& text, const QString& key)
{
    if (key.size() > 2) {
        return true;
    }
    if (text.contains(QChar('.'))) {
        return text[0].isUpper();
    }
    return text == text.toUpper();
}

bool sameState(const QString& a, const QString& b) { return foldKey(a) == foldKey(b); }

}

}

using eventtext::City;
using eventtext::Region;
using eventtext::foldKey;
using eventtext::fromIcu;

std::shared_ptr<const VXPlaceTable> VXPlaceTable::forLanguage(const QString& language)
{
    static std::mutex mutex;
    static std::map<QString, std::shared_ptr<const VXPlaceTable>> tables;
    std::lock_guard lock(mutex);
    auto& table = tables[language];
    if (!table) {
        table = std::make_shared<const VXPlaceTable>(language);
    }
    return table;
}

VXPlaceTable::VXPlaceTable(const QString& language) : data_(eventtext::placeData())
{
    const icu::Locale shownIn = icu::Locale::createCanonical(QString(language).replace(QChar('-'), QChar('_')).toUtf8().constData());
    homeCountry_ = QString::fromLatin1(shownIn.getCountry());
    for (const char* const* code = icu::Locale::getISOCountries(); *code != nullptr; ++code) {
        const icu::Locale country("", *code);
        const QString isoCode = QString::fromLatin1(*code);
        icu::UnicodeString english;
        icu::UnicodeString local;
        country.getDisplayCountry(icu::Locale::getEnglish(), english);
        country.getDisplayCountry(shownIn, local);
        for (const QString& name : {fromIcu(english), fromIcu(local)}) {
            if (name.isEmpty() || name == isoCode) {
                continue;
            }
            countryCodeByName_.insert(foldKey(name), isoCode);
            QString plain = name;
            plain.replace(QStringLiteral(" & "), QStringLiteral(" and "));
            countryCodeByName_.insert(foldKey(plain), isoCode);
            const int parenthesis = name.indexOf(QStringLiteral(" ("));
            if (parenthesis > 0) {
                countryCodeByName_.insert(foldKey(name.left(parenthesis)), isoCode);
                countryCodeByName_.insert(foldKey(name.mid(parenthesis + 2).chopped(1)), isoCode);
            }
        }
        const QString shown = fromIcu(local);
        countryNameByCode_.insert(isoCode, shown.isEmpty() ? fromIcu(english) : shown);
    }
}

std::optional<QString> VXPlaceTable::countryCodeNamed(const QString& key) const
{
    const auto found = countryCodeByName_.constFind(key);
    if (found != countryCodeByName_.constEnd()) {
        return *found;
    }
    return std::nullopt;
}

QString VXPlaceTable::countryName(const QString& code) const { return countryNameByCode_.value(code, code); }

std::optional<VXResolvedPlace> VXPlaceTable::resolve(const QString& phrase) const
{
    QStringList parts;
    for (const QString& part : phrase.split(QChar(','))) {
        if (!part.trimmed().isEmpty()) {
            parts.append(part.simplified());
        }
    }
    if (parts.isEmpty()) {
        return std::nullopt;
    }

    const QStringList words = parts.takeFirst().split(QChar(' '));
    if (auto place = resolveName(words.join(QChar(' ')), parts)) {
        return place;
    }
    for (int n = 1; n <= std::min<int>(3, words.size() - 1); ++n) {
        const QString tail = words.mid(words.size() - n).join(QChar(' '));
        if (!regionsNamed(tail).empty()) {
            return resolveName(words.mid(0, words.size() - n).join(QChar(' ')), QStringList{tail} + parts);
        }
    }
    return std::nullopt;
}

std::vector<eventtext::Region> VXPlaceTable::regionsNamed(const QString& text) const
{
    std::vector<Region> regions;
    const QString key = foldKey(text);
    if (key.isEmpty()) {
        return regions;
    }
    if (eventtext::writtenAsAbbreviation(text, key)) {
        regions = data_.regionByName.value(key);
    }
    if (const auto code = countryCodeNamed(key); code && key.size() > 2) {
        regions.push_back({*code, {}});
    }
    return regions;
}

std::optional<VXResolvedPlace> VXPlaceTable::resolveName(const QString& name, const QStringList& hints) const
{
    std::vector<std::vector<Region>> filters;
    for (const QString& hint : hints) {
        auto regions = regionsNamed(hint);
        if (!regions.empty()) {
            filters.push_back(std::move(regions));
        }
    }
    const auto fits = [&filters](const QString& countryCode, const QString& state) {
        for (const auto& options : filters) {
            bool any = false;
            for (const Region& region : options) {
                any = any || (region.countryCode == countryCode && (region.state.isEmpty() || eventtext::sameState(region.state, state)));
            }
            if (!any) {
                return false;
            }
        }
        return true;
    };
    const QString key = foldKey(name);
    if (key.isEmpty()) {
        return std::nullopt;
    }
    for (std::size_t index : data_.landmarkByName.value(key)) {
        const eventtext::Landmark& landmark = data_.landmarks[index];
        if (fits(landmark.countryCode, landmark.state)) {
            return VXResolvedPlace{landmark.name, {}, eventtext::stateShown(landmark.state), countryName(landmark.countryCode),
                                   landmark.countryCode, landmark.latitude, landmark.longitude};
        }
    }
    const auto countryPlace = [this](const QString& code) {
        const QString country = countryName(code);
        return VXResolvedPlace{country, {}, {}, country, code, std::nullopt, std::nullopt};
    };
    auto country = countryCodeNamed(key);
    if (!country && eventtext::writtenAsAbbreviation(name, key)) {
        for (const Region& region : data_.regionByName.value(key)) {
            if (region.state.isEmpty()) {
                country = region.countryCode;
            }
        }
    }
    if (country && filters.empty()) {
        // A state of the user's own country before a country of the same name (Georgia).
        for (const Region& region : data_.regionByName.value(key)) {
            if (!region.state.isEmpty() && region.countryCode == homeCountry_) {
                const QString state = eventtext::stateShown(region.state);
                return VXResolvedPlace{state, {}, state, countryName(region.countryCode), region.countryCode, std::nullopt, std::nullopt};
            }
        }
        return countryPlace(*country);
    }
    auto cities = data_.cityByName.value(key);
    const auto former = data_.cityByFormerName.value(key);
    cities.insert(cities.end(), former.begin(), former.end());
    if (cities.empty()) {
        cities = data_.cityByOtherName.value(key);
    }
    const City* best = nullptr;
    for (std::size_t index : cities) {
        const City& city = data_.cities[index];
        if (fits(city.countryCode, city.state) && (best == nullptr || city.population > best->population)) {
            best = &city;
        }
    }
    if (best != nullptr) {
        return VXResolvedPlace{best->name, best->name, eventtext::stateShown(best->state), countryName(best->countryCode),
                               best->countryCode, best->latitude, best->longitude};
    }
    if (country) {
        return countryPlace(*country);
    }
    if (!eventtext::writtenAsAbbreviation(name, key)) {
        return std::nullopt;
    }
    for (const Region& region : data_.regionByName.value(key)) {
        if (region.state.isEmpty()) {
            return countryPlace(region.countryCode);
        }
        if (fits(region.countryCode, region.state)) {
            const QString state = eventtext::stateShown(region.state);
            return VXResolvedPlace{state, {}, state, countryName(region.countryCode), region.countryCode, std::nullopt, std::nullopt};
        }
    }
    return std::nullopt;
}

QString VXResolvedPlace::addressText() const
{
    QStringList parts;
    for (const QString& part : {name, city, state, country}) {
        if (!part.isEmpty() && !parts.contains(part)) {
            parts.append(part);
        }
    }
    return parts.join(QStringLiteral(", "));
}
