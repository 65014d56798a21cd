/*
 * Passes only the keys that open the list to the combo box; the others go on to the parent.
 */
#include "ui/widgets/RecentValuesBox.h"

#include <QKeyEvent>
#include <QWheelEvent>

RecentValuesBox::RecentValuesBox(QWidget* parent)
    : QComboBox(parent)
{
}

void RecentValuesBox::wheelEvent(QWheelEvent* event)
{
    // Ignored, so that a surrounding scroll area can scroll.
    event->ignore();
}

void RecentValuesBox::keyPressEvent(QKeyEvent* event)
{
    const bool alt = event->modifiers().testFlag(Qt::AltModifier);
    const int key = event->key();
    if (key == Qt::Key_Space || key == Qt::Key_F4 || (alt && key == Qt::Key_Down)) {
        QComboBox::keyPressEvent(event);
        return;
    }
    event->ignore();
}
