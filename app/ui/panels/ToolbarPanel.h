#pragma once

#include "view/WidgetValues.h"

#include <QWidget>

#include <utility>
#include <vector>

class QToolButton;
class ToolbarViewModel;

// The scene buttons of the main window; the button of the active scene is lit.
class ToolbarPanel : public QWidget {
    Q_OBJECT
public:
    // Takes the view-model over.
    explicit ToolbarPanel(ToolbarViewModel* viewModel, QWidget* parent = nullptr);

    QToolButton* button(ToolbarButton button) const;

private:
    void showActiveButton();

    ToolbarViewModel* viewModel_;
    std::vector<std::pair<ToolbarButton, QToolButton*>> buttons_;
};
