#pragma once

#include "AppLogic/Data/InterfaceState.h"
#include "ui/SplitPane.h"
#include "view/ViewContext.h"

#include <QMainWindow>

class MainSplitController;
class SceneLayoutViewModel;
class ToolbarPanel;

// The main window: the scene buttons above the split panes of the active scene. A normal,
// decorated window of 1164 x 736, centred on its screen.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize defaultSize { 1164, 736 };

    // The panels come from `PanelFactoy` unless `makePanel` is given.
    explicit MainWindow(const ViewContext& context, PanelMaker makePanel = {}, QWidget* parent = nullptr);

    ToolbarPanel* toolbar() const { return toolbar_; }
    MainSplitController* splits() const { return splits_; }
    // The panes of the scene: top and bottom of the centre column, and the right one.
    std::vector<SplitPane*> scenePanes() const;

Q_SIGNALS:
    // Once the panels of a new scene are in place and laid out.
    void sceneLaidOut();

private:
    void traceScene();

    ViewContext context_;
    ToolbarPanel* toolbar_;
    MainSplitController* splits_;
    SceneLayoutViewModel* sceneLayout_;
    int scenesLaidOut_ = 0;
};
