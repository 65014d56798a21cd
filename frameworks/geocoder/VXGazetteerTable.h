#pragma once

#include "geocoder/geocoder_export.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// A place found for a name or an address text: what an address record needs.
struct VXGEOCODER_EXPORT VXResolvedPlace {
    QString name; // the place as named: a city, a landmark, a region or a country
    QString city; // empty for landmarks, regions and countries
    QString state;
    QString country;
    QString countryCode; // ISO 3166-1 alpha-2
    std::optional<double> latitude;
    std::optional<double> longitude;
    quint32 population = 0; // of a city; 0 when not known

    // "Name, State, Country" without empty or repeated parts.
    QString addressText() const;
    // A city or a landmark, as opposed to a whole region or country.
    bool isLocal() const { return !city.isEmpty() || (name != state && name != country); }
};

namespace gazetteertable {
struct PlaceData;
struct Region;
}

// The one offline table of places, shared by the description parser and the offline geocoder:
// cities of at least 20,000 inhabitants under their common English names with their other names
// (endonyms, exonyms, former names, the longer official form), states and provinces with their
// abbreviations, countries (through ICU's display names) and well-known landmarks and natural
// places. A bare city name gives the most populous city of that name; the parts after the name
// ("Portland, Maine", "Scranton PA") narrow it down and are not places of their own. Immutable
// once made: lookups may run on any thread at once.
class VXGEOCODER_EXPORT VXGazetteerTable {
public:
    // One table per language (country names are given in it); made once, kept for the run.
    static std::shared_ptr<const VXGazetteerTable> forLanguage(const QString& language);

    // A place name followed by the comma-separated parts that narrow it down, or an address
    // text as addressText() writes it.
    std::optional<VXResolvedPlace> resolve(const QString& phrase) const;

    // Lower case without diacritics, one character for each character of the text (so positions
    // carry over); typographic apostrophes become ' and dashes become -.
    static QString foldedText(const QString& text);
    // The form names are compared in: folded, without periods, hyphens as blanks, "St." as
    // "saint", "Mt." as "mount", "Ft." as "fort", blanks collapsed.
    static QString nameKey(const QString& text);

    explicit VXGazetteerTable(const QString& language);

private:
    std::optional<VXResolvedPlace> resolveName(const QString& name, const QStringList& hints) const;
    std::vector<gazetteertable::Region> regionsNamed(const QString& text) const;
    std::optional<QString> countryCodeNamed(const QString& key) const;
    QString countryName(const QString& code) const;

    const gazetteertable::PlaceData& data() const;

    QHash<QString, QString> countryCodeByName_;
    QHash<QString, QString> countryNameByCode_;
    QString homeCountry_;
};
