/*
 * Lists subfolders on a small thread pool of its own and reports changes in watched folders.
 * Listings come back through the main queue. FolderWatcher shares one file system watcher between
 * its watches; a watch lasts as long as the handle returned for it, and the last one on a path
 * takes the path off the watcher.
 */
#include "AppLogic/Services/FolderListing.h"

#include "Model/FolderItem.h"
#include "base/MainQueue.h"
#include "base/NaturalOrder.h"

#include <QDir>
#include <QFileSystemWatcher>
#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <utility>

namespace {

// Folder listings wait here, so that a slow or network mount never holds up the window.
QThreadPool& listingPool()
{
    // Made once on first use and never deleted, because the destructor of a QThreadPool waits for
    // its running threads and a stuck mount could then hold up the exit.
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setObjectName(QStringLiteral("FolderListing"));
        // Two listings can run at a time, so one slow folder doesn't block the others; a third
        // waits its turn.
        made->setMaxThreadCount(2);
        return made;
    }();
    return *pool;
}

}

std::optional<QStringList> listVisibleSubfolders(const QString& path)
{
    const QDir folder(path);
    // No value means the folder couldn't be read, which callers can tell from an empty list of a
    // folder without subfolders.
    if (!folder.exists() || !folder.isReadable()) {
        return std::nullopt;
    }
    // Hidden folders are left out, as QDir::Hidden isn't asked for. Sorting here would be wasted,
    // since the natural order is applied next.
    QStringList names = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    std::stable_sort(names.begin(), names.end(),
        [](const QString& left, const QString& right) { return naturalCompare(left, right) < 0; });
    QStringList paths;
    paths.reserve(names.size());
    for (const QString& name : names) {
        paths << folder.filePath(name);
    }
    return paths;
}

void listSubfoldersOffMainThread(const std::optional<QByteArray>& bookmark, const QString& path,
    std::function<void(std::optional<std::vector<ListedFolder>> listed)> done)
{
    // The bookmark is resolved on the worker too: a file check per row shown would stall the window.
    listingPool().start(QRunnable::create([bookmark, path, done = std::move(done)] {
        std::optional<std::vector<ListedFolder>> listed;
        if (const std::optional<QStringList> paths = listVisibleSubfolders(bookmarkedPathOr(bookmark, path))) {
            listed.emplace();
            listed->reserve(size_t(paths->size()));
            for (const QString& subfolder : *paths) {
                listed->push_back({ subfolder, bookmarkOfPath(subfolder) });
            }
        }
        // `done` is called in either case, with no value when the folder couldn't be listed.
        MainQueue::async([done, listed = std::move(listed)] { done(listed); });
    }));
}

FolderWatcher::FolderWatcher() = default;

FolderWatcher::~FolderWatcher() = default;

std::shared_ptr<void> FolderWatcher::watch(const QString& path, std::function<void()> changed)
{
    if (!watcher_) {
        watcher_ = std::make_unique<QFileSystemWatcher>();
        // Capturing `this` holds because the watcher is a member: it goes with this object, and
        // the connection with it.
        QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, watcher_.get(),
            [this](const QString& changedPath) { folderChanged(changedPath); });
    }
    // Several watches may share a path, which is added only for the first.
    if (!watchesOfPath_.contains(path)) {
        watcher_->addPath(path);
    }
    const quint64 id = nextId_++;
    watchesOfPath_.insert(path, id);
    changed_.insert(id, std::move(changed));
    // Ends its watch when it goes, unless the watcher went first.
    struct Handle {
        std::weak_ptr<FolderWatcher> watcher;
        QString path;
        quint64 id = 0;
        ~Handle()
        {
            if (const std::shared_ptr<FolderWatcher> alive = watcher.lock()) {
                alive->unwatch(path, id);
            }
        }
    };
    auto handle = std::make_shared<Handle>();
    // This needs the FolderWatcher to be owned by a shared_ptr; otherwise the weak pointer is
    // empty and the handle ends nothing.
    handle->watcher = weak_from_this();
    handle->path = path;
    handle->id = id;
    return handle;
}

void FolderWatcher::unwatch(const QString& path, quint64 id)
{
    changed_.remove(id);
    // With watches 7 and 8 on a path, ending 7 keeps the path watched and ending 8 removes it.
    if (watchesOfPath_.remove(path, id) > 0 && !watchesOfPath_.contains(path)) {
        watcher_->removePath(path);
    }
}

void FolderWatcher::folderChanged(const QString& path)
{
    // A watch may end while another one's `changed` runs: each is looked up again before it runs.
    const QList<quint64> ids = watchesOfPath_.values(path);
    for (const quint64 id : ids) {
        if (const auto found = changed_.constFind(id); found != changed_.cend()) {
            // A copy is run, because `changed` may drop its own handle, and unwatch would then
            // destroy the stored function while it runs.
            const std::function<void()> changed = found.value();
            changed();
        }
    }
}
