#include "ui/MainSplitController.h"

#include "ui/ContentTriadSplitController.h"

MainSplitController::MainSplitController(const ViewContext& context, PanelMaker makePanel, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent)
    , folders_(new SplitPane(QStringLiteral("sidebar")))
    , content_(new ContentTriadSplitController(context, makePanel))
{
    setObjectName(QStringLiteral("MainSplitController"));
    folders_->setPanel(::Panel::folders, makePanel(::Panel::folders, folders_));
    addWidget(folders_);
    addWidget(content_);
    setCollapsible(0, true);
    setCollapsible(1, false);
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    setSizes({ 0, 1 });
}
