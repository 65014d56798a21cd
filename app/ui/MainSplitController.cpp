/*
 * Puts the sidebar beside the content area. The two sidebar panels are made once, here, while the
 * content area gets a copy of makePanel and replaces its own as scenes change. setSidebarWidth
 * decides both whether the sidebar shows and how the width is divided.
 */
#include "ui/MainSplitController.h"

#include "ui/ContentTriadSplitController.h"

MainSplitController::MainSplitController(
    StateReader<WindowInterfaceRef> windowInterface, PanelMaker makePanel, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent)
    , sidebar_(new QSplitter(Qt::Vertical))
    , folders_(new SplitPane(QStringLiteral("sidebarFolders")))
    , gallery_(new SplitPane(QStringLiteral("sidebarGallery")))
    , content_(new ContentTriadSplitController(std::move(windowInterface), makePanel))
{
    setObjectName(QStringLiteral("MainSplitController"));
    sidebar_->setObjectName(QStringLiteral("sidebar"));
    sidebar_->setMinimumWidth(minimumSidebarWidth);
    folders_->setPanel(::Panel::folders, makePanel(::Panel::folders, folders_));
    gallery_->setPanel(::Panel::gallery, makePanel(::Panel::gallery, gallery_));
    sidebar_->addWidget(folders_);
    sidebar_->addWidget(gallery_);
    sidebar_->setChildrenCollapsible(false);
    sidebar_->setStretchFactor(0, 1);
    sidebar_->setStretchFactor(1, 2);
    addWidget(sidebar_);
    addWidget(content_);
    setCollapsible(0, true);
    setCollapsible(1, false);
    // With stretch 0 against 1, a window resize goes to the content area and the sidebar keeps its
    // width.
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    setSidebarWidth(sidebarWidth);
}

void MainSplitController::setSidebarWidth(int width)
{
    // A hidden sidebar takes no room, adds nothing to the window's least width and no stops to
    // the Tab order.
    sidebar_->setVisible(width >= minimumSidebarWidth);
    if (width >= minimumSidebarWidth) {
        // At a total of 1200 with a 5 pixel handle, a sidebar of 260 leaves 935. The floor of 1
        // keeps the size positive while the splitter is still narrower than the sidebar.
        setSizes({ width, std::max(1, this->width() - handleWidth() - width) });
    }
}
