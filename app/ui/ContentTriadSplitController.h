#pragma once

#include "AppLogic/Data/InterfaceState.h"
#include "ui/SplitPane.h"
#include "view/ViewContext.h"

#include <QSplitter>

class CenterSplitViewController;
class SceneLayoutViewModel;

// The content area of the main window: the centre column beside the scene's right panel. The
// sidebar flag of the window interface is the main window's: it shows or hides the folders and
// gallery, never a pane of the scene.
class ContentTriadSplitController : public QSplitter {
    Q_OBJECT
public:
    ContentTriadSplitController(const ViewContext& context, PanelMaker makePanel, QWidget* parent = nullptr);

    CenterSplitViewController* centerColumn() const { return center_; }
    SplitPane* rightPane() const { return right_; }
    bool thicknessApplied() const { return thicknessApplied_; }

    // Puts in a new right panel when its `Panel` changed, then sizes the panes once more.
    void replaceRightPanel(::Panel panel);
    // Sizes the two panes by the scene's thickness, once after each replacement: nothing before
    // the first scene, once applied, or while the area has no width yet.
    void applyThickness();

Q_SIGNALS:
    void panelsPlaced();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    PanelMaker makePanel_;
    SceneLayoutViewModel* viewModel_;
    CenterSplitViewController* center_;
    SplitPane* right_;
    bool thicknessApplied_ = false;
};
