/*
 * Draws the frame with a two-pixel pen set in by one pixel, so that its outer half is not clipped,
 * and leaves the painter's state as it was.
 */
#include "ui/widgets/FocusFrame.h"

#include <QPainter>
#include <QPen>

void drawFocusFrame(QPainter& painter, const QRectF& area, const QColor& colour)
{
    painter.save();
    painter.setOpacity(1);
    painter.setPen(QPen(colour, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area.adjusted(1, 1, -1, -1));
    painter.restore();
}
