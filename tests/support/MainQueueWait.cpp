/*
 * Lets tests run the Qt event loop from ordinary code, until a condition holds or for a fixed
 * number of rounds.
 */
#include "MainQueueWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

bool waitOnMainQueue(const std::function<bool()>& condition, int timeoutMilliseconds)
{
    QDeadlineTimer deadline(timeoutMilliseconds);
    while (!condition()) {
        // Checked after the condition, so one that already holds succeeds even with a time-out of
        // 0.
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::usleep(200);
    }
    return true;
}

void drainMainQueue()
{
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}
