/*
 * Sends the process's output descriptors into a text file for the day, starts a further numbered
 * file when that one is full, and zips the files no longer written to. startLogging() lists the
 * files on disk, opens one and starts the timer; each tick of checkSizeOfLogFile() restores,
 * rotates and archives in that order. The list and the active file are shared by all these steps.
 * Compression runs on a pool thread, and its result comes back through MainQueue before the list
 * is changed.
 */
#include "shell/FileLogger.h"

#include "base/MainQueue.h"
#include "base/Paths.h"
#include "base/ProgramLibrary.h"
#include "config/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QThreadPool>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

// Builds the name from its parts: number 2 puts ".2" before the extension, while 0, the day's
// first file, adds nothing.
LogFile::LogFile(const QString& prefix, const QString& date, int number, bool archived)
    : date(date)
    , number(number)
    , fileName(prefix + date + (number != 0 ? QStringLiteral(".") + QString::number(number) : QString())
          + (archived ? QStringLiteral(".zip") : QStringLiteral(".txt")))
    , archived(archived)
{
}

// Keeps the name as found on disk, since rebuilding may not give it back: ".02.txt" is read as
// number 2, which would be written ".2.txt".
LogFile::LogFile(const QString& date, int number, const QString& fileName, bool archived)
    : date(date)
    , number(number)
    , fileName(fileName)
    , archived(archived)
{
}

FileLogger& FileLogger::sharedFileLogger()
{
    // Held by a pointer that is never deleted, so no destructor runs at exit while other code may
    // still use the logger.
    static FileLogger* logger = new FileLogger(Options {});
    return *logger;
}

QString FileLogger::defaultLogsFolder()
{
    return Paths::stateHome() + QLatin1Char('/') + Settings::bundleName() + QStringLiteral("/Logs");
}

FileLogger::FileLogger(Options options)
    : options_(std::move(options))
    , logFilePrefix_(Settings::bundleName().isEmpty() ? QString() : Settings::bundleName() + QStringLiteral("_"))
{
    // An empty list means standard error and standard output; other descriptors can be given in
    // the options.
    if (options_.outputDescriptors.empty()) {
        options_.outputDescriptors = { STDERR_FILENO, STDOUT_FILENO };
    }
    if (!options_.now) {
        options_.now = [] { return QDateTime::currentDateTime(); };
    }
    connect(&timer_, &QTimer::timeout, this, &FileLogger::checkSizeOfLogFile);
}

QString FileLogger::dayText(const QDateTime& moment)
{
    // The C locale keeps the digits plain ASCII, which the pattern in loadLogFiles() needs to find
    // the file again.
    return QLocale::c().toString(moment.date(), QStringLiteral("yyyy-MM-dd"));
}

// The logs folder, created when missing; readable by the user alone, since the logs hold names,
// places and paths. The reason when it cannot be made.
std::optional<QString> FileLogger::makeLogsFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    std::error_code error;
    if (!QFileInfo(folder).isDir()) {
        std::filesystem::create_directories(std::filesystem::path(path.toStdString()), error);
        if (error) {
            return QString::fromLocal8Bit(error.message().c_str());
        }
    }
    ::chmod(path.constData(), S_IRWXU);
    return std::nullopt;
}

void FileLogger::startLogging()
{
    // When the folder cannot be made, logsFolderURL_ stays empty. The steps below then return
    // early, and output keeps going where it went before.
    const QString folder = options_.logsFolder.value_or(defaultLogsFolder());
    if (const std::optional<QString> error = makeLogsFolder(folder)) {
        std::fprintf(stderr, "Could not create the logs folder %s: %s\n", qPrintable(folder), qPrintable(*error));
        std::fflush(stderr);
    } else {
        logsFolderURL_ = QDir::cleanPath(folder);
    }

    // The files must be listed before one is opened, or today's earlier file would not be found
    // and continued.
    loadLogFiles();
    openLogFile(false);
    checkSizeOfLogFile();
    timer_.start(options_.checkIntervalMilliseconds);
}

