#include "ui/ContentTriadSplitController.h"

#include "ui/CenterSplitViewController.h"
#include "ui/SplitSizing.h"
#include "view/SceneLayoutViewModel.h"

ContentTriadSplitController::ContentTriadSplitController(
    const ViewContext& context, PanelMaker makePanel, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent)
    , makePanel_(makePanel)
    , viewModel_(nullptr)
    , center_(new CenterSplitViewController(context, makePanel))
    , right_(new SplitPane(QStringLiteral("right")))
{
    setObjectName(QStringLiteral("ContentTriadSplitController"));
    setChildrenCollapsible(false);
    addWidget(center_);
    addWidget(right_);
    viewModel_ = new SceneLayoutViewModel(context, this);
    connect(viewModel_, &SceneLayoutViewModel::panelsChanged, this,
        [this](const std::shared_ptr<const PanelsState>& panels) { replaceRightPanel(panels->right()); });
}

void ContentTriadSplitController::replaceRightPanel(::Panel panel)
{
    if (right_->panel() != panel) {
        right_->setPanel(panel, makePanel_(panel, right_));
    }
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
    const std::vector<PaneRule> rules { paneRuleForThickness(thickness.center(), 200),
        paneRuleForThickness(thickness.right(), 200) };
    const std::optional<std::vector<int>> sizes = paneSizes(width() - handleWidth(), rules);
    if (!sizes) {
        return;
    }
    thicknessApplied_ = true;
    const std::vector<int> stretch = paneStretchFactors(rules);
    QWidget* panes[] = { center_, right_ };
    for (int index = 0; index < 2; ++index) {
        const PaneRule& rule = rules[static_cast<std::size_t>(index)];
        panes[index]->setMinimumWidth(rule.minimum);
        panes[index]->setMaximumWidth(rule.maximum);
        setStretchFactor(index, stretch[static_cast<std::size_t>(index)]);
    }
    setSizes({ (*sizes)[0], (*sizes)[1] });
}

void ContentTriadSplitController::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    applyThickness();
}
