#pragma once

#include "ui/SplitPane.h"
#include "view/WidgetValues.h"

#include <QString>

class QWidget;
struct ViewContext;

// The identifier a panel is known by: its case name, "textEditor" for the four list editors.
QString panelStoryboardIdentifier(Panel panel);

// Makes the panels of the split panes; every call makes a new one.
class PanelFactoy {
public:
    PanelFactoy() = delete;

    static QWidget* makePanel(Panel panel, const ViewContext& context, QWidget* parent = nullptr);
    // `makePanel` over the context, for the main window and its splits.
    static PanelMaker maker(const ViewContext& context);
};
