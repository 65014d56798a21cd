#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// Frames the area's edge two pixels wide in the colour given (the palette's highlight): the mark
// of the keyboard focus on controls on which the style draws none.
void drawFocusFrame(QPainter& painter, const QRectF& area, const QColor& colour);
