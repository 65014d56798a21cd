#include "ui/SplitSizing.h"

#include "AppLogic/Data/InterfaceState.h"

#include <gtest/gtest.h>

namespace {

// The two rules of the content area and of the centre column for a scene, as the split
// controllers build them.
std::vector<PaneRule> contentRules(UIScene scene)
{
    const auto thickness = panelsStateForScene(scene)->thickness();
    return { paneRuleForThickness(thickness->center(), 200), paneRuleForThickness(thickness->right(), 200) };
}

std::vector<PaneRule> columnRules(UIScene scene, int extent)
{
    const auto thickness = panelsStateForScene(scene)->thickness();
    const PaneRule bottom = paneRuleForThickness(thickness->centerBottom(), 254);
    PaneRule top;
    top.kind = PaneRule::Kind::share;
    top.share = 1 - preferredFraction(bottom, extent);
    top.holdingPriority = 200;
    return { top, bottom };
}

}

TEST(SplitSizing, ThicknessValuesBecomeFillShareOrFixedRules)
{
    const PaneRule unset = paneRuleForThickness(std::nullopt, 200);
    EXPECT_EQ(unset.kind, PaneRule::Kind::fill);
    EXPECT_EQ(unset.minimum, 200);
    EXPECT_EQ(unset.maximum, PaneRule::unbounded);
    EXPECT_EQ(unset.holdingPriority, 250);

    const PaneRule share = paneRuleForThickness(0.3f, 200);
    EXPECT_EQ(share.kind, PaneRule::Kind::share);
    EXPECT_NEAR(share.share, 0.3, 1e-6);
    EXPECT_EQ(share.holdingPriority, 50);
    EXPECT_EQ(share.minimum, 0);

    // Exactly 1 is one pixel, not the whole extent.
    const PaneRule one = paneRuleForThickness(1.0f, 200);
    EXPECT_EQ(one.kind, PaneRule::Kind::fixed);
    EXPECT_EQ(one.minimum, 1);
    EXPECT_EQ(one.maximum, 1);
    EXPECT_EQ(paneSizes(600, { paneRuleForThickness(std::nullopt, 254), one }), (std::vector<int> { 599, 1 }));
}

TEST(SplitSizing, TheContentAreaOfEachSceneAtTheWindowsWidth)
{
    const int width = 1160;
    const std::pair<UIScene, std::vector<int>> cases[] = {
        { UIScene::flipImage, { 800, 360 } },
        { UIScene::people, { 807, 353 } },
        { UIScene::gedcom, { 807, 353 } },
        { UIScene::relationships, { 807, 353 } },
        { UIScene::settings, { 807, 353 } },
        // The map takes half the width.
        { UIScene::places, { 580, 580 } },
        // Two fixed panes that cannot fill the width keep their sizes.
        { UIScene::gallery, { 530, 353 } },
    };
    for (const auto& [scene, sizes] : cases) {
        EXPECT_EQ(paneSizes(width, contentRules(scene)), sizes) << caseName(scene);
    }
}

TEST(SplitSizing, TheCentreColumnOfEachSceneAtTheWindowsHeight)
{
    const int height = 680;
    const std::pair<UIScene, std::vector<int>> cases[] = {
        { UIScene::flipImage, { 426, 254 } },
        { UIScene::people, { 680, 0 } },
        { UIScene::settings, { 680, 0 } },
        { UIScene::places, { 426, 254 } },
        { UIScene::gallery, { 476, 204 } },
    };
    for (const auto& [scene, sizes] : cases) {
        EXPECT_EQ(paneSizes(height, columnRules(scene, height)), sizes) << caseName(scene);
    }
}

TEST(SplitSizing, NothingIsSizedBeforeTheExtentIsKnown)
{
    EXPECT_EQ(paneSizes(0, contentRules(UIScene::places)), std::nullopt);
    EXPECT_EQ(paneSizes(-6, contentRules(UIScene::flipImage)), std::nullopt);
    // The centre column's fractions would divide by the extent.
    EXPECT_EQ(preferredFraction(paneRuleForThickness(std::nullopt, 254), 0), 0);
    EXPECT_EQ(paneSizes(0, columnRules(UIScene::places, 0)), std::nullopt);
}

TEST(SplitSizing, TooLittleRoomShrinksTheLowestHoldingPriorityFirstAndKeepsMinimums)
{
    // The map's share gives way before the list editor's minimum.
    const std::vector<int> narrow = *paneSizes(300, contentRules(UIScene::places));
    EXPECT_EQ(narrow, (std::vector<int> { 200, 100 }));
    // A fixed pane never changes; what cannot be placed is left over.
    const std::vector<int> cramped = *paneSizes(700, contentRules(UIScene::flipImage));
    EXPECT_EQ(cramped, (std::vector<int> { 800, 200 }));
}

TEST(SplitSizing, TheLowestHoldingPriorityOfTheMovablePanesTakesLaterResizes)
{
    EXPECT_EQ(paneStretchFactors(contentRules(UIScene::places)), (std::vector<int> { 0, 1 }));
    EXPECT_EQ(paneStretchFactors(contentRules(UIScene::flipImage)), (std::vector<int> { 0, 1 }));
    EXPECT_EQ(paneStretchFactors(contentRules(UIScene::people)), (std::vector<int> { 1, 0 }));
    EXPECT_EQ(paneStretchFactors(contentRules(UIScene::gallery)), (std::vector<int> { 0, 0 }));
}
