/*
 * Builds a parser from plain lists of names and relationship lines, and prints a found place in a
 * form that tests can compare.
 */
#include "ParserTestSupport.h"

std::shared_ptr<VXEventParser> makeParser(const QStringList& people, const QStringList& relationshipLines,
    const QString& language, std::shared_ptr<const VXPlaceLookup> places)
{
    auto config = VXTextRecognitionConfig::localConfigurationUsingLanguage(language);
    // Without a lookup the configuration keeps its own; passing null on would replace it.
    if (places) {
        config->setPlaceLookup(std::move(places));
    }
    const auto relationships
        = VXPeopleEntitled::composeRelationshipsFrom(VXPeopleEntitled::buildRelationshipsListUsing(relationshipLines));
    return VXEventParser::parserUsingConfiguration(
        config, VXPeopleEntitled::entitledUsingPeople(people, relationships));
}

QString printedPlace(const VXParserResult& result)
{
    if (!result.parsedLocation()) {
        return {};
    }
    const VXResolvedPlace& place = result.parsedLocation()->place;
    // Boston gives "Boston, US"; a country gives its bare name.
    return place.isLocal() ? place.name + QStringLiteral(", ") + place.countryCode : place.name;
}
