/*
 * Checks which people the parser finds in a caption, given a list of full names and a list of
 * relationship words. Each case is parsed with one shared parser, and the names found are joined
 * with " | " in text order, so a missing, extra or reordered name fails. The tables go from listed
 * names and relationship words to unlisted names told by the sentence around them, and end with
 * captions that name nobody. The cases pull against each other: a looser rule that finds one more
 * name may well break a caption that expects none.
 */
#include "ParserTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The entries overlap on purpose, and many expectations rest on that. "Walter" begins one entry,
// so alone it is completed to "Walter Kowalski"; "Rose" begins two and stays "Rose". "Ann" is
// completed to "Ann Kowalski" although the word also stands inside "Mary Ann Smith", so first
// words count here. Adding another Walter, Ann or Louise would change what the cases below should
// expect.
const QStringList people = { "Mary Ann Smith", "Mary Jones", "Rose Miller", "Rose Brennan", "Walter Kowalski",
    "Ann Kowalski", "Louise Becker", "Joseph Novak", "Bob" };
// A plain line is a word that stands for itself, so "Dad's new Chevy" gives "Dad". A line with "="
// ties the word to a person: "Grandpa" alone gives "Walter Kowalski". A name after the word breaks
// that tie, and "Grandpa Joe" stays as written. "Great Aunt" is listed beside "Aunt" so that the
// longer one can win.
const QStringList relationships
    = { "Mom", "Dad", "Uncle", "Aunt", "Nana", "Sister", "Great Aunt", "Grandpa = Walter Kowalski", "Cousin" };

// A caption and the names it should give; an empty string means that nobody is expected.
struct PeopleCase {
    const char* text;
    const char* expected; // names in text order separated by " | "
};

// Holds one parser for all cases of a table, as the lists are the same for each and a parse is not
// meant to change the parser.
class PeopleNamed : public testing::TestWithParam<PeopleCase> {
protected:
    // GoogleTest treats each instantiation below as a suite of its own, so the parser is built
    // once per table and not once per caption.
    static void SetUpTestSuite() { parser = makeParser(people, relationships); }
    // Frees the parser at the end of the table and not during static destruction, when other
    // globals may already be gone.
    static void TearDownTestSuite() { parser.reset(); }
    static inline std::shared_ptr<VXEventParser> parser;
};

// persons() is absent when nobody is found, and value_or turns that into an empty list, which
// joins to "". These cases therefore cannot tell an absent list from an empty one; the People test
// at the end does that.
TEST_P(PeopleNamed, AreFoundAsTheListsAndRulesName)
{
    const PeopleCase& c = GetParam();
    const auto result = parser->parseNow(QString::fromUtf8(c.text));
    EXPECT_EQ(result->persons().value_or(QStringList()).join(QStringLiteral(" | ")), QString::fromUtf8(c.expected))
        << c.text;
}

// The result uses the spelling of the list whatever the capitals of the caption, and a possessive
// ending is left off. The longest entry wins, so "Mary Ann Smith" does not also give an Ann. A
// short and a full form of one person merge: "Louise and Louise Becker" gives one name. "Rose
// Kowalski" mixes words of two entries, is no entry itself, and is kept as written and not turned
// into a listed Rose.
INSTANTIATE_TEST_SUITE_P(ListedNames, PeopleNamed,
    testing::Values(PeopleCase { "Mary Ann Smith at the beach", "Mary Ann Smith" },
        PeopleCase { "mary ann smith and mary jones", "Mary Ann Smith | Mary Jones" },
        PeopleCase { "Ann Kowalski's wedding shower", "Ann Kowalski" },
        PeopleCase { "Walter in the garden", "Walter Kowalski" }, PeopleCase { "Rose at the piano", "Rose" },
        PeopleCase { "Bob's boat", "Bob" }, PeopleCase { "MARY JONES AND BOB, 1931", "Mary Jones | Bob" },
        PeopleCase { "Louise and Louise Becker", "Louise Becker" },
        PeopleCase { "Rose Kowalski holding the baby", "Rose Kowalski" }));

