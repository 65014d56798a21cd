#pragma once

#include <QString>

// The file the logging framework writes to, inside the logs folder.
inline constexpr const char* logDestinationFileName = "Pelmora.log";

// Gives the logging framework its one destination, the file "Pelmora.log" in the logs folder,
// creating the folder when needed. When the folder cannot be made the error is printed and the
// framework writes nowhere. Nothing is sent anywhere. True when the file destination was added.
bool configureLogDestinations(const QString& logsFolder);
