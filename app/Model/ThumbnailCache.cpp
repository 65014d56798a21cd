/*
 * Looks up and stores thumbnail entries as PNG files, one folder per size. find and store derive
 * an entry's path from the file's URI in the same way and share four text keys: store writes them,
 * and find accepts an entry only when URI and modification time match, using the two dimensions to
 * recognise an image kept at its full size. ThumbnailPng does the PNG reading and writing. The
 * object holds just the root folder, which find and store leave unchanged, so what they share lies
 * in the files.
 */
#include "Model/ThumbnailCache.h"

#include "Model/ThumbnailPng.h"
#include "base/Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <utility>

namespace {

struct CacheSize {
    int edge;
    const char* folder;
};

// Must stay in ascending order: edgeFor, find and store take the first size that fits, and edgeFor
// falls back to the last one as the largest.
constexpr std::array<CacheSize, 3> cacheSizes { {
    { 256, "large" },
    { 512, "x-large" },
    { 1024, "xx-large" },
} };

const char* folderOfEdge(int edge)
{
    for (const CacheSize& size : cacheSizes) {
        if (size.edge == edge) {
            return size.folder;
        }
    }
    return nullptr;
}

const QString uriKey = QStringLiteral("Thumb::URI");
const QString modificationTimeKey = QStringLiteral("Thumb::MTime");
const QString widthKey = QStringLiteral("Thumb::Image::Width");
const QString heightKey = QStringLiteral("Thumb::Image::Height");

}

std::optional<qint64> ThumbnailCache::modificationTime(const QString& path)
{
    struct stat status { };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        return std::nullopt;
    }
    return qint64(status.st_mtime);
}

ThumbnailCache::ThumbnailCache()
    : ThumbnailCache(Paths::cacheHome() + QStringLiteral("/thumbnails"))
{
}

ThumbnailCache::ThumbnailCache(QString root)
    : root_(std::move(root))
{
}

QByteArray ThumbnailCache::uriOfFile(const QString& path)
{
    // The path is made absolute first, so a relative and an absolute path to the same file give
    // the same entry. Symbolic links are not resolved.
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
}

QString ThumbnailCache::entryPath(const QString& path, int edge) const
{
    return entryPath(entryName(uriOfFile(path)), folderOfEdge(edge));
}

QString ThumbnailCache::entryName(const QByteArray& uri)
{
    return QLatin1String(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) + QStringLiteral(".png");
}

QString ThumbnailCache::entryPath(const QString& name, const char* folder) const
{
    return root_ + QLatin1Char('/') + QLatin1String(folder) + QLatin1Char('/') + name;
}

QSize ThumbnailCache::thumbnailSize(QSize fullSize, int edge)
{
    if (fullSize.width() <= edge && fullSize.height() <= edge) {
        return fullSize;
    }
    // A very long image would round to a zero side: 5000 × 2 at edge 256 scales to 256 × 0, which
    // is raised to 256 × 1.
    return fullSize.scaled(edge, edge, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

int ThumbnailCache::edgeFor(QSize fullSize, int minimumShortSide)
{
    for (const CacheSize& size : cacheSizes) {
        const QSize thumbnail = thumbnailSize(fullSize, size.edge);
        // For a 4000 × 3000 image and a minimum of 256, edge 256 gives 256 × 192, which is too
        // short, and edge 512 gives 512 × 384, so 512 is returned.
        if (thumbnail == fullSize || std::min(thumbnail.width(), thumbnail.height()) >= minimumShortSide) {
            return size.edge;
        }
    }
    return cacheSizes.back().edge;
}

std::optional<QImage> ThumbnailCache::find(const QString& path, int minimumShortSide, const EntryDrawing& draw) const
{
    const std::optional<qint64> modified = modificationTime(path);
    if (!modified) {
        return std::nullopt;
    }
    const QByteArray encodedUri = uriOfFile(path);
    const QString uri = QString::fromLatin1(encodedUri);
    const QString modifiedText = QString::number(*modified);
    const QString name = entryName(encodedUri);
    for (const CacheSize& size : cacheSizes) {
        const std::optional<ThumbnailPng> entry = ThumbnailPng::read(entryPath(name, size.folder));
        // Both texts must match exactly; a stale or foreign entry is skipped, and a larger size
        // may still hold a fresh one.
        if (!entry || entry->text(uriKey) != uri || entry->text(modificationTimeKey) != modifiedText) {
            continue;
        }
        const QSize stored = entry->size();
        // The entry is the image at its own size when the recorded dimensions equal the stored
        // ones; no larger size could then show more, so the minimum is waived.
        const bool wholeImage = entry->text(widthKey) == QString::number(stored.width())
            && entry->text(heightKey) == QString::number(stored.height());
        if (std::min(stored.width(), stored.height()) < minimumShortSide && !wholeImage) {
            continue;
        }
        QImage image = draw ? draw(*entry) : entry->decode();
        // A null image means damaged pixels, so the search goes on with the next size.
        if (!image.isNull()) {
            return image;
        }
    }
    return std::nullopt;
}

bool ThumbnailCache::store(const QString& path, qint64 modified, QSize fullSize, const QImage& thumbnail) const
{
    const int longSide = std::max(thumbnail.width(), thumbnail.height());
    const auto size = std::find_if(
        cacheSizes.begin(), cacheSizes.end(), [&](const CacheSize& size) { return size.edge >= longSide; });
    // A null thumbnail has a long side of 0 and would match the first size, hence the separate
    // test. A long side of 300 goes to 512; one above 1024 is not stored.
    if (size == cacheSizes.end() || thumbnail.isNull()) {
        return false;
    }
    const QString entry = entryPath(path, size->edge);
    const QString folder = QFileInfo(entry).absolutePath();
    if (!QDir().mkpath(folder)) {
        return false;
    }
    // The cache is private to the user.
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QFile::setPermissions(root_, ownerOnly);
    QFile::setPermissions(folder, ownerOnly);

    const QByteArray png = ThumbnailPng::encode(thumbnail,
        {
            { uriKey, QString::fromLatin1(uriOfFile(path)) },
            { modificationTimeKey, QString::number(modified) },
            { widthKey, QString::number(fullSize.width()) },
            { heightKey, QString::number(fullSize.height()) },
            { QStringLiteral("Software"), QStringLiteral("Pelmora") },
        });
    QSaveFile file(entry);
    if (png.isEmpty() || !file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // Set before the data is written, so the entry already has these permissions when commit
    // renames it into place.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (file.write(png) != png.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
