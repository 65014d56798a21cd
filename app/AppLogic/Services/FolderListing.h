#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFileSystemWatcher;

// A sub-folder found by a listing, with its bookmark, both made off the main thread.
struct ListedFolder {
    QString path;
    std::optional<QByteArray> bookmark;
};

// The visible sub-folders of a folder in natural order of their names: no hidden folders, no
// files. None when the folder can't be read. Runs on any thread.
std::optional<QStringList> listVisibleSubfolders(const QString& path);

// Lists the visible sub-folders, with their bookmarks, of the folder the bookmark names while one
// exists there, else of `path`. The listing waits on a worker thread of its own, so that a slow or
// network mount never holds up the window; `done` runs on the main thread after this call has
// returned, with none when the folder can't be read.
void listSubfoldersOffMainThread(const std::optional<QByteArray>& bookmark, const QString& path,
    std::function<void(std::optional<std::vector<ListedFolder>> listed)> done);

// Folders watched for entries made or removed outside the program; each folder is watched once,
// however many ask for it. Made with std::make_shared; main thread only.
class FolderWatcher : public std::enable_shared_from_this<FolderWatcher> {
public:
    FolderWatcher();
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // Watches the folder while the returned handle lives; `changed` runs whenever its entries
    // change, until the handle goes. A handle may outlive the watcher.
    std::shared_ptr<void> watch(const QString& path, std::function<void()> changed);

private:
    void unwatch(const QString& path, quint64 id);
    void folderChanged(const QString& path);

    // Made on the first watch.
    std::unique_ptr<QFileSystemWatcher> watcher_;
    // The watches of each watched folder, and what each runs on a change.
    QMultiHash<QString, quint64> watchesOfPath_;
    QHash<quint64, std::function<void()>> changed_;
    quint64 nextId_ = 1;
};
