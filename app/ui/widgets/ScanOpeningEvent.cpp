/*
 * Registers its event type with Qt once, on first use, and keeps it.
 */
#include "ui/widgets/ScanOpeningEvent.h"

ScanOpeningEvent::ScanOpeningEvent()
    : QEvent(eventType())
{
}

QEvent::Type ScanOpeningEvent::eventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
