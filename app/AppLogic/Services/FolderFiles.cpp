#include "AppLogic/Services/FolderFiles.h"

#include "metadata/FileManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

namespace {

bool hasEnabledExtension(const QString& fileName, const QStringList& extensions)
{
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

// A regular file, or a link to one.
bool isRegularFile(DIR* folder, const dirent& entry)
{
    if (entry.d_type == DT_REG) {
        return true;
    }
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) {
        return false;
    }
    struct stat status { };
    return fstatat(dirfd(folder), entry.d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
}

}

GalleryItemSet FolderFiles::scanGalleryItems(const FolderItemRef& folder, const QStringList& extensions)
{
    GalleryItemSet items;
    if (!folder) {
        return items;
    }
    const QString path = folder->resolvedUrl().toLocalFile();
    if (path.isEmpty()) {
        return items;
    }
    // The entries' types come with the listing, so only links are looked at one by one.
    const std::unique_ptr<DIR, int (*)(DIR*)> entries(opendir(QFile::encodeName(path).constData()), &closedir);
    if (!entries) {
        return items;
    }
    const QString folderPath = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    while (const dirent* entry = readdir(entries.get())) {
        // Hidden files (and the "." and ".." entries) are not the folder's images.
        if (entry->d_name[0] == '.' || !isRegularFile(entries.get(), *entry)) {
            continue;
        }
        const QString fileName = QFile::decodeName(entry->d_name);
        if (hasEnabledExtension(fileName, extensions)) {
            items.insert(std::make_shared<GalleryItem>(QUrl::fromLocalFile(folderPath + fileName), folder));
        }
    }
    return items;
}

QString FolderFiles::folderKey(const QString& path)
{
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
    if (QFileInfo(path).isDir()) {
        return { ScanFileStatus::Kind::folder, std::nullopt };
    }
    if (!isSupportedImageFile(url, extensions)) {
        return { QFileInfo::exists(path) ? ScanFileStatus::Kind::notAnEnabledImage : ScanFileStatus::Kind::missing,
            std::nullopt };
    }
    if (std::optional<ScanFileProblem> problem
        = scanFileProblem(FileManager::nativePath(FileManager::localPath(url)), pixelLimit)) {
        return { ScanFileStatus::Kind::unusable, problem };
    }
    return { ScanFileStatus::Kind::usable, std::nullopt };
}

FileStamp FolderFiles::fileStamp(const QUrl& url)
{
    const QFileInfo file(url.toLocalFile());
    return file.exists() ? FileStamp { file.lastModified(), file.size() } : FileStamp {};
}

bool FolderFiles::isVisibleFolder(const QUrl& url)
{
    return url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir();
}
