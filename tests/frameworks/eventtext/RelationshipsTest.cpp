/*
 * Checks how lists of family words and people's names are cleaned up before the parser uses them,
 * and that a recognition configuration keeps its settings. Relationship lines become a list first
 * and then a dictionary that gathers entries by word.
 */
#include "eventtext/VXPeopleEntitled.h"
#include "eventtext/VXTextRecognitionConfig.h"

#include <gtest/gtest.h>

namespace {

TEST(RelationshipsList, ReadsWordsAndThePersonAWordStandsFor)
{
    // Of the eight lines the blank one, the comment and the one with no word before "=" are
    // dropped, which leaves five. Order is kept, so "Grandpa" is at index 1, and the double space
    // in "great  aunt" shrinks to one.
    const auto list = VXPeopleEntitled::buildRelationshipsListUsing({ "Mom", "  ", "# family words",
        "Grandpa = Walter Kowalski", "great  aunt", "Uncle = Frank Reyes", "Uncle = Joe Miller", "= nobody" });
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 5u);
    EXPECT_EQ((*list)[1]->word(), QStringLiteral("Grandpa"));
    EXPECT_EQ((*list)[1]->person(), QStringLiteral("Walter Kowalski"));
    EXPECT_EQ((*list)[2]->word(), QStringLiteral("great aunt"));
    EXPECT_TRUE((*list)[0]->person().isEmpty());

    // Keys are in lower case, and a repeated word keeps all its people: both uncles are under
    // "uncle".
    const auto dictionary = VXPeopleEntitled::composeRelationshipsFrom(list);
    ASSERT_TRUE(dictionary.count(QStringLiteral("uncle")));
    EXPECT_EQ(dictionary.at(QStringLiteral("uncle")).size(), 2u);
    EXPECT_TRUE(dictionary.count(QStringLiteral("great aunt")));
}

TEST(RelationshipsList, IsNoneWithoutARelationship)
{
    EXPECT_FALSE(VXPeopleEntitled::buildRelationshipsListUsing({}));
    EXPECT_FALSE(VXPeopleEntitled::buildRelationshipsListUsing({ "", "# only a comment" }));
    EXPECT_TRUE(VXPeopleEntitled::composeRelationshipsFrom(std::nullopt).empty());
}

TEST(PeopleEntitled, KeepsEachNameOnceInOrder)
{
    // "rose  miller" counts as a repeat despite its case and spacing; the first spelling stays.
    const auto entitled
        = VXPeopleEntitled::entitledUsingPeople({ "Rose Miller", " ", "Bob", "rose  miller", "Ann" }, {});
    ASSERT_TRUE(entitled);
    EXPECT_EQ(entitled->people(), (QStringList { "Rose Miller", "Bob", "Ann" }));
    EXPECT_FALSE(entitled->description().isEmpty());
}

TEST(TextRecognitionConfig, KeepsAndPrintsTheServiceNumbers)
{
    const auto config = VXTextRecognitionConfig::localConfigurationUsingLanguage(QStringLiteral("en-US"));
    ASSERT_TRUE(config);
    config->updateEventParserServiceProvider(2);
    config->updateGeocoderServiceProvider(2);
    EXPECT_EQ(config->eventParserServiceProvider(), 2);
    EXPECT_EQ(config->geocoderServiceProvider(), 2);
    EXPECT_TRUE(config->description().contains(QStringLiteral("en-US")));
}

}
