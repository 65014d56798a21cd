#pragma once

#include <QFile>
#include <QString>
#include <QUrl>

#include <optional>

// File helpers shared by the writers, the list files and the logger.
class FileManager {
public:
    FileManager() = delete;

    // Copies the image into the folder under a free name; never replaces a file. False without a
    // folder, without a free name or when the copy fails (a partial copy is removed).
    static bool makeImageCopy(const QUrl& image, const std::optional<QUrl>& folder);

    // The file's name in the folder, or "<name>-N.<extension>" for the first N from 2 at which
    // the name is free; none when every candidate up to 1000000 is taken.
    static std::optional<QUrl> uniqueUrl(const QUrl& file, const QUrl& folder);
    // Whether anything at all is under the name: a file, a folder, a link (even one that points
    // nowhere), a pipe.
    static bool nameTaken(const QUrl& location);

    // "<folder of file>/<name, or the file's base name><suffix>.<extension of file>".
    static QUrl renamedUrl(const QUrl& file, const std::optional<QString>& name, const QString& suffix);

    static bool regularFileExists(const std::optional<QUrl>& location);
    static bool directoryExists(const std::optional<QUrl>& location);

    // Makes the folder with every missing level; false when it is still missing afterwards.
    static bool createDirectoryIfNeeded(const std::optional<QUrl>& location);

    // Moves a file without ever replacing one at the destination; false (errno set) when the
    // destination exists or the move fails.
    static bool renameWithoutReplacing(const QString& from, const QString& to);

    // File paths as the readers and writers hold them: text in which each byte of a name that is
    // not UTF-8 (an old camera card's "Jos\xe9.jpg") stands as one of the code points U+DC80 to
    // U+DCFF, so that the path goes back to the very bytes it came from.
    static QString pathFromNative(const QByteArray& bytes);
    static QByteArray nativePath(const QString& path);
    // The path of a file URL, from the URL's bytes.
    static QString localPath(const QUrl& url);
    // Opens the file at the path for reading; false (errno set) when it cannot be opened.
    static bool openForReading(QFile& file, const QString& path);
};
