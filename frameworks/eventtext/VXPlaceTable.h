#pragma once

#include "eventtext/eventtext_export.h"

#include "eventtext/VXPlaceLookup.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

#include <vector>

namespace eventtext {
struct PlaceData;
struct Region;
}

// The parser's own offline place lookup: cities of at least 20,000 inhabitants with their
// other names (endonyms, exonyms, former names), states and provinces with their
// abbreviations, countries (through ICU's display names) and a few well-known landmarks.
// A bare city name gives the most populous city of that name; the parts after the name
// ("Portland, Maine", "Scranton PA") narrow it down and are not places of their own.
class VXEVENTTEXTPARSING_EXPORT VXPlaceTable : public VXPlaceLookup {
public:
    // One table per language (country names are given in it); made once, kept for the run.
    static std::shared_ptr<const VXPlaceTable> forLanguage(const QString& language);

    std::optional<VXResolvedPlace> resolve(const QString& phrase) const override;

    explicit VXPlaceTable(const QString& language);

private:
    std::optional<VXResolvedPlace> resolveName(const QString& name, const QStringList& hints) const;
    std::vector<eventtext::Region> regionsNamed(const QString& text) const;
    std::optional<QString> countryCodeNamed(const QString& key) const;
    QString countryName(const QString& code) const;

    const eventtext::PlaceData& data_;
    QHash<QString, QString> countryCodeByName_;
    QHash<QString, QString> countryNameByCode_;
    QString homeCountry_;
};
