#include "ParserTestSupport.h"

#include <gtest/gtest.h>

namespace {

const QStringList people = {"Mary Ann Smith", "Mary Jones", "Rose Miller", "Rose Brennan", "Walter Kowalski", "Ann Kowalski",
                            "Louise Becker", "Joseph Novak", "Bob"};
const QStringList relationships = {"Mom", "Dad", "Uncle", "Aunt", "Nana", "Sister", "Great Aunt", "Grandpa = Walter Kowalski", "Cousin"};

struct PeopleCase {
    const char* text;
    const char* expected;  // names in text order separated by " | "
};

class PeopleNamed : public testing::TestWithParam<PeopleCase> {
protected:
    static void SetUpTestSuite() { parser = makeParser(people, relationships); }
    static void TearDownTestSuite() { parser.reset(); }
    static inline std::shared_ptr<VXEventParser> parser;
};

TEST_P(PeopleNamed, AreFoundAsTheListsAndRulesName)
{
    const PeopleCase& c = GetParam();
    const auto result = parser->parseNow(QString::fromUtf8(c.text));
    EXPECT_EQ(result->persons().value_or(QStringList()).join(QStringLiteral(" | ")), QString::fromUtf8(c.expected)) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    ListedNames, PeopleNamed,
    testing::Values(PeopleCase{"Mary Ann Smith at the beach", "Mary Ann Smith"}, PeopleCase{"mary ann smith and mary jones", "Mary Ann Smith | Mary Jones"},
                    PeopleCase{"Ann Kowalski's wedding shower", "Ann Kowalski"}, PeopleCase{"Walter in the garden", "Walter Kowalski"},
                    PeopleCase{"Rose at the piano", "Rose"}, PeopleCase{"Bob's boat", "Bob"},
                    PeopleCase{"MARY JONES AND BOB, 1931", "Mary Jones | Bob"}, PeopleCase{"Louise and Louise Becker", "Louise Becker"},
                    PeopleCase{"Rose Kowalski holding the baby", "Rose Kowalski"}));

INSTANTIATE_TEST_SUITE_P(
    Relationships, PeopleNamed,
    testing::Values(PeopleCase{"Dad's new Chevy", "Dad"}, PeopleCase{"Mom and Uncle Joe on the dock", "Mom | Uncle Joe"},
                    PeopleCase{"nana rose in the kitchen", "Nana Rose"}, PeopleCase{"Aunt Mary Jones's garden", "Aunt Mary Jones"},
                    PeopleCase{"with my sister at the zoo", "Sister"}, PeopleCase{"her sisters at the zoo", ""},
                    PeopleCase{"Great Aunt Ida, 1920", "Great Aunt Ida"}, PeopleCase{"Grandpa fishing", "Walter Kowalski"},
                    PeopleCase{"Grandpa Joe fishing", "Grandpa Joe"}, PeopleCase{"cousin Bob and me", "Cousin Bob"}));

INSTANTIATE_TEST_SUITE_P(
    NamesOfPlacesAndGroups, PeopleNamed,
    testing::Values(PeopleCase{"Mass at St. Rose's", ""}, PeopleCase{"the Rose Bowl parade, 1960", ""},
                    PeopleCase{"Joseph Novak Park opening", ""}, PeopleCase{"Mary at Lake Louise", "Mary"},
                    PeopleCase{"the Millers and the kids", ""}, PeopleCase{"me and Bob at Ann Arbor, Michigan", "Bob"},
                    PeopleCase{"Walter at the Rose Garden", "Walter Kowalski"},
                    PeopleCase{"class picture, Rose Keller School", ""}));

INSTANTIATE_TEST_SUITE_P(
    NamesOutsideTheLists, PeopleNamed,
    testing::Values(PeopleCase{"Joe, Tom and Ann Kowalski", "Joe | Tom | Ann Kowalski"}, PeopleCase{"Mrs. Novak and Bob", "Mrs. Novak | Bob"},
                    PeopleCase{"Eddie and Bob in Akron", "Eddie | Bob"}, PeopleCase{"Bob and Rose, Kalamazoo, Mich.", "Bob | Rose"},
                    PeopleCase{"Bob, Cleveland, 1950", "Bob"}, PeopleCase{"Bob and I", "Bob"}, PeopleCase{"Dot and Ruthie, Easter 1950", "Dot | Ruthie"},
                    PeopleCase{"Bride and Groom, June 1950", ""}, PeopleCase{"Paris and Rome, 1950", ""}));

TEST(People, NoneWithoutAnyoneNamed)
{
    const auto parser = makeParser(people, relationships);
    EXPECT_FALSE(parser->parseNow(QStringLiteral("the old barn"))->persons());
    EXPECT_FALSE(parser->parseNow(QString())->persons());
}

}