// The word joins with the name after it, listed or not: "Uncle Joe", "Aunt Mary Jones". The joined
// form keeps the relationship word, so "cousin Bob" gives "Cousin Bob" and not "Bob". Lower case
// is raised in the result. The plural "sisters" is not the listed "Sister" and gives nobody, and
// "me" is not a person to report.
INSTANTIATE_TEST_SUITE_P(Relationships, PeopleNamed,
    testing::Values(PeopleCase { "Dad's new Chevy", "Dad" },
        PeopleCase { "Mom and Uncle Joe on the dock", "Mom | Uncle Joe" },
        PeopleCase { "nana rose in the kitchen", "Nana Rose" },
        PeopleCase { "Aunt Mary Jones's garden", "Aunt Mary Jones" },
        PeopleCase { "with my sister at the zoo", "Sister" }, PeopleCase { "her sisters at the zoo", "" },
        PeopleCase { "Great Aunt Ida, 1920", "Great Aunt Ida" }, PeopleCase { "Grandpa fishing", "Walter Kowalski" },
        PeopleCase { "Grandpa Joe fishing", "Grandpa Joe" }, PeopleCase { "cousin Bob and me", "Cousin Bob" }));

// Listed names that are part of something else: a church, a stadium, a park, a lake, a city or a
// school. The word next to the name decides, so "Louise" in "Lake Louise" is dropped while "Mary"
// in the same caption is kept. "Walter at the Rose Garden" shows the same for two listed names. A
// family name in the plural, "the Millers", stands for a group and gives nobody.
INSTANTIATE_TEST_SUITE_P(NamesOfPlacesAndGroups, PeopleNamed,
    testing::Values(PeopleCase { "Mass at St. Rose's", "" }, PeopleCase { "the Rose Bowl parade, 1960", "" },
        PeopleCase { "Joseph Novak Park opening", "" }, PeopleCase { "Mary at Lake Louise", "Mary" },
        PeopleCase { "the Millers and the kids", "" }, PeopleCase { "me and Bob at Ann Arbor, Michigan", "Bob" },
        PeopleCase { "Walter at the Rose Garden", "Walter Kowalski" },
        PeopleCase { "class picture, Rose Keller School", "" }));

// Unlisted names that stand in a row with others: "Joe, Tom and Ann Kowalski" gives all three, and
// a title stays with its name in "Mrs. Novak". The row must end where the place begins, so
// "Kalamazoo" and "Cleveland" are not taken as further people after Bob. Being joined by "and" is
// not enough by itself: "Paris and Rome" are cities, and "Bride and Groom" are roles without a
// name.
INSTANTIATE_TEST_SUITE_P(NamesOutsideTheLists, PeopleNamed,
    testing::Values(PeopleCase { "Joe, Tom and Ann Kowalski", "Joe | Tom | Ann Kowalski" },
        PeopleCase { "Mrs. Novak and Bob", "Mrs. Novak | Bob" }, PeopleCase { "Eddie and Bob in Akron", "Eddie | Bob" },
        PeopleCase { "Bob and Rose, Kalamazoo, Mich.", "Bob | Rose" }, PeopleCase { "Bob, Cleveland, 1950", "Bob" },
        PeopleCase { "Bob and I", "Bob" }, PeopleCase { "Dot and Ruthie, Easter 1950", "Dot | Ruthie" },
        PeopleCase { "Bride and Groom, June 1950", "" }, PeopleCase { "Paris and Rome, 1950", "" }));

// Names in no list, where the sentence tells they are people.
INSTANTIATE_TEST_SUITE_P(NamesNobodyListed, PeopleNamed,
    testing::Values(PeopleCase { "Cousin Bob with his best man Ray, 1966", "Cousin Bob | Ray" },
        PeopleCase { "Walter and his buddy Stan on leave", "Walter Kowalski | Stan" },
        PeopleCase { "Mom and her friend Marisol Vega, Ponce", "Mom | Marisol Vega" },
        PeopleCase { "Ann with her husband Jack in Dublin", "Ann Kowalski | Jack" },
        PeopleCase { "photo by Stan Wojcik, 1958", "Stan Wojcik" },
        PeopleCase { "Betty's sweet sixteen, May 1958", "Betty" },
        PeopleCase { "Maggie's christening, Boston 1947", "Maggie" }, PeopleCase { "Linda's 16th birthday", "Linda" },
        PeopleCase { "Bob and Gus's wedding", "Bob | Gus" },
        PeopleCase { "mike and sue's wedding, 1968", "Mike | Sue" },
        PeopleCase { "Bob with Eddie and Lou, Cleveland 1948", "Bob | Eddie | Lou" },
        PeopleCase { "picnic with Vince and Connie at the zoo", "Vince | Connie" },
        PeopleCase { "Marge and Eddie at the county fair", "Marge | Eddie" },
        PeopleCase { "marge and eddie at the county fair, 9/2/61", "Marge | Eddie" },
        PeopleCase { "EDDIE AND MARGE, ATLANTIC CITY 1956", "Eddie | Marge" },
        PeopleCase { "John Novak and Mary Novak at their wedding", "John Novak | Mary Novak" },
        PeopleCase { "Jack and Jill Smith at the Boston Garden", "Jack | Jill Smith" },
        PeopleCase { "Eddie at the beach, Atlantic City, 1955", "Eddie" },
        PeopleCase { "Christmas at Nana's, 1963", "Nana" },
        PeopleCase { "Portrait of Stanley Nowak, ca. 1910", "Stanley Nowak" },
        PeopleCase { "Nancy at the piano, Christmas 1964", "Nancy" },
        PeopleCase { "Teresa at the Manila pier, 1953", "Teresa" }));

