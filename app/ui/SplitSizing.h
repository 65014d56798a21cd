#pragma once

#include <optional>
#include <vector>

// How one pane of a split is sized along the split's direction, in device-independent pixels.
struct PaneRule {
    enum class Kind {
        // At least `minimum`; takes what the other panes leave.
        fill,
        // `share` of the split's extent, within `minimum` and `maximum`.
        share,
        // Exactly `minimum` (which equals `maximum`).
        fixed,
    };

    static constexpr int unbounded = (1 << 24) - 1;
    static constexpr int defaultHoldingPriority = 250;

    Kind kind = Kind::fill;
    int minimum = 0;
    int maximum = unbounded;
    double share = 0;
    // The lower, the sooner the pane gives or takes room when the split is resized.
    int holdingPriority = defaultHoldingPriority;

    bool operator==(const PaneRule&) const = default;
};

// A pane size from the layout table: below 1 a share of the extent, from 1 on a size in pixels,
// absent for the default: at least `defaultMinimum`, filling what the other panes leave.
PaneRule paneRuleForThickness(std::optional<float> value, int defaultMinimum);

// The share of the extent a pane asks for: its own share, its fixed size over the extent, or its
// minimum over the extent.
double preferredFraction(const PaneRule& rule, int extent);

// The sizes of the panes in a split of the given extent (the room left between the handles):
// each pane at its share or fixed size, fill panes at their minimum; what is left over, or
// missing, goes first to the fill panes and then to the others, lowest holding priority first,
// each within its bounds. None while the extent is not known yet (0 or less).
std::optional<std::vector<int>> paneSizes(int extent, const std::vector<PaneRule>& rules);

// The stretch factor of each pane when the split is resized later: 1 for the movable panes of
// the lowest holding priority, 0 for the others and for fixed panes.
std::vector<int> paneStretchFactors(const std::vector<PaneRule>& rules);
