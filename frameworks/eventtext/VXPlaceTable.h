#pragma once

#include "eventtext/VXPlaceLookup.h"

#include <QString>

#include <memory>

// The parser's own offline place lookup: the shared gazetteer table (VXGazetteerTable), so a place
// the parser finds is one the offline geocoder locates too.
class VXPlaceTable : public VXPlaceLookup {
public:
    // One per language (country names are given in it); made once, kept for the run.
    static std::shared_ptr<const VXPlaceTable> forLanguage(const QString& language);

    std::optional<VXResolvedPlace> resolve(const QString& phrase) const override;

    explicit VXPlaceTable(std::shared_ptr<const VXGazetteerTable> table);

private:
    std::shared_ptr<const VXGazetteerTable> table_;
};
