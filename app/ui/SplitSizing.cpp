/*
 * Turns pane thicknesses into sizing rules and divides a splitter's extent among panes by those
 * rules. `paneSizes` starts from each pane's wanted size, then hands out the difference to the
 * extent: spare room goes to fill panes first, a shortage is taken from the others first, lowest
 * holding priority leading.
 */
#include "ui/SplitSizing.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>

PaneRule paneRuleForThickness(std::optional<float> value, int defaultMinimum)
{
    PaneRule rule;
    if (!value) {
        rule.kind = PaneRule::Kind::fill;
        rule.minimum = defaultMinimum;
        return rule;
    }
    // Below 1 the value is a fraction of the extent, from 1 up it is pixels: 0.25 is a quarter,
    // 300.4 a fixed 300, and exactly 1 a single pixel. Negative values count as a share of 0.
    if (*value < 1) {
        rule.kind = PaneRule::Kind::share;
        rule.share = std::max(0.0, static_cast<double>(*value));
        rule.holdingPriority = 50;
        return rule;
    }
    const int size = std::min(static_cast<int>(std::lround(*value)), PaneRule::unbounded);
    rule.kind = PaneRule::Kind::fixed;
    rule.minimum = size;
    rule.maximum = size;
    return rule;
}

double preferredFraction(const PaneRule& rule, int extent)
{
    switch (rule.kind) {
    case PaneRule::Kind::share:
        return rule.share;
    case PaneRule::Kind::fixed:
    case PaneRule::Kind::fill:
        return extent > 0 ? static_cast<double>(rule.minimum) / extent : 0;
    }
    return 0;
}

namespace {

// Moves `slack` into (positive) or out of (negative) the panes in `order`, each within its bounds;
// gives what could not be placed.
int spread(
    int slack, const std::vector<std::size_t>& order, const std::vector<PaneRule>& rules, std::vector<int>& sizes)
{
    for (std::size_t index : order) {
        if (slack == 0) {
            break;
        }
        const int room = slack > 0 ? rules[index].maximum - sizes[index] : rules[index].minimum - sizes[index];
        // With 100 to place and room for 60, the pane takes 60 and 40 go on to the next; a
        // shortage works the same with negative numbers. The inner bound of 0 keeps a pane already
        // past its limit from moving the wrong way.
        const int moved = slack > 0 ? std::min(slack, std::max(room, 0)) : std::max(slack, std::min(room, 0));
        sizes[index] += moved;
        slack -= moved;
    }
    return slack;
}

}

std::optional<std::vector<int>> paneSizes(int extent, const std::vector<PaneRule>& rules)
{
    if (extent <= 0) {
        return std::nullopt;
    }
    std::vector<int> sizes;
    sizes.reserve(rules.size());
    for (const PaneRule& rule : rules) {
        const double wanted = rule.kind == PaneRule::Kind::share ? rule.share * extent : rule.minimum;
        const double bounded = std::clamp(wanted, static_cast<double>(rule.minimum), static_cast<double>(rule.maximum));
        sizes.push_back(static_cast<int>(std::lround(bounded)));
    }
    // For an extent of 1000, a fixed 300, a share of 0.25 and a fill of at least 200 start at 300,
    // 250 and 200; the slack of 250 makes the fill 450.
    int slack = extent - std::accumulate(sizes.begin(), sizes.end(), 0);

    std::vector<std::size_t> fills;
    std::vector<std::size_t> others;
    for (std::size_t index = 0; index < rules.size(); ++index) {
        (rules[index].kind == PaneRule::Kind::fill ? fills : others).push_back(index);
    }
    // Fill panes share the slack evenly; the last one takes the remainder of the division.
    if (!fills.empty() && slack > 0) {
        // A slack of 100 over three panes gives 33, 33 and 34, so no pixel is lost.
        const int each = slack / static_cast<int>(fills.size());
        for (std::size_t position = 0; position + 1 < fills.size(); ++position) {
            sizes[fills[position]] += each;
            slack -= each;
        }
        sizes[fills.back()] += slack;
        slack = 0;
    }
    // Stable, so panes of equal priority give way in their order in the splitter.
    std::stable_sort(others.begin(), others.end(), [&rules](std::size_t left, std::size_t right) {
        return rules[left].holdingPriority < rules[right].holdingPriority;
    });
    slack = spread(slack, others, rules, sizes);
    // Fill panes shrink last. Once all panes are at their bounds the rest is dropped, and the
    // sizes then do not add up to the extent.
    spread(slack, fills, rules, sizes);
    return sizes;
}

std::vector<int> paneStretchFactors(const std::vector<PaneRule>& rules)
{
    int lowest = INT_MAX;
    for (const PaneRule& rule : rules) {
        if (rule.kind != PaneRule::Kind::fixed) {
            lowest = std::min(lowest, rule.holdingPriority);
        }
    }
    std::vector<int> factors;
    factors.reserve(rules.size());
    for (const PaneRule& rule : rules) {
        // Panes that are not fixed and share the lowest priority stretch equally. If all are
        // fixed, every factor is 0.
        factors.push_back(rule.kind != PaneRule::Kind::fixed && rule.holdingPriority == lowest ? 1 : 0);
    }
    return factors;
}
