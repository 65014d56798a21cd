#include "ParserTestSupport.h"

std::shared_ptr<VXEventParser> makeParser(const QStringList& people, const QStringList& relationshipLines, const QString& language,
                                          std::shared_ptr<const VXPlaceLookup> places)
{
    auto config = VXTextRecognitionConfig::localConfigurationUsingLanguage(language);
    if (places) {
        config->setPlaceLookup(std::move(places));
    }
    const auto relationships = VXPeopleEntitled::composeRelationshipsFrom(VXPeopleEntitled::buildRelationshipsListUsing(relationshipLines));
    return VXEventParser::parserUsingConfiguration(config, VXPeopleEntitled::entitledUsingPeople(people, relationships));
}

QString printedDate(const VXParserResult& result)
{
    if (!result.date()) {
        return {};
    }
    const QDate date = result.date()->date();
    switch (result.dateGranularity()) {
    case VXDateGranularity::Decade:
    case VXDateGranularity::Year: return date.toString(QStringLiteral("yyyy"));
    case VXDateGranularity::Month: return date.toString(QStringLiteral("yyyy-MM"));
    case VXDateGranularity::Day: return date.toString(QStringLiteral("yyyy-MM-dd"));
    }
    return {};
}

QString printedPlace(const VXParserResult& result)
{
    if (!result.parsedLocation()) {
        return {};
    }
    const VXResolvedPlace& place = result.parsedLocation()->place;
    return place.isLocal() ? place.name + QStringLiteral(", ") + place.countryCode : place.name;
}
