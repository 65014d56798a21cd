#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include <sys/types.h>
#include <vector>

// The child processes of this test process, read from /proc.
struct ChildProcessInfo {
    pid_t pid;
    char state;      // 'Z' for a zombie
    QString command; // the command line, words separated by spaces
};
std::vector<ChildProcessInfo> childProcesses();

// Waits up to `milliseconds` until `pid` is a zombie or gone.
bool waitUntilDead(pid_t pid, int milliseconds = 5000);

// Writes an executable shell script and returns its path.
QString writeScript(const QString& folder, const QString& name, const QByteArray& body);

// Fails the run when a test executable leaves a child process behind.
void expectNoChildProcesses();

// Writes a small generated image (format "JPG" or "TIFF") and returns whether it worked.
bool makeImage(const QString& path, const char* format);

// The bytes of a file, for checking that it did not change.
QByteArray fileBytes(const QString& path);

// Runs a second tag reader, exiv2, with the arguments; its standard output, or none when it
// could not run or failed.
std::optional<QString> runExiv2(const QStringList& arguments);

// The values of one IPTC dataset ("Iptc.Application2.Keywords") as exiv2 decodes them, in
// file order.
QStringList iptcValuesWithExiv2(const QString& path, const QString& key);
