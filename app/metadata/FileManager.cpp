/*
 * Names, checks, copies, moves and opens files, using POSIX calls where a step has to be atomic or
 * must tell a link from its target. A copy runs through uniqueUrl, which looks for a free name,
 * and copyExclusively, which creates that name or fails, so a name lost in between costs only
 * another attempt. pathFromNative and nativePath are a pair that carries file name bytes through
 * QString and back; localPath and openForReading rest on them. No state is kept between calls.
 */
#include "metadata/FileManager.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

QString withExtension(const QString& name, const QString& extension)
{
    return extension.isEmpty() ? name : name + QLatin1Char('.') + extension;
}

QString inFolder(const QUrl& folder, const QString& name)
{
    return QDir(folder.toLocalFile()).filePath(name);
}

bool writeAll(int fd, const char* data, size_t size)
{
    // write may take fewer bytes than offered, so the rest is offered again from where it stopped;
    // a call interrupted by a signal is repeated.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Copies into a file that this call creates; an existing file is never opened for writing.
bool copyExclusively(const QString& from, const QString& to, QString& error)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // O_EXCL makes the creation fail with EEXIST when the name is taken, even by a link that
    // points nowhere.
    const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(in);
        return false;
    }
    std::vector<char> buffer(1 << 20);
    bool copied = true;
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 || (got > 0 && !writeAll(out, buffer.data(), static_cast<size_t>(got)))) {
            copied = false;
            break;
        }
        if (got == 0) {
            break;
        }
    }
    // Data still in the system's cache can fail to reach the disk; fsync brings such an error out
    // while the copy can still be called failed.
    if (copied && ::fsync(out) != 0) {
        copied = false;
    }
    if (!copied) {
        error = QString::fromLocal8Bit(std::strerror(errno));
    }
    ::close(in);
    // close can report a late write error too; it counts only if nothing failed before, so that
    // the first error's text is kept.
    if (::close(out) != 0 && copied) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        copied = false;
    }
    if (!copied) {
        ::unlink(target.constData());
    }
    return copied;
}

}

bool FileManager::makeImageCopy(const QUrl& image, const std::optional<QUrl>& folder)
{
    if (!folder) {
        return false;
    }
    // A name taken between the look-up and the copy is skipped by looking again.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::optional<QUrl> target = uniqueUrl(image, *folder);
        if (!target) {
            return false;
        }
        QString error;
        if (copyExclusively(image.toLocalFile(), target->toLocalFile(), error)) {
            return true;
        }
        // copyExclusively has removed its own partial file, so a file under the name was put there
        // by someone else: look again. With no file there the copy itself failed, and another name
        // would not help.
        if (!error.isEmpty() && !FileManager::regularFileExists(target)) {
            std::printf("failed make an image copy before apply changes: %s\n", qPrintable(error));
            return false;
        }
    }
    std::printf("failed make an image copy before apply changes: %s\n", std::strerror(EEXIST));
    return false;
}

