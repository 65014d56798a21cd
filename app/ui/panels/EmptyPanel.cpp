#include "ui/panels/EmptyPanel.h"

EmptyPanel::EmptyPanel(const QString& identifier, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(identifier);
    setAccessibleName(identifier);
}
