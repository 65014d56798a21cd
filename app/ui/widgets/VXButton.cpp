#include "ui/widgets/VXButton.h"

#include "ui/widgets/FocusFrame.h"

#include <QPainter>

VXButton::VXButton(const QString& title, QWidget* parent)
    : QPushButton(title, parent)
{
    setFlat(true);
    setAutoDefault(false);
}

void VXButton::setTextColor(std::optional<QColor> color)
{
    textColor_ = std::move(color);
    updateAttributedTitle();
}

void VXButton::updateAttributedTitle()
{
    QPalette palette = this->palette();
    const QPalette system = QPalette();
    const QColor color = textColor_.value_or(system.color(QPalette::ButtonText));
    palette.setColor(QPalette::Active, QPalette::ButtonText, color);
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, color);
    setPalette(palette);
}

void VXButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    // The style marks the focus on a plain button, but not on a flat one and not clearly on the
    // default one in a dark palette.
    if (!hasFocus() || !(isFlat() || isDefault())) {
        return;
    }
    QPainter painter(this);
    drawFocusFrame(painter, rect(), palette().color(QPalette::Highlight));
}
