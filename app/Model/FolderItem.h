#pragma once

#include "Model/Database.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

class FolderItem;
using FolderItemRef = std::shared_ptr<FolderItem>;

// A folder of pictures: its path and its bookmark, and once listed its sub-folders. Root folders
// the user added are records of the database (realmBacked); sub-folders are not stored.
//
// A bookmark is the folder's path as UTF-8 bytes. It resolves while a folder exists at that
// path; access to a folder means that the folder can be read, so an access holds nothing that
// must be released and destroying an item does nothing beyond freeing it.
class FolderItem : public DatabaseObject {
public:
    FolderItem() = default;
    ~FolderItem() override = default;

    static const DatabaseTable& recordTable();

    bool loaded() const { return loaded_; }
    const std::vector<FolderItemRef>& childItems() const { return childItems_; }
    bool realmBacked() const { return realmBacked_; }
    void setRealmBacked(bool realmBacked) { realmBacked_ = realmBacked; }
    const QString& path() const { return path_; }
    void setPath(const QString& path) { path_ = path; }
    const std::optional<QByteArray>& bookmark() const { return bookmark_; }
    void setBookmark(const std::optional<QByteArray>& bookmark) { bookmark_ = bookmark; }
    // The last URL that resolvedUrl gave.
    const std::optional<QUrl>& url() const { return url_; }

    // The cached URL while its folder exists, else the bookmarked folder, else the path.
    virtual QUrl resolvedUrl();
    // Whether the folder can be read; a granted access counts until stopAccess.
    virtual bool requestAccess();
    void stopAccess();
    // Accesses granted and not yet stopped.
    int accessCount() const { return accessCount_; }
    // Lists the visible sub-folders into childItems, in natural order of their names.
    virtual void loadChildItems();
    // Stores a new path and bookmark; for a stored root folder inside a database write.
    virtual void updateUrl(const QUrl& url);

    virtual QString className() const;
    // "<FolderItem:  Pictures, has 3 child items>" or "<FolderItem:  Pictures, not loaded>".
    QString description() const;

protected:
    const DatabaseTable& table() const override;
    std::vector<DatabaseValue> values(Database& database) const override;
    void setValues(const std::vector<DatabaseValue>& values, Database& database) override;

private:
    bool loaded_ = false;
    std::vector<FolderItemRef> childItems_;
    bool realmBacked_ = false;
    QString path_;
    std::optional<QByteArray> bookmark_;
    std::optional<QUrl> url_;
    int accessCount_ = 0;
};

// The folder item kept as the settings record's backup folder; stored in a table of its own.
class BackupFolderItem : public FolderItem {
public:
    static const DatabaseTable& recordTable();
    QString className() const override;

protected:
    const DatabaseTable& table() const override;
};

// A bookmark of the folder or file at the URL; none, with a printed line, when there is none.
std::optional<QByteArray> createBookmark(const QUrl& url);
// The same for a local path, printing nothing; safe on any thread.
std::optional<QByteArray> bookmarkOfPath(const QString& path);
// The folder the bookmark names while one exists there, else `path`; prints nothing, safe on any
// thread.
QString bookmarkedPathOr(const std::optional<QByteArray>& bookmark, const QString& path);

// The last component of a folder path, also when the path ends with "/".
QString lastPathComponent(const QString& path);
