#include "AppLogic/Services/FolderFiles.h"

#include "metadata/FileManager.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {

bool hasEnabledExtension(const QFileInfo& file, const QStringList& extensions)
{
    const QString extension = file.suffix().toLower();
    return !extension.isEmpty() && extensions.contains(extension);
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
    QDirIterator entries(path, QDir::Files | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo file = entries.fileInfo();
        if (file.isFile() && hasEnabledExtension(file, extensions)) {
            items.insert(std::make_shared<GalleryItem>(QUrl::fromLocalFile(file.filePath()), folder));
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