void FileLogger::loadLogFiles()
{
    // Appends to the list without clearing it, so it must run only once for each logger.
    if (!logsFolderURL_) {
        return;
    }
    // Captures the day, an optional number and the extension. Nine digits at most keep the number
    // within an int, and the escaped prefix is matched literally.
    const QRegularExpression logName(QStringLiteral("^%1(\\d{4}-\\d{2}-\\d{2})(?:\\.(\\d{1,9}))?\\.(txt|zip)$")
                                         .arg(QRegularExpression::escape(logFilePrefix_)));
    const QStringList names
        = QDir(*logsFolderURL_).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = logName.match(name);
        if (!match.hasMatch()) {
            continue;
        }
        const int number = match.captured(2).isEmpty() ? 0 : match.captured(2).toInt();
        logFiles_.emplace_back(match.captured(1), number, name, match.captured(3) == QLatin1String("zip"));
        std::stable_sort(logFiles_.begin(), logFiles_.end());
    }
}

// Picks today's last file in the list's order. Say that is number 2: a plain text file is
// continued, but with `newFile` set, or if it is already zipped, number 3 is opened. With no file
// for today, as at the first rotation after midnight, numbering starts again at 0.
void FileLogger::openLogFile(bool newFile)
{
    if (!logsFolderURL_) {
        return;
    }
    const QString today = dayText(options_.now());
    const LogFile* last = nullptr;
    for (const LogFile& file : logFiles_) {
        if (file.date == today && (last == nullptr || !(file < *last))) {
            last = &file;
        }
    }
    if (last == nullptr) {
        openNew(0);
        return;
    }
    if (newFile || last->archived) {
        openNew(last->number + 1);
        return;
    }
    const LogFile active = *last;
    if (redirectOutput(active)) {
        activeLogFile_ = active;
    }
}

void FileLogger::openNew(int number)
{
    LogFile file(logFilePrefix_, dayText(options_.now()), number, false);
    // The file is listed and made active only once the output goes into it. After a failure the
    // former file stays active, and the next check tries again if it is still too large.
    if (!redirectOutput(file)) {
        return;
    }
    logFiles_.push_back(file);
    std::stable_sort(logFiles_.begin(), logFiles_.end());
    activeLogFile_ = file;
}

// Needs logsFolderURL_ to be set. An active file implies that, as one is only recorded after
// redirectOutput() has succeeded.
QString FileLogger::pathOf(const LogFile& file) const
{
    return *logsFolderURL_ + QLatin1Char('/') + file.fileName;
}

