#include "ui/widgets/VXButton.h"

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
