/*
 * Looks at local folders and image files: lists a folder's images for the gallery, checks files
 * offered as scans, and makes folder items, folder keys and change stamps. The scan of a folder is
 * built for long listings: it tests names as raw bytes, asks for a file's status only when the
 * listing doesn't settle its type, and skips QUrl for simple names. The extensions passed in must
 * be lower case, as only the file's side is lowered.
 */
#include "AppLogic/Services/FolderFiles.h"

#include "metadata/FileManager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

bool hasEnabledExtension(const QString& fileName, const QStringList& extensions)
{
    // Only what follows the last dot counts: "a.tar.PNG" gives "png", while "scan" and "scan."
    // have no extension.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == fileName.size() - 1) {
        return false;
    }
    return extensions.contains(fileName.mid(dot + 1).toLower());
}

bool hasEnabledExtension(const QFileInfo& file, const QStringList& extensions)
{
    return hasEnabledExtension(file.fileName(), extensions);
}

bool isAscii(const char* text)
{
    for (; *text != 0; ++text) {
        // Plain char may be signed, where bytes from 0x80 up would be negative and never reach the
        // limit; hence the cast.
        if (static_cast<unsigned char>(*text) >= 0x80) {
            return false;
        }
    }
    return true;
}

// The same test on a file name as the file system gives it; names with an ASCII extension are not
// decoded.
bool hasEnabledExtension(const char* fileName, const QStringList& extensions)
{
    const char* const dot = std::strrchr(fileName, '.');
    // Other extensions need Unicode lowering, which the QString form does after decoding.
    if (dot == nullptr || !isAscii(dot + 1)) {
        return hasEnabledExtension(QFile::decodeName(fileName), extensions);
    }
    std::string lowered(dot + 1);
    if (lowered.empty()) {
        return false;
    }
    for (char& c : lowered) {
        // Only A to Z are changed, so the result doesn't depend on the locale.
        c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    const QLatin1String extension(lowered.data(), int(lowered.size()));
    return std::any_of(
        extensions.begin(), extensions.end(), [&extension](const QString& enabled) { return enabled == extension; });
}

// A name a file URL's fully encoded text holds as it is: letters, digits and "-._~".
bool isPlainUrlName(const char* fileName)
{
    for (; *fileName != 0; ++fileName) {
        const char c = *fileName;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.' || c == '_' || c == '~';
        // A space, a percent sign or a non-ASCII byte would need encoding: "scan 1.jpg" reads
        // "scan%201.jpg" in a URL, so it is not plain.
        if (!plain) {
            return false;
        }
    }
    return true;
}

// A regular file, or a link to one.
bool isRegularFile(DIR* folder, const dirent& entry)
{
    if (entry.d_type == DT_REG) {
        return true;
    }
    // Some file systems don't report a type and give DT_UNKNOWN, so those entries are checked like
    // links instead of being dropped.
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) {
        return false;
    }
    struct stat status { };
    // With flags 0 fstatat follows the link; one whose target is gone fails and doesn't count.
    return fstatat(dirfd(folder), entry.d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
}

}

GalleryItemListRef FolderFiles::scanGalleryItems(const FolderItemRef& folder, const QStringList& extensions)
{
    GalleryItemList items;
    // A null folder gives an empty path, which ends below as an empty list, just like a folder
    // that can't be opened.
    const QString path = folder ? folder->resolvedUrl().toLocalFile() : QString();
    // The entries' types come with the listing, so only links are looked at one by one.
    const std::unique_ptr<DIR, int (*)(DIR*)> entries(
        path.isEmpty() ? nullptr : opendir(QFile::encodeName(path).constData()), &closedir);
    if (!entries) {
        return std::make_shared<const GalleryItemList>();
    }
    const QString folderPath = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    // A plain name's URL text is the folder's with the name after it; other names go through QUrl.
    const QString folderUrlText = QUrl::fromLocalFile(folderPath).toString(QUrl::FullyEncoded);
    // Taken once before the loop, so the items built from URL text share one time.
    const QDateTime listed = QDateTime::currentDateTimeUtc();
    // The tests below run from cheap to costly: the first character, the extension, and last the
    // type, which may need a call to the file system.
    while (const dirent* entry = readdir(entries.get())) {
        // Hidden files (and the "." and ".." entries) are not the folder's images.
        if (entry->d_name[0] == '.' || !hasEnabledExtension(entry->d_name, extensions)
            || !isRegularFile(entries.get(), *entry)) {
            continue;
        }
        if (folderUrlText.endsWith(QLatin1Char('/')) && isPlainUrlName(entry->d_name)) {
            items.push_back(
                std::make_shared<GalleryItem>(folderUrlText + QLatin1String(entry->d_name), folder, listed));
        } else {
            items.push_back(std::make_shared<GalleryItem>(
                QUrl::fromLocalFile(folderPath + QFile::decodeName(entry->d_name)), folder));
        }
    }
    // readdir gives the entries in no useful order.
    sortGalleryItems(items);
    return std::make_shared<const GalleryItemList>(std::move(items));
}

QString FolderFiles::folderKey(const QString& path)
{
    // The canonical path is empty when nothing exists there, so a missing folder falls back to its
    // tidied path: "/a/b/../c" gives "/a/c", with links left unresolved.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

FolderItemRef FolderFiles::makeFolderItem(const QUrl& url)
{
    auto item = std::make_shared<FolderItem>();
    item->setPath(url.toLocalFile());
    item->setBookmark(createBookmark(url));
    return item;
}

bool FolderFiles::isSupportedImageFile(const QUrl& url, const QStringList& extensions)
{
    const QFileInfo file(url.toLocalFile());
    return url.isLocalFile() && file.isFile() && hasEnabledExtension(file, extensions);
}

ScanFileStatus FolderFiles::checkScanFile(const QUrl& url, const QStringList& extensions, int64_t pixelLimit)
{
    const QString path = url.toLocalFile();
    // Tested before the extension, as a folder may be called "scans.jpg".
    if (QFileInfo(path).isDir()) {
        return { ScanFileStatus::Kind::folder, std::nullopt };
    }
    if (!isSupportedImageFile(url, extensions)) {
        // A URL that isn't local has an empty path and so counts as missing.
        return { QFileInfo::exists(path) ? ScanFileStatus::Kind::notAnEnabledImage : ScanFileStatus::Kind::missing,
            std::nullopt };
    }
    // The file itself is examined last, once its name and type have passed.
    if (std::optional<ScanFileProblem> problem
        = scanFileProblem(FileManager::nativePath(FileManager::localPath(url)), pixelLimit)) {
        return { ScanFileStatus::Kind::unusable, problem };
    }
    return { ScanFileStatus::Kind::usable, std::nullopt };
}

FileStamp FolderFiles::fileStamp(const QUrl& url)
{
    const QFileInfo file(url.toLocalFile());
    // The size of -1 in an empty stamp keeps a missing file apart from an empty one, whose size is
    // 0.
    return file.exists() ? FileStamp { file.lastModified(), file.size() } : FileStamp {};
}

bool FolderFiles::isVisibleFolder(const QUrl& url)
{
    return url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir();
}