bool FileLogger::redirectOutput(const LogFile& file)
{
    if (!logsFolderURL_) {
        return false;
    }
    const QByteArray path = QFile::encodeName(pathOf(file));
    // Appending keeps what an earlier run wrote. O_CLOEXEC covers this descriptor alone: the
    // copies made by dup2() do not inherit the flag, so child processes still write to the log.
    const int descriptor = ::open(path.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (descriptor < 0) {
        std::fprintf(stderr, "Could not open the log file %s: %s\n", path.constData(), std::strerror(errno));
        std::fflush(stderr);
        return false;
    }
    // A file left by an earlier run may still be readable by others.
    ::fchmod(descriptor, S_IRUSR | S_IWUSR);
    // Text still buffered belongs to the former target, so it is flushed before the descriptors
    // change.
    std::fflush(stdout);
    std::fflush(stderr);
    for (int output : options_.outputDescriptors) {
        ::dup2(descriptor, output);
    }
    ::close(descriptor);
    return true;
}

// Runs once at start and then at every timer tick. A file removed meanwhile is created again under
// the same name before its size is read.
void FileLogger::checkSizeOfLogFile()
{
    if (!activeLogFile_) {
        return;
    }
    const QString activePath = pathOf(*activeLogFile_);
    if (!QFileInfo::exists(activePath)) {
        // Removed while it was written to: the streams would go on into a file nobody can see.
        if (const std::optional<QString> error = makeLogsFolder(*logsFolderURL_)) {
            std::fprintf(
                stderr, "Could not create the logs folder %s: %s\n", qPrintable(*logsFolderURL_), qPrintable(*error));
            std::fflush(stderr);
        } else if (redirectOutput(*activeLogFile_)) {
            std::fprintf(stderr, "The log file %s was removed; logging goes on in a new one\n", qPrintable(activePath));
            std::fflush(stderr);
        }
    }
    if (!isValidSizeOfLogFile(pathOf(*activeLogFile_))) {
        openLogFile(true);
    }
    // Comes after the rotation, so a file retired just above can already be picked.
    archiveNextLogFile();
}

bool FileLogger::isValidSizeOfLogFile(const QString& path) const
{
    struct stat attributes { };
    if (::stat(QFile::encodeName(path).constData(), &attributes) != 0) {
        std::fprintf(stderr, "Error: %s\n", std::strerror(errno));
        std::fflush(stderr);
        // A file that cannot be measured counts as valid, so an error here does not start a new
        // file at every tick.
        return true;
    }
    // A file of exactly maxFileSize bytes is already full.
    return static_cast<quint64>(attributes.st_size) < static_cast<quint64>(maxFileSize);
}

void FileLogger::archiveNextLogFile()
{
    if (!activeLogFile_) {
        return;
    }
    // Takes at most one file per call, the first in the list that is neither active, zipped nor
    // being zipped; the rest wait for later ticks.
    const auto candidate = std::find_if(logFiles_.begin(), logFiles_.end(),
        [this](const LogFile& file) { return !file.archieving && !file.archived && !(file == *activeLogFile_); });
    if (candidate == logFiles_.end()) {
        return;
    }
    // Set before the work is handed over, so the next tick does not start on the same file again.
    candidate->archieving = true;
    const QString date = candidate->date;
    const int number = candidate->number;
    const QString fileName = candidate->fileName;
    const QString path = pathOf(*candidate);
    QPointer<FileLogger> logger(this);
    // Captures values, not the iterator: the list may grow or be sorted again before the
    // completion runs, so the entry is searched for anew. The QPointer covers a logger destroyed
    // in the meantime.
    FileLoggerZip::archiveFile(path, [logger, date, number, fileName, path](std::optional<QString> error) {
        if (logger.isNull()) {
            return;
        }
        std::vector<LogFile>& files = logger->logFiles_;
        const auto file = std::find_if(files.begin(), files.end(), [&](const LogFile& known) {
            return known.date == date && known.number == number && known.fileName == fileName;
        });
        if (file == files.end()) {
            return;
        }
        // The text file is removed only after its archive was written. If either step fails, the
        // entry stays unarchived and a later check takes it up again.
        if (!error && QFile::remove(path)) {
            file->archived = true;
        }
        file->archieving = false;
    });
}

namespace {

// The zip library, loaded with the first archive: it links the crypto library, which the program
// need not load to start.
struct ZipLibrary {
    using Open = zip_t* (*)(const char*, int, int*);
    using SourceFile = zip_source_t* (*)(zip_t*, const char*, zip_uint64_t, zip_int64_t);
    using Discard = void (*)(zip_t*);
    using FileAdd = zip_int64_t (*)(zip_t*, const char*, zip_source_t*, zip_flags_t);
    using SourceFree = void (*)(zip_source_t*);
    using SetFileCompression = int (*)(zip_t*, zip_uint64_t, zip_int32_t, zip_uint32_t);
    using Close = int (*)(zip_t*);

    // These may be called only while `error` is empty; after a failed load some of them are still
    // null.
    Open open = nullptr;
    SourceFile sourceFile = nullptr;
    Discard discard = nullptr;
    FileAdd fileAdd = nullptr;
    SourceFree sourceFree = nullptr;
    SetFileCompression setFileCompression = nullptr;
    Close close = nullptr;
    // Why the library cannot be used; empty when it can.
    QString error;
};

const ZipLibrary& zipLibrary()
{
    // A static local is initialised once even if several pool threads arrive together. A failed
    // load is kept too, so it is not tried again in this process.
    static const ZipLibrary loaded = [] {
        // Static as well, so that the library object outlives the function pointers taken from it.
        static ProgramLibrary library(QStringLiteral(PELMORA_ZIP_LIBRARY), ProgramLibrary::Origin::system);
        ZipLibrary entries;
        // Stops at the first entry point that does not resolve.
        const bool complete = library.resolveInto("zip_open", entries.open)
            && library.resolveInto("zip_source_file", entries.sourceFile)
            && library.resolveInto("zip_discard", entries.discard)
            && library.resolveInto("zip_file_add", entries.fileAdd)
            && library.resolveInto("zip_source_free", entries.sourceFree)
            && library.resolveInto("zip_set_file_compression", entries.setFileCompression)
            && library.resolveInto("zip_close", entries.close);
        if (!complete) {
            entries.error = library.error().isEmpty() ? QStringLiteral(PELMORA_ZIP_LIBRARY " lacks an entry point")
                                                      : library.error();
        }
        return entries;
    }();
    return loaded;
}

}

// Returns nothing on success, otherwise the reason. Every path after zip_open() must end in a
// successful close or in a discard, or the archive handle leaks.
std::optional<QString> FileLoggerZip::writeArchive(const QString& path)
{
    const QFileInfo source(path);
    // completeBaseName() drops only the last suffix, so a name ending in ".2.txt" becomes ".2.zip"
    // and keeps its number.
    const QString zipPath = source.dir().filePath(source.completeBaseName() + QStringLiteral(".zip"));
    const ZipLibrary& zip = zipLibrary();
    if (!zip.error.isEmpty()) {
        return QStringLiteral("Failed to create file at provided path %1 (%2)").arg(zipPath, zip.error);
    }
    int errorCode = 0;
    // ZIP_TRUNCATE ignores the contents of a zip left by an earlier attempt, so a retry starts
    // from an empty archive.
    zip_t* archive = zip.open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &errorCode);
    if (archive == nullptr) {
        return QStringLiteral("Failed to create file at provided path %1").arg(zipPath);
    }
    const QString failedToAdd = QStringLiteral("Failed to add file to the zip file at %1").arg(zipPath);
    // Start 0 and length -1 take the whole file. Its data is read at zip_close(), so the file must
    // stay in place until then.
    zip_source_t* data = zip.sourceFile(archive, QFile::encodeName(path).constData(), 0, -1);
    if (data == nullptr) {
        zip.discard(archive);
        return failedToAdd;
    }
    const zip_int64_t index
        = zip.fileAdd(archive, source.fileName().toUtf8().constData(), data, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // The archive takes over the source only when the add succeeds; until then it has to be
        // freed here.
        zip.sourceFree(data);
        zip.discard(archive);
        return failedToAdd;
    }
    zip.setFileCompression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
    // The archive is only written when it is closed.
    if (zip.close(archive) != 0) {
        // A failed zip_close() leaves the archive open, so it still has to be discarded.
        zip.discard(archive);
        return failedToAdd;
    }
    ::chmod(QFile::encodeName(zipPath).constData(), S_IRUSR | S_IWUSR);
    return std::nullopt;
}

void FileLoggerZip::archiveFile(const QString& path, std::function<void(std::optional<QString>)> completion)
{
    // The lambda is mutable so that the completion can be moved on rather than copied. It is
    // called on success and failure alike, with an empty error meaning success.
    QThreadPool::globalInstance()->start([path, completion = std::move(completion)]() mutable {
        std::optional<QString> error = writeArchive(path);
        MainQueue::async([completion = std::move(completion), error = std::move(error)] { completion(error); });
    });
}
