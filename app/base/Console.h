#pragma once

#include <QString>

#include <string_view>

// Writes one line to standard output, the application log once file logging has started.
void printLine(const QString& line);

// The text in double quotes, with quotes, backslashes and control characters escaped, so that it
// never spans two lines.
QString quotedText(const QString& text);

// A name given as a view of Latin-1 characters (a case name, a type name).
inline QString nameText(std::string_view name)
{
    return QString::fromLatin1(name.data(), static_cast<int>(name.size()));
}
