#pragma once

#include "view/WidgetValues.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// Makes the panel for a pane; the split controllers use `PanelFactoy` unless given another.
using PanelMaker = std::function<QWidget*(Panel panel, QWidget* parent)>;

// One pane of a split: holds one panel and knows which `Panel` it is. Putting in a new panel
// lets the old one go; a panel that stays is never taken out of its pane.
class SplitPane : public QWidget {
    Q_OBJECT
public:
    // `slot` names the pane ("centerTop", "centerBottom", "right", "sidebarFolders", "sidebarGallery").
    explicit SplitPane(const QString& slot, QWidget* parent = nullptr);

    QString slot() const { return objectName(); }
    std::optional<Panel> panel() const { return panel_; }
    QWidget* panelWidget() const { return panelWidget_; }

    void setPanel(Panel panel, QWidget* widget);

private:
    std::optional<Panel> panel_;
    QPointer<QWidget> panelWidget_;
};
