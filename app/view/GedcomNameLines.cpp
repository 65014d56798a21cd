/*
 * Merges names into a text line by line, keeping the existing order and spacing.
 */
#include "view/GedcomNameLines.h"

#include "base/GedcomImport.h"

QString mergedNameLines(const QString& existingText, const QStringList& names)
{
    QStringList lines;
    QStringList present;
    for (const QString& line : splitUnicodeLines(existingText)) {
        if (!trimmedUnicode(line).isEmpty()) {
            lines << line;
            present << trimmedUnicode(line);
        }
    }
    for (const QString& name : names) {
        // Names added by this loop count as present too: "Ann" merged with Ann, Bob, Bob gives
        // "Ann" and "Bob".
        if (!present.contains(name)) {
            lines << name;
            present << name;
        }
    }
    return lines.join(QLatin1Char('\n'));
}
