#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The names of the people of a GEDCOM file, read in the character set its "1 CHAR" line names.
struct GedcomImport {
    // The names of the individuals ("1 NAME" of the INDI records, continued by their CONC and
    // CONT lines), "@@" read as "@", slashes removed, trimmed, each once, in file order. Lines may
    // start with white space. Empty when the file could not be read.
    QStringList names;
    // Why nothing was imported; none when the file was read.
    std::optional<QString> error;
};

// Files larger than this are refused before they are read.
constexpr qint64 gedcomFileSizeLimit = 200LL * 1000 * 1000;

// Reads the GEDCOM file at the path and its names, as `importGedcomNames` does; a file that
// cannot be read, or one over the size limit, gives the reason. Runs on any thread.
GedcomImport readGedcomFile(const QString& path);

// Reads the names from the bytes of a GEDCOM file: UTF-8, UNICODE (UTF-16), ANSI
// (Windows-1252), ASCII or ANSEL as the header says; a byte order mark wins over the header and
// a file without a "1 CHAR" line must be UTF-8. Bytes that are not text in that character set
// make the whole import fail with a message: nothing is guessed.
GedcomImport importGedcomNames(const QByteArray& bytes);

// The text of ANSEL bytes: combining diacritics, which precede their base letter, come after it
// and are composed where Unicode has a composed letter. None when a byte is not ANSEL.
std::optional<QString> decodeAnsel(const QByteArray& bytes);

// The lines of a text, split at line feeds, carriage returns (a pair counts once), vertical
// tabs, form feeds, NEL and the Unicode line and paragraph separators.
QStringList splitUnicodeLines(const QString& text);

// The text without the Unicode white space at either end.
QString trimmedUnicode(const QString& text);