// Names of the lists written in lower case where the text opens so.
INSTANTIATE_TEST_SUITE_P(ListedNamesInLowerCase, PeopleNamed,
    testing::Values(PeopleCase { "bob's first communion, St. Hedwig's, 1949", "Bob" },
        PeopleCase { "walter at the plant, Detroit", "Walter Kowalski" },
        PeopleCase { "Mass at St. Hedwig's, bob and the boys", "" }));

// Names nobody listed, found from how the sentence is built: a list of names opening it before
// a place, a date or what they do; a word for a companion or a role, alone, plural or with a
// word before it; a name before "his" or "her"; "named".
INSTANTIATE_TEST_SUITE_P(NamesFromTheirContext, PeopleNamed,
    testing::Values(PeopleCase { "Wojtek, Ola and Bartek, Poznan, 1977", "Wojtek | Ola | Bartek" },
        PeopleCase { "Fritz, Hanne, and Uwe at the lake, 1962", "Fritz | Hanne | Uwe" },
        PeopleCase { "Goyo, Cuca and the baby, 1960", "Goyo | Cuca" },
        PeopleCase { "his shipmates Vic and Lonnie on deck, 1944", "Vic | Lonnie" },
        PeopleCase { "Mom with her old army buddy Red, 1946", "Mom | Red" },
        PeopleCase { "our neighbors Irv and Sadie on the stoop", "Irv | Sadie" },
        PeopleCase { "Louise and her escort Lionel at the ball", "Louise Becker | Lionel" },
        PeopleCase { "the twins Dora and Flo in matching coats", "Dora | Flo" },
        PeopleCase { "Godmother Lena holding the baby, 1957", "Lena" },
        PeopleCase { "Ushers Carlo and Nick outside the church, 1949", "Carlo | Nick" },
        PeopleCase { "Baby Ellen in her crib", "Ellen" },
        PeopleCase { "Bob with a sailor named Vern, 1943", "Bob | Vern" },
        PeopleCase { "Agnes with her new bike, 1950", "Agnes" },
        PeopleCase { "Hal at his desk at the bank, 1952", "Hal" },
        PeopleCase { "Fr. Dombrowski at the altar", "Fr. Dombrowski" },
        PeopleCase { "Captain Dunn and his crew, 1944", "Captain Dunn" },
        PeopleCase { "Lolo and Pita dancing at the fiesta, 1961", "Lolo | Pita" },
        PeopleCase { "Stan Musial signing autographs, 1950", "Stan Musial" },
        PeopleCase { "Hazel and Pearl, the Jones twins, 1935", "Hazel | Pearl" }));

// Where a text is written in lower case, names are too: a given name, or a word the dictionary
// does not know, where the sentence tells it is a person.
INSTANTIATE_TEST_SUITE_P(NamesWrittenInLowerCase, PeopleNamed,
    testing::Values(PeopleCase { "vito and carmela on the fire escape, 1950", "Vito | Carmela" },
        PeopleCase { "ricky and lois at the beach, Ocean City", "Ricky | Lois" },
        PeopleCase { "cousin stevie at the Tulsa fair", "Cousin Stevie" },
        PeopleCase { "uncle zeke and aunt bea in the yard, 1955", "Uncle Zeke | Aunt Bea" },
        PeopleCase { "joey and his new bike, 1955", "Joey" }, PeopleCase { "mom cooking dinner", "Mom" },
        PeopleCase { "uncle fishing at the lake", "Uncle" },
        PeopleCase { "mom and dad with evryone at the picnic", "Mom | Dad" },
        PeopleCase { "nana's 80th with great-grandkids, 1990", "Nana" }));

