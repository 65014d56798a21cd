#pragma once

#include "geocoder/geocoder_export.h"

#include "geocoder/VXGazetteerTable.h"
#include "tarnvel/VXPlacemark.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

struct VXGazetteerSubdivision;

enum class VXGazetteerKind { city, capital, country, continent, ocean, summit, landmark };

// One place of the offline gazetteer.
struct VXGEOCODER_EXPORT VXGazetteerPlace {
    QString name;
    VXGazetteerKind kind = VXGazetteerKind::city;
    double latitude = 0;
    double longitude = 0;
    QString countryCode;    // ISO 3166-1 alpha-2, empty when the place lies in no country
    QString country;        // the country's name, empty when unknown
    QString state;          // state or province, set only when a region hint named it
    qint64 population = -1; // -1 when unknown
};

// The offline gazetteer: the shared place table (VXGazetteerTable, the one the description parser
// uses) first, then what Marble's placemark caches add: countries with their coordinates,
// continents, oceans, summits and further cities and landmarks. Immutable once made: lookups may
// run on any thread at once.
class VXGEOCODER_EXPORT VXGazetteer {
public:
    static QString defaultPlacemarkFolder();

    // Reads the placemark caches of the folder; a missing or damaged file adds nothing. Without a
    // table, only the caches answer.
    explicit VXGazetteer(const QString& placemarkFolder = defaultPlacemarkFolder(),
        std::shared_ptr<const VXGazetteerTable> table = VXGazetteerTable::forLanguage(QStringLiteral("en")));

    // The gazetteer of the default folder, read on first use.
    static const VXGazetteer& shared();

    // The caches' places named so (case, accents and punctuation ignored), best first: the most
    // populous first. A region hint ("Illinois", "IL", "Ontario", "France", "FR", "USA", or several joined
    // by ",") keeps only places inside every region it names; parts naming no known region are
    // ignored. Regions are countries and the states of the US, Canada and Australia.
    // When no name matches exactly, names that begin with the given words are tried
    // ("Frankfurt" finds "Frankfurt am Main").
    std::vector<VXGazetteerPlace> lookup(const QString& name, const QString& regionHint = {}) const;

    // An address text such as "Springfield, Illinois" or "Boston, MA 02215, USA": the city or
    // landmark the place table finds for it first, then the caches' places for the first part
    // that names a place in the regions that the parts after it name; street parts before it are
    // passed over.
    std::vector<VXGazetteerPlace> search(const QString& address) const;

    // The place as a platform geocoder would describe it.
    static VXPlacemark placemark(const VXGazetteerPlace& place);

    std::size_t size() const { return places_.size(); }
    const std::vector<VXGazetteerPlace>& places() const { return places_; }

    // The comparison form of a name: case-folded, without accents and punctuation, single spaces,
    // "St"/"Mt"/"Ft" spelled out.
    static QString normalizedName(const QString& name);

private:
    struct Region {
        QString countryCode;
        const VXGazetteerSubdivision* subdivision; // a state or province of the country, or none
    };

    void readCache(const QString& path);
    std::vector<VXGazetteerPlace> searchCaches(const QString& address) const;
    void buildIndex();
    std::vector<Region> regionsNamed(const QString& hint) const;
    bool isInside(const VXGazetteerPlace& place, const Region& region) const;
    std::vector<VXGazetteerPlace> matches(const QString& name, const QStringList& hints, bool byWordPrefix) const;

    std::shared_ptr<const VXGazetteerTable> table_;
    std::vector<VXGazetteerPlace> places_;
    QHash<QString, std::vector<std::uint32_t>> byName_;          // best first
    std::vector<std::pair<QString, std::uint32_t>> sortedNames_; // for word-prefix matches
    QHash<QString, QString> countryCodeByName_;
    QHash<QString, QString> countryNameByCode_;
};
