/*
 * Checks how typed people tokens are completed and how group tokens turn into their members. Both
 * work on the same name lists, where an entry such as "#family=Anna,Bob" defines a group and other
 * entries are plain names. Completion offers the group's name, and expansion later replaces that
 * name with the members.
 */
#include "view/PeopleTokens.h"

#include <gtest/gtest.h>

namespace {

// Relationships always hold just "mother", which lets a test show that they stay out of the
// completions.
PeopleData lists(QStringList people, QStringList contacts = {}, QStringList gedcom = {})
{
    return PeopleData(
        std::move(people), std::move(contacts), QStringList { QStringLiteral("mother") }, std::move(gedcom));
}

TEST(PeopleTokens, CompletionsIgnoreCaseAndKeepListOrderAcrossTheLists)
{
    // "Hannah" contains "an" but does not begin with it, so its absence below shows that matching
    // is by prefix.
    const PeopleTokens tokens(lists({ "Anna", "Bob", "Hannah" }, { "anton" }, { "Andrea" }));
    EXPECT_EQ(tokens.completions("an"), QStringList({ "Anna", "anton", "Andrea" }));
    EXPECT_EQ(tokens.completions("AN"), QStringList({ "Anna", "anton", "Andrea" }));
    EXPECT_EQ(tokens.completions("mo"), QStringList()) << "relationships are not offered";
    EXPECT_EQ(tokens.completions("x"), QStringList());
}

TEST(PeopleTokens, GroupCompletionsAreOfferedByName)
{
    const PeopleTokens tokens(lists({ "#family=Anna,Bob", "#friends=Carl", "Fanny" }));
    EXPECT_EQ(tokens.completions("#fa"), QStringList({ "#family" }));
    EXPECT_EQ(tokens.completions("#"), QStringList({ "#family", "#friends" }));
}

// The name becomes part of the generated test name, so it has to be unique and made of letters,
// digits or underscores.
struct Expansion {
    const char* name;
    QStringList entries;
    QStringList typed;
    QStringList expected;
};

class PeopleTokenExpansion : public testing::TestWithParam<Expansion> { };

TEST_P(PeopleTokenExpansion, ExpandsGroupsInPlace)
{
    const Expansion& expansion = GetParam();
    EXPECT_EQ(PeopleTokens(lists(expansion.entries)).expanded(expansion.typed), expansion.expected);
}

// A "#" token needs a whole group name, in any case, or it is dropped: "Carl", "#fam" leaves
// "Carl". Members take the place of their token, so the order typed is kept, and an entry
// "#family" without "=" expands to itself.
INSTANTIATE_TEST_SUITE_P(Groups, PeopleTokenExpansion,
    testing::Values(Expansion { "group", { "#family=Anna,Bob" }, { "#family" }, { "Anna", "Bob" } },
        Expansion { "earlierAndLaterTokensKept", { "#family=Anna,Bob" }, { "Carl", "#family", "Dora" },
            { "Carl", "Anna", "Bob", "Dora" } },
        Expansion { "caseInsensitive", { "#Family=Anna,Bob" }, { "#FAMILY" }, { "Anna", "Bob" } },
        Expansion { "exactNameNotPrefix", { "#family2=Xaver", "#family=Anna,Bob" }, { "#family" }, { "Anna", "Bob" } },
        Expansion { "prefixOfANameIsNoGroup", { "#family=Anna,Bob" }, { "Carl", "#fam" }, { "Carl" } },
        Expansion { "unknownGroupDropped", { "#family=Anna,Bob" }, { "#nobody" }, {} },
        Expansion { "twoGroups", { "#a=Anna", "#b=Bob" }, { "#b", "#a" }, { "Bob", "Anna" } },
        Expansion { "groupWithoutMembersIsItself", { "#family" }, { "#family" }, { "#family" } },
        Expansion { "plainNamesUntouched", {}, { "Anna", "anna" }, { "Anna", "anna" } }),
    [](const testing::TestParamInfo<Expansion>& info) { return std::string(info.param.name); });

}