// Ordinary words, places, shops and pets are nobody, whatever their capitals.
INSTANTIATE_TEST_SUITE_P(NoPersonFromOrdinaryWords, PeopleNamed,
    testing::Values(PeopleCase { "Sunset at the lake, 1962", "" },
        PeopleCase { "Picnic at Grant Park with the Novaks", "" }, PeopleCase { "Snow in April! Buffalo, 1957", "" },
        PeopleCase { "Fishing at Lake Tahoe, summer 1970", "" }, PeopleCase { "cake and ice cream at the party", "" },
        PeopleCase { "ham and eggs for breakfast", "" }, PeopleCase { "peace and quiet at the cabin", "" },
        PeopleCase { "Bread and Butter pickles, 1950", "" }, PeopleCase { "HOME SWEET HOME, 1948", "" },
        PeopleCase { "Macy's Thanksgiving parade, New York", "" }, PeopleCase { "Howard Johnson's, 1960", "" },
        PeopleCase { "Lou's barbershop, Akron, 1952", "" },
        PeopleCase { "Santa at the Sears store, Christmas 1956", "" },
        PeopleCase { "touring Italy with the choir", "" }, PeopleCase { "Visiting Rome, 1967", "" },
        PeopleCase { "Rex and Lady, our dogs, 1958", "" }, PeopleCase { "Bob with Duke the dog", "Bob" },
        PeopleCase { "Boston and Chicago, 1950", "" }, PeopleCase { "Paris at night, 1950", "" },
        PeopleCase { "Florence at sunset, 1967", "" }, PeopleCase { "Portrait of the family, 1910", "" },
        PeopleCase { "the boys with their bikes", "" }, PeopleCase { "Out for a drive in the new Buick", "" },
        PeopleCase { "Christmas tree with all the trimmings", "" }, PeopleCase { "Main Street in the snow, 1950s", "" },
        PeopleCase { "Snow, Ice and Wind, Buffalo, 1977", "" },
        PeopleCase { "Fishing, Swimming and Boating at Lake George", "" },
        PeopleCase { "Venice, Rome and Florence, 1955", "" }, PeopleCase { "Poland, Germany and Austria, 1938", "" },
        PeopleCase { "Sailing on the Queen Elizabeth, 1953", "" },
        PeopleCase { "The Andrea Doria at the pier, 1955", "" },
        PeopleCase { "the SS United States leaving port, Rose waving", "Rose" },
        PeopleCase { "Ginger and Pepper, our cats, 1971", "" }, PeopleCase { "Bob and his dog Rusty", "Bob" },
        PeopleCase { "Kresge's lunch counter, 1950", "" }, PeopleCase { "Sears, Roebuck and Co., Chicago", "" },
        PeopleCase { "Godparents and the baby after the christening", "" },
        PeopleCase { "Midnight Mass, Christmas 1950", "" }, PeopleCase { "Mardi Gras in New Orleans, 1958", "" },
        PeopleCase { "his new Chevy in the driveway", "" }, PeopleCase { "the gang at Woolworth's, 1952", "" },
        PeopleCase { "Peanuts and Popcorn at the ballgame, 1958", "" },
        PeopleCase { "Pretzel and Fritz, our dachshunds", "" },
        PeopleCase { "Mitzi, Boots and Ziggy, the barn cats", "" }, PeopleCase { "Girl Scouts at Camp Kern, 1956", "" },
        PeopleCase { "Nurse Corps graduation, 1943", "" },
        PeopleCase { "Walgreen's and Kresge's on State Street", "" }));

// Asks persons() directly, because the joined text of the tables would look the same for an empty
// list. Callers may thus take a present list as a sign that someone was found. A caption without
// names and a null text are to behave alike.
TEST(People, NoneWithoutAnyoneNamed)
{
    // This test stands outside the fixture and so needs a parser of its own. It uses the full
    // lists, so the missing result comes from the text and not from having no names to look for.
    const auto parser = makeParser(people, relationships);
    EXPECT_FALSE(parser->parseNow(QStringLiteral("the old barn"))->persons());
    EXPECT_FALSE(parser->parseNow(QString())->persons());
}

}
