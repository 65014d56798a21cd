#include "metadata/TiffPages.h"

#include "metadata/FileManager.h"
#include "metadata/TiffTagTemplate.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The mode the user's umask gives a new file (mkstemps makes it 0600 whatever the umask).
mode_t newFileMode()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool read = false;
                const uint mask = line.mid(6).trimmed().toUInt(&read, 8);
                if (read) {
                    return 0666 & ~static_cast<mode_t>(mask);
                }
            }
        }
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The tag write on a one-pixel stand-in of the new file's first page, run on a thread of its own
// while the later pages are written; its tags are then carried into the finished file, so that
// the pages are not written a second time. When no stand-in can be made, the tag write runs on
// the finished file itself.
class StandInTagWrite {
public:
    explicit StandInTagWrite(std::function<bool(const QString& path)> finish)
        : finish_(std::move(finish))
    {
    }
    ~StandInTagWrite()
    {
        if (writer_.joinable()) {
            writer_.join();
        }
        removeStandIn();
    }
    StandInTagWrite(const StandInTagWrite&) = delete;
    StandInTagWrite& operator=(const StandInTagWrite&) = delete;

    // Starts the tag write on a stand-in of the first page of the file at `path`, which must
    // already be in the file.
    void start(const QString& path)
    {
        // Named like the file, so that the tag tool takes it for the same format.
        const QFileInfo file(path);
        standIn_ = QFile::encodeName(file.absolutePath() + QLatin1String("/.MultiPage-XXXXXX.") + file.suffix());
        const int suffixLength = static_cast<int>(file.suffix().toUtf8().size()) + 1;
        const int fd = ::mkstemps(standIn_.data(), suffixLength);
        if (fd < 0) {
            startError_ = QStringLiteral("cannot create a file beside ") + path + QLatin1String(": ")
                + QString::fromLocal8Bit(std::strerror(errno));
            standIn_.clear();
            return;
        }
        ::close(fd);
        if (!TiffTagTemplate::make(path, QFile::decodeName(standIn_))) {
            removeStandIn();
            return;
        }
        writer_ = std::thread([this, standIn = QFile::decodeName(standIn_)] { written_ = finish_(standIn); });
    }

    // Waits for the tag write and carries its tags into the finished file at `path`, or, when
    // it was never started on a stand-in, runs it on the file.
    bool complete(const QString& path, QString* error)
    {
        if (!startError_.isEmpty()) {
            *error = startError_;
            return false;
        }
        if (!writer_.joinable()) {
            if (!finish_(path)) {
                *error = QStringLiteral("cannot write the tags into ") + path;
                return false;
            }
            return true;
        }
        writer_.join();
        if (!written_) {
            *error = QStringLiteral("cannot write the tags into ") + path;
            return false;
        }
        const bool carried = TiffTagTemplate::carry(QFile::decodeName(standIn_), path, error);
        removeStandIn();
        return carried;
    }

private:
    void removeStandIn()
    {
        if (!standIn_.isEmpty()) {
            ::unlink(standIn_.constData());
            standIn_.clear();
        }
    }

    std::function<bool(const QString& path)> finish_;
    QByteArray standIn_;
    QString startError_;
    std::thread writer_;
    bool written_ = false;
};

}

std::optional<QString> saveMultiPageTiff(const std::vector<QString>& sources, const QString& destination,
    const std::function<bool(const QString& path)>& finish, QString* error, int64_t scanPixelLimit)
{
    const auto failed = [error](const QString& message) -> std::optional<QString> {
        if (error != nullptr) {
            *error = message;
        }
        return std::nullopt;
    };
    if (sources.empty()) {
        return failed(QStringLiteral("no images"));
    }
    // Only regular files are opened: a named pipe or a device would block the reader.
    for (const QString& source : sources) {
        struct stat status { };
        if (::stat(FileManager::nativePath(source).constData(), &status) != 0) {
            return failed(QStringLiteral("cannot read ") + source + QLatin1String(": ")
                + QString::fromLocal8Bit(std::strerror(errno)));
        }
        if (!S_ISREG(status.st_mode)) {
            return failed(QStringLiteral("cannot read ") + source + QLatin1String(": not a regular file"));
        }
    }
    const QFileInfo target(destination);
    // Hidden, in the destination folder (so the final move stays on one file system), ending in
    // the destination's extension so that the tag tool knows the format, and short, so that the
    // tag tool's own temporary name beside it stays within the name limit.
    QByteArray pattern
        = QFile::encodeName(target.absolutePath() + QLatin1String("/.MultiPage-XXXXXX.") + target.suffix());
    const int suffixLength = static_cast<int>(target.suffix().toUtf8().size()) + 1;
    const int fd = ::mkstemps(pattern.data(), suffixLength);
    if (fd < 0) {
        return failed(QStringLiteral("cannot create a file in ") + target.absolutePath() + QLatin1String(": ")
            + QString::fromLocal8Bit(std::strerror(errno)));
    }
    const QString temporary = QFile::decodeName(pattern);
    ::fchmod(fd, newFileMode());
    const auto discard = [&](const QString& message) {
        ::unlink(pattern.constData());
        return failed(message);
    };

    std::unique_ptr<TiffPageFile> file = TiffPageFile::openDescriptor(fd, temporary, scanPixelLimit);
    if (!file) {
        ::close(fd);
        return discard(QStringLiteral("cannot start a TIFF file at ") + temporary);
    }
    const int pageCount = static_cast<int>(sources.size());
    std::optional<StandInTagWrite> tagWrite;
    for (int page = 0; page < pageCount; ++page) {
        if (!file->appendPage(sources[static_cast<size_t>(page)], page, pageCount)) {
            const QString message = file->error();
            file.reset();
            tagWrite.reset();
            return discard(message);
        }
        // The first page's tags are all in the file now: they are written while the later
        // pages are.
        if (page == 0 && finish) {
            tagWrite.emplace(finish);
            tagWrite->start(temporary);
        }
    }
    if (!file->close()) {
        tagWrite.reset();
        return discard(QStringLiteral("cannot finish ") + temporary + QLatin1String(": ") + file->error());
    }
    file.reset();
    if (tagWrite) {
        QString tagError;
        const bool tagged = tagWrite->complete(temporary, &tagError);
        tagWrite.reset();
        if (!tagged) {
            return discard(tagError);
        }
    }
    // The file is on the disk before it takes its name.
    const int written = ::open(pattern.constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = written >= 0 && ::fsync(written) == 0;
    if (written >= 0) {
        ::close(written);
    }
    if (!synced) {
        return discard(QStringLiteral("cannot write ") + temporary + QLatin1String(" to the disk: ")
            + QString::fromLocal8Bit(std::strerror(errno)));
    }
    // A name taken between the look-up and the move is skipped by looking again.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::optional<QUrl> free
            = FileManager::uniqueUrl(QUrl::fromLocalFile(destination), QUrl::fromLocalFile(target.absolutePath()));
        if (!free) {
            return discard(QStringLiteral("no free name for ") + destination);
        }
        const QString path = free->toLocalFile();
        if (FileManager::renameWithoutReplacing(temporary, path)) {
            return path;
        }
        if (errno != EEXIST) {
            return discard(QStringLiteral("cannot move the file to ") + path + QLatin1String(": ")
                + QString::fromLocal8Bit(std::strerror(errno)));
        }
    }
    return discard(QStringLiteral("no free name for ") + destination);
}
