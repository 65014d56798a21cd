#pragma once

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
};
