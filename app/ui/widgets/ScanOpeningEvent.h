#pragma once

#include <QEvent>

// Sent to the flip-photo panel just before it opens a scan picked in its open dialog, so that an
// edit in progress elsewhere in the window ends on the pair it was typed for, as before a drop.
class ScanOpeningEvent : public QEvent {
public:
    ScanOpeningEvent();

    static QEvent::Type eventType();
};