std::optional<QUrl> FileManager::uniqueUrl(const QUrl& file, const QUrl& folder)
{
    const QFileInfo info(file.toLocalFile());
    const QUrl first = QUrl::fromLocalFile(inFolder(folder, info.fileName()));
    if (!nameTaken(first)) {
        return first;
    }
    // Only the last extension is split off: "a.tar.gz" gives "a.tar-2.gz".
    const QString base = info.completeBaseName();
    const QString extension = info.suffix();
    for (int number = 2; number <= 1000000; ++number) {
        const QUrl candidate = QUrl::fromLocalFile(
            inFolder(folder, withExtension(base + QLatin1Char('-') + QString::number(number), extension)));
        if (!nameTaken(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

// Only builds the name and does not look whether it is free. For "/p/a.jpg" and the suffix "_x" it
// gives "/p/a_x.jpg"; with the name "b" as well, "/p/b_x.jpg".
QUrl FileManager::renamedUrl(const QUrl& file, const std::optional<QString>& name, const QString& suffix)
{
    const QFileInfo info(file.toLocalFile());
    const QString stem = name.value_or(info.completeBaseName());
    return QUrl::fromLocalFile(info.dir().filePath(withExtension(stem + suffix, info.suffix())));
}

bool FileManager::regularFileExists(const std::optional<QUrl>& location)
{
    if (!location) {
        return false;
    }
    // stat follows links, so a link counts as what it points to. Everything but a folder passes, a
    // pipe or device included.
    struct stat status { };
    return ::stat(QFile::encodeName(location->toLocalFile()).constData(), &status) == 0 && !S_ISDIR(status.st_mode);
}

bool FileManager::nameTaken(const QUrl& location)
{
    struct stat status { };
    return ::lstat(QFile::encodeName(location.toLocalFile()).constData(), &status) == 0;
}

bool FileManager::directoryExists(const std::optional<QUrl>& location)
{
    if (!location) {
        return false;
    }
    struct stat status { };
    return ::stat(QFile::encodeName(location->toLocalFile()).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool FileManager::createDirectoryIfNeeded(const std::optional<QUrl>& location)
{
    if (!location) {
        return false;
    }
    if (directoryExists(location)) {
        return true;
    }
    const QString path = location->toLocalFile();
    if (!QDir().mkpath(path) || !directoryExists(location)) {
        // Kept at once, because preparing the message could change errno.
        const int code = errno;
        std::printf("failed create a backup directory error: %s (%s)\n", qPrintable(path), std::strerror(code));
        return false;
    }
    return true;
}

bool FileManager::renameWithoutReplacing(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // EINVAL and ENOSYS say that the file system or the kernel does not know the flag; other
    // errors, EEXIST among them, are final.
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // The file system cannot rename without replacing: a hard link fails on an existing name.
    if (::link(source.constData(), target.constData()) != 0) {
        return false;
    }
    ::unlink(source.constData());
    return true;
}

// Decodes UTF-8 by hand: a byte that starts no valid sequence becomes U+DC00 plus its value, and
// decoding goes on with the very next byte. In "Jos\xe9.jpg" the byte E9 announces two more bytes,
// but "." is not a continuation byte, so E9 alone becomes U+DCE9.
QString FileManager::pathFromNative(const QByteArray& bytes)
{
    QString path;
    path.reserve(bytes.size());
    int at = 0;
    while (at < bytes.size()) {
        const auto lead = static_cast<uint8_t>(bytes[at]);
        // C0 and C1 could only start overlong forms, and leads above F4 only code points beyond
        // U+10FFFF.
        int extra = lead < 0x80              ? 0
            : (lead >= 0xC2 && lead <= 0xDF) ? 1
            : (lead >= 0xE0 && lead <= 0xEF) ? 2
            : (lead >= 0xF0 && lead <= 0xF4) ? 3
                                             : -1;
        char32_t codePoint = extra == 0 ? lead : extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
        bool valid = extra >= 0 && at + extra < bytes.size();
        for (int next = 1; valid && next <= extra; ++next) {
            const auto byte = static_cast<uint8_t>(bytes[at + next]);
            valid = (byte & 0xC0) == 0x80;
            codePoint = (codePoint << 6) | (byte & 0x3F);
        }
        // Overlong forms would not come back as the same bytes. Surrogates are refused too: ED B3
        // A9 would decode to U+DCE9, which nativePath would turn into the single byte E9.
        valid = valid && !(extra == 2 && codePoint < 0x800) && !(extra == 3 && codePoint < 0x10000)
            && codePoint <= 0x10FFFF && !(codePoint >= 0xD800 && codePoint <= 0xDFFF);
        if (!valid) {
            path.append(QChar(static_cast<char16_t>(0xDC00 | lead)));
            ++at;
            continue;
        }
        path.append(QString::fromUcs4(&codePoint, 1));
        at += extra + 1;
    }
    return path;
}

QByteArray FileManager::nativePath(const QString& path)
{
    QByteArray bytes;
    bytes.reserve(path.size());
    int runStart = 0;
    for (int at = 0; at < path.size(); ++at) {
        const char16_t unit = path.at(at).unicode();
        // The low half of a surrogate pair can fall in the same range: U+1F4F7 is D83D DCF7. After
        // a high surrogate the unit therefore belongs to the text.
        const bool escapedByte = unit >= 0xDC80 && unit <= 0xDCFF && (at == 0 || !path.at(at - 1).isHighSurrogate());
        if (escapedByte) {
            bytes.append(QFile::encodeName(path.mid(runStart, at - runStart)));
            bytes.append(static_cast<char>(unit & 0xFF));
            runStart = at + 1;
        }
    }
    bytes.append(QFile::encodeName(path.mid(runStart)));
    return bytes;
}

QString FileManager::localPath(const QUrl& url)
{
    if (!url.isLocalFile() || !url.host().isEmpty()) {
        return url.toLocalFile();
    }
    // The fully encoded path is plain ASCII, so toLatin1 loses nothing, and "%E9" becomes the byte
    // E9 before any text decoding can replace it.
    return pathFromNative(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

bool FileManager::openForReading(QFile& file, const QString& path)
{
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // Opened by descriptor because QFile would encode a name itself, without regard to the escaped
    // bytes. With AutoCloseHandle the file closes the descriptor; if open fails, closing it is
    // still up to this function.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}
