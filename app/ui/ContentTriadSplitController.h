#pragma once

#include "ui/SplitPane.h"
#include "ui/SplitSizing.h"
#include "view/StateReader.h"
#include "view/WidgetValues.h"

#include <QSplitter>

#include <vector>

class CenterSplitViewController;
class SceneLayoutViewModel;

// The content area of the main window: the centre column beside the scene's right panel. The
// sidebar flag of the window interface is the main window's: it shows or hides the folders and
// gallery, never a pane of the scene.
class ContentTriadSplitController : public QSplitter {
    Q_OBJECT
public:
    // The panels follow the scene of the window interface; `makePanel` makes them.
    ContentTriadSplitController(
        StateReader<WindowInterfaceRef> windowInterface, PanelMaker makePanel, QWidget* parent = nullptr);

    CenterSplitViewController* centerColumn() const { return center_; }
    SplitPane* rightPane() const { return right_; }
    bool thicknessApplied() const { return thicknessApplied_; }

    // Puts in a new right panel when its `Panel` changed, then sizes the panes once more.
    void replaceRightPanel(::Panel panel);
    // Sizes the two panes by the scene's thickness, once after each replacement: nothing before
    // the first scene, once applied, or while the area has no width yet.
    void applyThickness();

    // The rules fitted to the extent: the second pane at least as wide as its panel needs to be
    // whole; a fixed first pane narrower, down to `leastFixedWidth` (or its content's least
    // width), while the extent leaves the second pane less.
    static std::vector<PaneRule> fittedRules(
        std::vector<PaneRule> rules, int extent, int secondPaneNeeds, int firstPaneNeeds);
    static constexpr int leastFixedWidth = 400;

Q_SIGNALS:
    void panelsPlaced();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The scene's rules fitted to the present extent and to what the panels need now.
    std::vector<PaneRule> fittedToNow(const std::vector<PaneRule>& rules) const;
    // Fits the applied rules again when the extent or a panel's needs have changed since.
    void refit();
    // Puts the fitted rules' bounds and stretch on the panes.
    void applyBounds(const std::vector<PaneRule>& rules);

    PanelMaker makePanel_;
    SceneLayoutViewModel* viewModel_;
    CenterSplitViewController* center_;
    SplitPane* right_;
    bool thicknessApplied_ = false;
    // The scene's rules as applied last, before fitting.
    std::vector<PaneRule> rules_;
};
