/*
 * Keeps two stacked panes in step with the scene. A change reported by the view-model goes through
 * updateCenterPanels, which swaps the panels that differ and then sizes both panes. Each resize
 * runs the same sizing again from the view-model's current thickness.
 */
#include "ui/CenterSplitViewController.h"

#include "ui/SplitSizing.h"
#include "view/SceneLayoutViewModel.h"

CenterSplitViewController::CenterSplitViewController(
    StateReader<WindowInterfaceRef> windowInterface, PanelMaker makePanel, QWidget* parent)
    : QSplitter(Qt::Vertical, parent)
    , makePanel_(std::move(makePanel))
    , viewModel_(nullptr)
    , top_(new SplitPane(QStringLiteral("centerTop")))
    , bottom_(new SplitPane(QStringLiteral("centerBottom")))
{
    setObjectName(QStringLiteral("CenterSplitViewController"));
    setChildrenCollapsible(false);
    addWidget(top_);
    addWidget(bottom_);
    viewModel_ = new SceneLayoutViewModel(std::move(windowInterface), this);
    connect(viewModel_, &SceneLayoutViewModel::panelsChanged, this,
        [this](const std::shared_ptr<const PanelsState>& panels) {
            updateCenterPanels(panels->centerTop(), panels->centerBottom());
        });
}

void CenterSplitViewController::updateCenterPanels(::Panel top, ::Panel bottom)
{
    for (const auto& [pane, panel] : { std::pair { top_, top }, std::pair { bottom_, bottom } }) {
        // A pane without a panel compares unequal to every value, so the first scene fills both.
        if (pane->panel() != panel) {
            pane->setPanel(panel, makePanel_(panel, pane));
        }
    }
    // Runs even when both panels stayed, because two scenes can share panels and differ in
    // thickness.
    applyThickness();
    Q_EMIT panelsPlaced();
}

void CenterSplitViewController::applyThickness()
{
    const auto& panels = viewModel_->panels();
    if (!panels) {
        return;
    }
    const Thickness& thickness = *panels->thickness();
    const int extent = height() - handleWidth();
    const PaneRule bottomRule = paneRuleForThickness(thickness.centerBottom(), 254);
    PaneRule topRule;
    topRule.kind = PaneRule::Kind::share;
    // The top takes what the bottom leaves: a bottom fraction of 0.25 gives a share of 0.75. The
    // bottom rule must therefore be made first.
    topRule.share = 1 - preferredFraction(bottomRule, extent);
    if (const std::optional<float> centerTop = thickness.centerTop()) {
        // The scene's top thickness is only a least height, cut to whole pixels (180.7 becomes
        // 180); the share above still stands.
        topRule.minimum = static_cast<int>(*centerTop);
        topRule.holdingPriority = 50;
    } else {
        topRule.holdingPriority = 200;
    }
    const std::optional<std::vector<int>> sizes = paneSizes(extent, { topRule, bottomRule });
    if (!sizes) {
        return;
    }
    const std::vector<int> stretch = paneStretchFactors({ topRule, bottomRule });
    const PaneRule* rules[] = { &topRule, &bottomRule };
    SplitPane* panes[] = { top_, bottom_ };
    for (int index = 0; index < 2; ++index) {
        panes[index]->setMinimumHeight(rules[index]->minimum);
        panes[index]->setMaximumHeight(rules[index]->maximum);
        setStretchFactor(index, stretch[static_cast<std::size_t>(index)]);
    }
    // Set after the bounds, because the splitter fits the sizes it is given to each pane's minimum
    // and maximum.
    setSizes({ (*sizes)[0], (*sizes)[1] });
}

void CenterSplitViewController::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    applyThickness();
}
