/*
 * Keeps a picture folder's path and bookmark, turns them into a URL on disk, lists the sub-folders
 * and moves the stored values to and from the database. Listing goes through requestAccess and
 * resolvedUrl, which tries the cached URL, then the bookmark, then the plain path. The sub-folders
 * found get a path and bookmark of their own but are not listed in turn. Both record types share
 * one column layout and differ in table and class name. Free functions at the end make and read
 * bookmarks without needing an item.
 */
#include "Model/FolderItem.h"

#include "base/Console.h"
#include "base/NaturalOrder.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// The column order is a contract with values() and setValues(), which go by position 0, 1 and 2. A
// column added here needs an entry in both.
DatabaseTable folderColumns(const QString& tableName)
{
    return DatabaseTable { tableName,
        {
            { QStringLiteral("realmBacked"), QStringLiteral("INTEGER NOT NULL DEFAULT 0") },
            { QStringLiteral("path"), QStringLiteral("TEXT NOT NULL DEFAULT ''") },
            { QStringLiteral("bookmark"), QStringLiteral("BLOB") },
        } };
}

QString printedUrl(const QUrl& url)
{
    return QString::fromUtf8(url.toEncoded());
}

// The folder a bookmark names, or the reason it names none.
std::optional<QString> resolveBookmark(const QByteArray& bookmark, QString& error)
{
    const QString path = QString::fromUtf8(bookmark);
    // A relative path would depend on the working directory of the process and could name another
    // folder on the next run.
    if (!QDir::isAbsolutePath(path)) {
        error = QStringLiteral("the bookmark holds no absolute path");
        return std::nullopt;
    }
    if (!QFileInfo::exists(path)) {
        error = QStringLiteral("no file or folder exists at %1").arg(path);
        return std::nullopt;
    }
    return path;
}

}

const DatabaseTable& FolderItem::recordTable()
{
    // Built on the first call and kept, so the returned reference stays valid afterwards.
    static const DatabaseTable table = folderColumns(QStringLiteral("FolderItem"));
    return table;
}

// Gives the table through a DatabaseObject reference; the static recordTable serves the database
// templates, which need it before an object exists.
const DatabaseTable& FolderItem::table() const
{
    return recordTable();
}

std::vector<DatabaseValue> FolderItem::values(Database&) const
{
    return { std::int64_t { realmBacked_ ? 1 : 0 }, path_,
        bookmark_ ? DatabaseValue { *bookmark_ } : DatabaseValue { std::monostate {} } };
}

// get_if gives null for a value of another type, so a NULL falls back to false, an empty path or
// no bookmark. Fewer than three values throw, through at().
void FolderItem::setValues(const std::vector<DatabaseValue>& values, Database&)
{
    const auto* realmBacked = std::get_if<std::int64_t>(&values.at(0));
    realmBacked_ = realmBacked != nullptr && *realmBacked != 0;
    const auto* path = std::get_if<QString>(&values.at(1));
    path_ = path != nullptr ? *path : QString();
    const auto* bookmark = std::get_if<QByteArray>(&values.at(2));
    bookmark_ = bookmark != nullptr ? std::optional<QByteArray>(*bookmark) : std::nullopt;
}

QUrl FolderItem::resolvedUrl()
{
    // The cached URL is checked on disk at each call, so a folder that has gone falls through to
    // the bookmark.
    if (url_ && QFileInfo::exists(url_->toLocalFile())) {
        return *url_;
    }
    if (bookmark_) {
        QString error;
        if (const std::optional<QString> path = resolveBookmark(*bookmark_, error)) {
            const QUrl url = QUrl::fromLocalFile(*path);
            printLine(QStringLiteral("resolved url ") + printedUrl(url));
            url_ = url;
            return url;
        }
        printLine(QStringLiteral("resolve url failed ") + error);
    }
    // This last resort is not checked for existence, so the URL may name a folder that is not
    // there.
    const QUrl url = QUrl::fromLocalFile(path_);
    url_ = url;
    return url;
}

bool FolderItem::requestAccess()
{
    const QUrl url = resolvedUrl();
    const QFileInfo folder(url.toLocalFile());
    // On Unix a directory needs read permission to list its names and execute permission to reach
    // its entries.
    const bool granted = folder.isDir() && folder.isReadable() && folder.isExecutable();
    printLine(QStringLiteral("request access %1 to folder: \"%2\"")
                  .arg(granted ? QStringLiteral("succeed") : QStringLiteral("failed"), printedUrl(url)));
    if (granted) {
        ++accessCount_;
    }
    return granted;
}

