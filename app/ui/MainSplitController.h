#pragma once

#include "ui/SplitPane.h"
#include "view/ViewContext.h"

#include <QSplitter>

class ContentTriadSplitController;

// The outer split of the main window: the folder list, folded away at first, beside the content
// area.
class MainSplitController : public QSplitter {
    Q_OBJECT
public:
    MainSplitController(const ViewContext& context, PanelMaker makePanel, QWidget* parent = nullptr);

    SplitPane* foldersPane() const { return folders_; }
    ContentTriadSplitController* contentArea() const { return content_; }

private:
    SplitPane* folders_;
    ContentTriadSplitController* content_;
};
