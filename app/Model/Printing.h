#pragma once

#include <QString>

// Writes one line to standard output, which is the application log once file logging runs.
void printLine(const QString& line);
