/*
 * Draws the widget's object name inside a dashed frame.
 */
#include "ui/panels/EmptyPanel.h"

#include <QPainter>

EmptyPanel::EmptyPanel(const QString& identifier, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(identifier);
    setAccessibleName(identifier);
}

void EmptyPanel::paintEvent(QPaintEvent*)
{
    if (objectName() == QLatin1String("none")) {
        return;
    }
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DashLine));
    // A one-pixel outline reaches one pixel past the rectangle: 100 wide draws columns 4 to 95,
    // leaving 4 free on both sides.
    painter.drawRect(rect().adjusted(4, 4, -5, -5));
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(rect(), Qt::AlignCenter, objectName());
}
