#pragma once

#include "AppLogic/Reducers/ListFormat.h"
#include "Model/Place.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The user's list files in the settings folder of the base layer ("Locations.txt", "Names.txt",
// "Relationships.txt", "GEDCOM.txt"): UTF-8 text, one entry per line. Older files may be in
// UTF-16 or UTF-32 with a byte order mark, or in Windows-1252. An instance remembers the lines
// the user let go until their file's next save through it. Main thread.
class ListFiles {
public:
    // A list file's text: missing (the normal first start), read, or present but unreadable.
    struct FileText {
        enum class Status { missing, read, unreadable };
        Status status = Status::missing;
        QString text;
        QString error;
        bool legacyEncoding = false; // read as Windows-1252
    };

    static QString filePath(const QString& fileName);
    // Reads UTF-16 or UTF-32 with a byte order mark, else UTF-8, else Windows-1252.
    static FileText readFile(const QString& fileName);
    // Where the first save of a Windows-1252 file keeps the file as it was.
    static QString legacyOriginalPath(const QString& fileName);

    // The lines of a text: cut at line feeds, a carriage return ending a line dropped, empty
    // lines left out; nothing else is trimmed.
    static QStringList splitLines(const QString& text);
    // Whether the format's parser leaves the line out.
    static bool isSkippedLine(const QString& line, ListFormat format);
    // Lines the user removed from the list that the parser leaves out: the next save of the
    // file through this instance lets them go instead of keeping them.
    void releaseSkippedLines(const QString& fileName, const QStringList& lines);

    // Lines of at least two characters; the others are printed and left out.
    static QStringList parseTokenList(const std::optional<QString>& text);
    static std::vector<PlaceRef> parsePlacesList(const std::optional<QString>& text);

    // The entries of a token list file; empty when the file is missing or unreadable (which is
    // printed).
    static QStringList loadTextList(const QString& fileName, const QString& startMessage, const QString& endMessage);
    static std::vector<PlaceRef> loadPlaces(const QString& fileName);

    // Replaces the file as a whole with the text in UTF-8, creating the settings folder when
    // needed; a file in Windows-1252 is first kept beside it, once. Lines of the old file that
    // the format's parser leaves out are kept, after the text, unless they were released through
    // this instance (releaseSkippedLines). A file that exists but cannot be read is left as it is
    // and the save fails. Failures are printed; true when the file was written.
    bool saveTextFile(const QString& text, const QString& fileName, ListFormat format);

private:
    // The skipped lines the user let go, by file name, until the file's next save.
    QHash<QString, QStringList> releasedLines_;
};
