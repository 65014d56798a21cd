/*
 * Swaps the one panel widget that fills a pane.
 */
#include "ui/SplitPane.h"

#include <QVBoxLayout>

SplitPane::SplitPane(const QString& slot, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(slot);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void SplitPane::setPanel(Panel panel, QWidget* widget)
{
    if (QWidget* old = panelWidget_) {
        layout()->removeWidget(old);
        old->hide();
        old->setParent(nullptr);
        // Deleted from the event loop, since the swap may have been started by the old panel's own
        // code. `widget` must therefore not be the panel already here.
        old->deleteLater();
    }
    panel_ = panel;
    panelWidget_ = widget;
    if (widget != nullptr) {
        layout()->addWidget(widget);
        widget->show();
    }
}
