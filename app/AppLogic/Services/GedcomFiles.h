#pragma once

#include "base/GedcomImport.h"

#include <QString>

#include <functional>

// Reads the GEDCOM file at the path as `readGedcomFile` does, on a worker thread, since a large
// file takes a while; `done` runs on the main thread after this call has returned, with the names
// read or why none were.
void readGedcomFileOffMainThread(const QString& path, std::function<void(const GedcomImport& imported)> done);
