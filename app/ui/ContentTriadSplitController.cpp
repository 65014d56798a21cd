/*
 * Holds the centre column beside the right pane and sizes them in two stages. A new scene clears
 * thicknessApplied_, and applyThickness then sets bounds and sizes once; until that succeeds, each
 * resize tries again. Afterwards resizes and layout requests go to refit, which changes only the
 * bounds, so a width the user dragged stays as far as they allow.
 */
#include "ui/ContentTriadSplitController.h"

#include "ui/CenterSplitViewController.h"
#include "ui/SplitSizing.h"

#include "view/SceneLayoutViewModel.h"

#include <QEvent>
#include <algorithm>

ContentTriadSplitController::ContentTriadSplitController(
    StateReader<WindowInterfaceRef> windowInterface, PanelMaker makePanel, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent)
    , makePanel_(makePanel)
    , viewModel_(nullptr)
    , center_(new CenterSplitViewController(windowInterface, makePanel))
    , right_(new SplitPane(QStringLiteral("right")))
{
    setObjectName(QStringLiteral("ContentTriadSplitController"));
    setChildrenCollapsible(false);
    addWidget(center_);
    addWidget(right_);
    // Moved only now, as the centre column took its own copy in the initialiser list.
    viewModel_ = new SceneLayoutViewModel(std::move(windowInterface), this);
    connect(viewModel_, &SceneLayoutViewModel::panelsChanged, this,
        [this](const std::shared_ptr<const PanelsState>& panels) { replaceRightPanel(panels->right()); });
}

void ContentTriadSplitController::replaceRightPanel(::Panel panel)
{
    if (right_->panel() != panel) {
        right_->setPanel(panel, makePanel_(panel, right_));
    }
    // Cleared even when the panel stayed, because the new scene may bring another thickness.
    thicknessApplied_ = false;
    applyThickness();
    Q_EMIT panelsPlaced();
}

void ContentTriadSplitController::applyThickness()
{
    const auto& panels = viewModel_->panels();
    if (!panels || thicknessApplied_ || count() != 2) {
        return;
    }
    const Thickness& thickness = *panels->thickness();
    std::vector<PaneRule> rules { paneRuleForThickness(thickness.center(), 200),
        paneRuleForThickness(thickness.right(), 200) };
    const std::vector<PaneRule> fitted = fittedToNow(rules);
    const std::optional<std::vector<int>> sizes = paneSizes(width() - handleWidth(), fitted);
    if (!sizes) {
        return;
    }
    // Set only once there are sizes; an earlier return leaves it clear for the next attempt.
    thicknessApplied_ = true;
    // The rules are kept unfitted. A fitted fixed rule has its squeezed width as its maximum, so
    // fitting that one again could never widen the pane.
    rules_ = std::move(rules);
    applyBounds(fitted);
    setSizes({ (*sizes)[0], (*sizes)[1] });
}

std::vector<PaneRule> ContentTriadSplitController::fittedRules(
    std::vector<PaneRule> rules, int extent, int secondPaneNeeds, int firstPaneNeeds)
{
    if (rules.size() != 2) {
        return rules;
    }
    PaneRule& second = rules[1];
    // The panel's need raises the minimum but is capped by the maximum: with a minimum of 200, a
    // need of 320 and a maximum of 300, the result is 300.
    second.minimum = std::max(second.minimum, std::min(secondPaneNeeds, second.maximum));
    PaneRule& first = rules[0];
    if (first.kind == PaneRule::Kind::fixed) {
        // Capped by the maximum, so that the lower bound given to std::clamp never exceeds the
        // upper one.
        const int least = std::min(first.maximum, std::max(leastFixedWidth, firstPaneNeeds));
        // With a maximum of 700, a second minimum of 320 and a least width of 400, an extent of
        // 1200 gives 700, 900 gives 580, and 600 gives 400. In the last case the two panes
        // together need more than the extent.
        const int width = std::clamp(extent - second.minimum, least, first.maximum);
        first.minimum = width;
        first.maximum = width;
    }
    return rules;
}

void ContentTriadSplitController::applyBounds(const std::vector<PaneRule>& rules)
{
    const std::vector<int> stretch = paneStretchFactors(rules);
    QWidget* panes[] = { center_, right_ };
    for (int index = 0; index < 2; ++index) {
        const PaneRule& rule = rules[static_cast<std::size_t>(index)];
        panes[index]->setMinimumWidth(rule.minimum);
        panes[index]->setMaximumWidth(rule.maximum);
        setStretchFactor(index, stretch[static_cast<std::size_t>(index)]);
    }
}

std::vector<PaneRule> ContentTriadSplitController::fittedToNow(const std::vector<PaneRule>& rules) const
{
    return fittedRules(
        rules, width() - handleWidth(), right_->minimumSizeHint().width(), center_->minimumSizeHint().width());
}

void ContentTriadSplitController::refit()
{
    if (!thicknessApplied_ || rules_.size() != 2) {
        return;
    }
    const std::vector<PaneRule> fitted = fittedToNow(rules_);
    // New bounds can post another LayoutRequest, which leads back here; the comparison makes that
    // pass do nothing.
    const bool same = center_->minimumWidth() == fitted[0].minimum && center_->maximumWidth() == fitted[0].maximum
        && right_->minimumWidth() == fitted[1].minimum && right_->maximumWidth() == fitted[1].maximum;
    if (!same) {
        applyBounds(fitted);
    }
}

bool ContentTriadSplitController::event(QEvent* event)
{
    const bool handled = QSplitter::event(event);
    // A panel whose least width changed after the panes were sized (its fonts, its contents).
    if (event->type() == QEvent::LayoutRequest) {
        refit();
    }
    return handled;
}

void ContentTriadSplitController::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    if (!thicknessApplied_) {
        applyThickness();
        return;
    }
    // A fixed pane squeezed on a narrow window takes its width back when there is room again.
    refit();
}