void FolderItem::stopAccess()
{
    if (accessCount_ > 0) {
        --accessCount_;
    }
}

void FolderItem::loadChildItems()
{
    // Set before the outcome is known: a folder that cannot be read counts as loaded too and keeps
    // the child items it had.
    loaded_ = true;
    const bool granted = requestAccess();
    const QDir folder(resolvedUrl().toLocalFile());
    if (folder.exists() && folder.isReadable()) {
        std::vector<FolderItemRef> children;
        // Hidden folders stay out because QDir::Hidden is not asked for. QDir need not sort, as
        // the list is sorted below.
        const QFileInfoList entries = folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QFileInfo& entry : entries) {
            auto child = std::make_shared<FolderItem>();
            child->path_ = entry.absoluteFilePath();
            child->bookmark_ = createBookmark(QUrl::fromLocalFile(child->path_));
            children.push_back(std::move(child));
        }
        std::stable_sort(children.begin(), children.end(), [](const FolderItemRef& left, const FolderItemRef& right) {
            return naturalCompare(lastPathComponent(left->path_), lastPathComponent(right->path_)) < 0;
        });
        childItems_ = std::move(children);
    }
    // A refused request did not raise the count, so stopping here would end an access that another
    // caller still holds.
    if (granted) {
        stopAccess();
    }
}

void FolderItem::updateUrl(const QUrl& url)
{
    const auto assign = [&] {
        path_ = url.toLocalFile();
        bookmark_ = createBookmark(url);
    };
    // An item outside the database changes in memory only. A backed one needs the write, because
    // addOrUpdate belongs inside a transaction; it also inserts the row if the record has none
    // yet.
    if (!realmBacked_) {
        assign();
        return;
    }
    Database& database = Database::defaultDatabase();
    database.write([&] {
        assign();
        database.addOrUpdate(*this);
    });
}

QString FolderItem::className() const
{
    return QStringLiteral("FolderItem");
}

QString FolderItem::description() const
{
    const QString state
        = loaded_ ? QStringLiteral("has %1 child items>").arg(childItems_.size()) : QStringLiteral("not loaded>");
    return QStringLiteral("<%1:  %2, %3").arg(className(), lastPathComponent(path_), state);
}

// Replaced together with table(): reading by type uses this one and writing uses the virtual one,
// so both must name the same table.
const DatabaseTable& BackupFolderItem::recordTable()
{
    static const DatabaseTable table = folderColumns(QStringLiteral("BackupFolderItem"));
    return table;
}

const DatabaseTable& BackupFolderItem::table() const
{
    return recordTable();
}

QString BackupFolderItem::className() const
{
    return QStringLiteral("BackupFolderItem");
}

std::optional<QByteArray> bookmarkOfPath(const QString& path)
{
    // Cleaning gives one spelling per path: "/data/old/../scans/" becomes "/data/scans".
    const QString clean = path.isEmpty() ? QString() : QDir::cleanPath(path);
    if (clean.isEmpty() || !QFileInfo::exists(clean)) {
        return std::nullopt;
    }
    return clean.toUtf8();
}

QString bookmarkedPathOr(const std::optional<QByteArray>& bookmark, const QString& path)
{
    QString error;
    const std::optional<QString> resolved = bookmark ? resolveBookmark(*bookmark, error) : std::nullopt;
    return resolved.value_or(path);
}

std::optional<QByteArray> createBookmark(const QUrl& url)
{
    // A URL that is not local becomes an empty path, which yields no bookmark.
    std::optional<QByteArray> bookmark = bookmarkOfPath(url.isLocalFile() ? url.toLocalFile() : QString());
    if (!bookmark) {
        printLine(QStringLiteral("error: cannot make a bookmark of %1: no such file or folder").arg(printedUrl(url)));
        return std::nullopt;
    }
    printLine(QStringLiteral("create bookmark %1 bytes fo ulr: %2").arg(bookmark->size()).arg(printedUrl(url)));
    return bookmark;
}

QString lastPathComponent(const QString& path)
{
    // Cleaning removes a trailing "/", after which fileName() would be empty. The root has no file
    // name, so it is returned as it is.
    const QString clean = QDir::cleanPath(path);
    return clean == QLatin1String("/") ? clean : QFileInfo(clean).fileName();
}
