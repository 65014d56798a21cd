#pragma once

#include "ui/SplitPane.h"
#include "view/StateReader.h"
#include "view/WidgetValues.h"

#include <QSplitter>

#include <optional>

class SceneLayoutViewModel;

// The centre column of the main window: the scene's top panel above its bottom panel.
class CenterSplitViewController : public QSplitter {
    Q_OBJECT
public:
    // The panels follow the scene of the window interface; `makePanel` makes them.
    CenterSplitViewController(
        StateReader<WindowInterfaceRef> windowInterface, PanelMaker makePanel, QWidget* parent = nullptr);

    SplitPane* topPane() const { return top_; }
    SplitPane* bottomPane() const { return bottom_; }

    // Puts in a new panel for each slot whose `Panel` changed, keeps the others, then sizes the
    // panes.
    void updateCenterPanels(::Panel top, ::Panel bottom);
    // Sizes the panes by the scene's thickness; nothing before the first scene or while the
    // column has no height yet.
    void applyThickness();

Q_SIGNALS:
    void panelsPlaced();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    PanelMaker makePanel_;
    SceneLayoutViewModel* viewModel_;
    SplitPane* top_;
    SplitPane* bottom_;
};
