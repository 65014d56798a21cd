/*
 * Reads a GEDCOM file on a thread of the global pool, then moves the result into a main queue task
 * that calls `done`.
 */
#include "AppLogic/Services/GedcomFiles.h"

#include "base/MainQueue.h"

#include <QThreadPool>

#include <utility>

void readGedcomFileOffMainThread(const QString& path, std::function<void(const GedcomImport& imported)> done)
{
    QThreadPool::globalInstance()->start([path, done = std::move(done)] {
        GedcomImport imported = readGedcomFile(path);
        MainQueue::async([done, imported = std::move(imported)] { done(imported); });
    });
}
