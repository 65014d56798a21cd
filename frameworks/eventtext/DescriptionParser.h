#pragma once

#include "eventtext/eventtext_export.h"

#include "eventtext/DateRecognizer.h"
#include "eventtext/VXPeopleEntitled.h"
#include "eventtext/VXPlaceLookup.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace eventtext {

struct VXEVENTTEXTPARSING_EXPORT ParsedDescription {
    std::optional<FoundDate> date;
    std::optional<VXResolvedPlace> place;
    QStringList persons;
};

// The recognisers behind the parser: first the date, then the people the lists name, then the
// place, then the people named only by their being listed with the others.
class VXEVENTTEXTPARSING_EXPORT DescriptionParser {
public:
    // The home country tells a name from a small town abroad of that name ("Nancy at the piano").
    DescriptionParser(DateRules rules, const VXPeopleEntitled& entitled, std::shared_ptr<const VXPlaceLookup> places,
        QString homeCountry = {});

    ParsedDescription parse(const QString& text) const;

private:
    friend class DescriptionRun;

    DateRecognizer dates_;
    std::shared_ptr<const VXPlaceLookup> places_;
    QString homeCountry_;
    QHash<QString, QString> fullNames_; // folded name -> name as listed (several words)
    int longestName_ = 1;
    QHash<QString, QStringList> byFirstName_; // folded first word -> listed names starting with it
    QHash<QString, QString> singleNames_;     // folded one-word name -> name as listed
    QSet<QString> nameWords_;                 // every folded word of every listed name
    QHash<QString, VXRelationshipList> relationships_;
    int longestRelationship_ = 1;
};

}
