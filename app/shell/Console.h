#pragma once

#include <QString>

// Writes one line to standard output, the application log once file logging has started.
void printLine(const QString& line);
