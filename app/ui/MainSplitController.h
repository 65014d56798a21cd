#pragma once

#include "ui/SplitPane.h"
#include "view/StateReader.h"
#include "view/WidgetValues.h"

#include <QSplitter>

class ContentTriadSplitController;

// The outer split of the main window: the sidebar (the folder tree above the gallery grid) beside
// the content area with the panels of the scene.
class MainSplitController : public QSplitter {
    Q_OBJECT
public:
    // The sidebar's width when the window has room for it, and the least width it is shown at.
    static constexpr int sidebarWidth = 260;
    static constexpr int minimumSidebarWidth = 220;

    // The scene's panels follow the window interface; `makePanel` makes them and the sidebar's.
    MainSplitController(
        StateReader<WindowInterfaceRef> windowInterface, PanelMaker makePanel, QWidget* parent = nullptr);

    QSplitter* sidebar() const { return sidebar_; }
    SplitPane* foldersPane() const { return folders_; }
    SplitPane* galleryPane() const { return gallery_; }
    ContentTriadSplitController* contentArea() const { return content_; }

    // Gives the sidebar this width, the content area the rest; below the sidebar's least width the
    // sidebar is hidden.
    void setSidebarWidth(int width);

private:
    QSplitter* sidebar_;
    SplitPane* folders_;
    SplitPane* gallery_;
    ContentTriadSplitController* content_;
};
