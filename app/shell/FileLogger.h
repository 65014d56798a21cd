#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

// One daily log file, or its zip archive. Equal and ordered by date text, then number.
struct LogFile {
    LogFile(const QString& prefix, const QString& date, int number, bool archived);
    LogFile(const QString& date, int number, const QString& fileName, bool archived);

    QString date;
    int number = 0;
    QString fileName;
    bool archived = false;
    bool archieving = false;

    bool operator==(const LogFile& other) const { return date == other.date && number == other.number; }
    bool operator<(const LogFile& other) const
    {
        return date != other.date ? date < other.date : number < other.number;
    }
};

// Sends standard output and standard error into daily log files in the logs folder, starts a new
// numbered file of the day when the active one reaches the size limit, and zips older files one
// by one, deleting each text file once its archive is written.
class FileLogger : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 maxFileSize = 15744000;

    struct Options {
        // The logs folder; the default is $XDG_STATE_HOME/<bundle name>/Logs.
        std::optional<QString> logsFolder;
        // The descriptors that are pointed at the active file (standard error, then standard output).
        std::vector<int> outputDescriptors;
        std::function<QDateTime()> now;
        int checkIntervalMilliseconds = 5000;
    };

    static FileLogger& sharedFileLogger();
    // $XDG_STATE_HOME/<bundle name>/Logs
    static QString defaultLogsFolder();
    explicit FileLogger(Options options);

    void startLogging();
    void loadLogFiles();
    void openLogFile(bool newFile);
    bool redirectOutput(const LogFile& file);
    void checkSizeOfLogFile();
    bool isValidSizeOfLogFile(const QString& path) const;
    void archiveNextLogFile();

    const std::optional<QString>& logsFolderURL() const { return logsFolderURL_; }
    const std::vector<LogFile>& logFiles() const { return logFiles_; }
    const std::optional<LogFile>& activeLogFile() const { return activeLogFile_; }
    const QString& logFilePrefix() const { return logFilePrefix_; }

    // The day part of a log file name: the calendar date as yyyy-MM-dd.
    static QString dayText(const QDateTime& moment);

private:
    static std::optional<QString> makeLogsFolder(const QString& folder);
    void openNew(int number);
    QString pathOf(const LogFile& file) const;

    Options options_;
    std::optional<QString> logsFolderURL_;
    QString logFilePrefix_;
    std::vector<LogFile> logFiles_;
    std::optional<LogFile> activeLogFile_;
    QTimer timer_;
};

// Zips one file next to itself ("name.txt" becomes "name.zip") off the main thread; the
// completion runs on the main queue with an error text, or none when the archive was written.
class FileLoggerZip {
public:
    static void archiveFile(const QString& path, std::function<void(std::optional<QString> error)> completion);
    // The same work, synchronously, on the calling thread.
    static std::optional<QString> writeArchive(const QString& path);
};
