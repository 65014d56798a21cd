/*
 * Helpers for tests that start processes and write image files. Child processes are found through
 * /proc, so zombies that nobody has reaped are seen too. A global test environment registered here
 * runs expectNoChildProcesses after the last test, which makes a forgotten child fail the whole
 * run.
 */
#include "ExifTestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

std::vector<ChildProcessInfo> childProcesses()
{
    std::vector<ChildProcessInfo> children;
    const pid_t self = getpid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isNumber = false;
        const pid_t pid = entry.toInt(&isNumber);
        if (!isNumber) {
            continue;
        }
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process can end between the listing and this open, so a missing file is passed over
        // and not reported.
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray text = stat.readAll();
        // The program name stands in parentheses and may itself hold blanks or ")", so the fields
        // are counted from the last one. From "42 (a) b) S 17" the text after it is "S 17": the
        // state, then the parent's id.
        const int close = text.lastIndexOf(')');
        if (close < 0) {
            continue;
        }
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() < 2 || fields[1].toInt() != self) {
            continue;
        }
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        cmdline.open(QIODevice::ReadOnly);
        // The kernel separates the words with NUL. A zombie has an empty command line, so its
        // state and id have to identify it.
        const QList<QByteArray> words = cmdline.readAll().split('\0');
        QString command;
        for (const QByteArray& word : words) {
            command += QString::fromUtf8(word) + QLatin1Char(' ');
        }
        children.push_back({ pid, fields[0].isEmpty() ? '?' : fields[0].at(0), command });
    }
    return children;
}

bool waitUntilDead(pid_t pid, int milliseconds)
{
    // Counts the sleeps, not the clock: the default 5000 gives up to 1000 looks, and 0 returns
    // false without looking.
    for (int waited = 0; waited < milliseconds; waited += 5) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) {
            return true;
        }
        const QByteArray text = stat.readAll();
        const int close = text.lastIndexOf(')');
        // A zombie keeps its /proc entry until its parent reaps it, so waiting only for the entry
        // to vanish could run out of time.
        if (close >= 0 && text.size() > close + 2 && text.at(close + 2) == 'Z') {
            return true;
        }
        QThread::msleep(5);
    }
    return false;
}

QString writeScript(const QString& folder, const QString& name, const QByteArray& body)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write("#!/bin/sh\n" + body);
    // Linux refuses to execute a file that is still open for writing, so it is closed before
    // anyone runs it.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

std::optional<QString> runExiv2(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("exiv2"), arguments);
    // The wait also fails when exiv2 could not be started.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList iptcValuesWithExiv2(const QString& path, const QString& key)
{
    // "-Pv": values only, one per line, decoded with the dataset's character set.
    const std::optional<QString> output
        = runExiv2({ QStringLiteral("-q"), QStringLiteral("-Pv"), QStringLiteral("-K"), key, path });
    if (!output) {
        return {};
    }
    QStringList values = output->split(QLatin1Char('\n'));
    // The line feed after the last value leaves an empty final item, which is no value:
    // "Anna\nBen\n" gives two entries.
    if (!values.isEmpty() && values.last().isEmpty()) {
        values.removeLast();
    }
    return values;
}

bool makeImage(const QString& path, const char* format)
{
    QImage image(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
        }
    }
    return image.save(path, format);
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // An unreadable file gives the same empty array as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void expectNoChildProcesses()
{
    for (const ChildProcessInfo& child : childProcesses()) {
        ADD_FAILURE() << "child process left behind: " << child.pid << " (" << child.state << ") "
                      << child.command.toStdString();
    }
}

namespace {

class NoChildrenAtExit : public testing::Environment {
public:
    void TearDown() override { expectNoChildProcesses(); }
};

// Runs before main. GoogleTest takes ownership of the environment and deletes it.
const testing::Environment* const noChildrenAtExit = testing::AddGlobalTestEnvironment(new NoChildrenAtExit);

}
