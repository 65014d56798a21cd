#include "view/FolderTreeModel.h"

#include "base/MainQueue.h"
#include "base/NaturalOrder.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPointer>
#include <QRunnable>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <utility>

namespace {

// Folder listings wait here, so that a slow or network mount never holds up the window.
QThreadPool& listingPool()
{
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setObjectName(QStringLiteral("FolderListing"));
        made->setMaxThreadCount(2);
        return made;
    }();
    return *pool;
}

}

FolderTreeModel::FolderTreeModel(QObject* parent)
    : QAbstractItemModel(parent)
{
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &FolderTreeModel::folderChanged);
}

FolderTreeModel::~FolderTreeModel() = default;

std::optional<QStringList> FolderTreeModel::listVisibleSubfolders(const QString& path)
{
    const QDir folder(path);
    if (!folder.exists() || !folder.isReadable()) {
        return std::nullopt;
    }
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

void FolderTreeModel::setRootFolders(const std::vector<FolderItemRef>& folders)
{
    beginResetModel();
    for (const auto& child : root_.children) {
        forget(child.get());
    }
    root_.children.clear();
    for (const FolderItemRef& folder : folders) {
        root_.children.push_back(makeNode(folder, &root_));
    }
    endResetModel();
}

FolderItemRef FolderTreeModel::folderAt(const QModelIndex& index) const
{
    const Node* node = nodeFor(index);
    return node != &root_ ? node->folder : nullptr;
}

bool FolderTreeModel::isListed(const QModelIndex& index) const
{
    return nodeFor(index)->listing == Listing::done;
}

FolderTreeModel::Node* FolderTreeModel::nodeFor(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return const_cast<Node*>(&root_);
    }
    return static_cast<Node*>(index.internalPointer());
}

QModelIndex FolderTreeModel::indexFor(const Node* node) const
{
    if (node == &root_ || node->parent == nullptr) {
        return {};
    }
    const auto& siblings = node->parent->children;
    const auto found
        = std::find_if(siblings.begin(), siblings.end(), [node](const auto& sibling) { return sibling.get() == node; });
    return createIndex(int(found - siblings.begin()), 0, const_cast<Node*>(node));
}

std::unique_ptr<FolderTreeModel::Node> FolderTreeModel::makeNode(FolderItemRef folder, Node* parent)
{
    auto node = std::make_unique<Node>();
    node->id = nextId_++;
    node->folder = std::move(folder);
    node->parent = parent;
    nodes_.insert(node->id, node.get());
    return node;
}

void FolderTreeModel::forget(Node* node)
{
    for (const auto& child : node->children) {
        forget(child.get());
    }
    nodes_.remove(node->id);
    const QString path = node->folder->path();
    if (watchedNodes_.remove(path, node->id) > 0 && !watchedNodes_.contains(path)) {
        watcher_.removePath(path);
    }
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const Node* node = nodeFor(parent);
    if (column != 0 || row < 0 || row >= int(node->children.size())) {
        return {};
    }
    return createIndex(row, 0, node->children[size_t(row)].get());
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid()) {
        return {};
    }
    return indexFor(nodeFor(child)->parent);
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0) {
        return 0;
    }
    return int(nodeFor(parent)->children.size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) {
        return {};
    }
    const Node* node = nodeFor(index);
    switch (role) {
    case Qt::DisplayRole:
        return lastPathComponent(node->folder->path());
    case Qt::ToolTipRole:
    case PathRole:
        return node->folder->path();
    case Qt::DecorationRole:
        return QIcon::fromTheme(QStringLiteral("folder"));
    case StoredRootRole:
        return node->parent == &root_ && node->folder->realmBacked();
    default:
        return {};
    }
}

bool FolderTreeModel::hasChildren(const QModelIndex& parent) const
{
    Node* node = nodeFor(parent);
    if (node != &root_ && node->listing == Listing::never) {
        // Asked about a row the tree shows: list it now, its rows come when the worker is done.
        const_cast<FolderTreeModel*>(this)->startListing(node);
    }
    return !node->children.empty();
}

bool FolderTreeModel::canFetchMore(const QModelIndex& parent) const
{
    const Node* node = nodeFor(parent);
    return node != &root_ && node->listing == Listing::never;
}

void FolderTreeModel::fetchMore(const QModelIndex& parent)
{
    Node* node = nodeFor(parent);
    if (node != &root_ && node->listing == Listing::never) {
        startListing(node);
    }
}

void FolderTreeModel::startListing(Node* node)
{
    if (node->listing == Listing::underWay) {
        node->listAgain = true;
        return;
    }
    node->listing = Listing::underWay;
    ++listingsStarted_;
    const QString path = node->folder->resolvedUrl().toLocalFile();
    const quint64 nodeId = node->id;
    const QPointer<FolderTreeModel> model(this);
    listingPool().start(QRunnable::create([path, nodeId, model] {
        std::optional<QStringList> paths = listVisibleSubfolders(path);
        MainQueue::async([model, nodeId, paths = std::move(paths)] {
            if (model) {
                model->applyListing(nodeId, paths);
            }
        });
    }));
}

void FolderTreeModel::applyListing(quint64 nodeId, const std::optional<QStringList>& paths)
{
    Node* node = nodes_.value(nodeId);
    if (node == nullptr) {
        return;
    }
    node->listing = Listing::done;
    const QModelIndex parent = indexFor(node);
    if (paths) {
        // Both lists are in the same order: drop the rows that went away, then put the new ones
        // in their places, keeping the rows (and what is expanded below them) that stayed.
        auto& children = node->children;
        const QSet<QString> listed(paths->begin(), paths->end());
        for (int row = int(children.size()) - 1; row >= 0; --row) {
            if (!listed.contains(children[size_t(row)]->folder->path())) {
                beginRemoveRows(parent, row, row);
                forget(children[size_t(row)].get());
                children.erase(children.begin() + row);
                endRemoveRows();
            }
        }
        const auto makeChild = [&](const QString& path) {
            auto folder = std::make_shared<FolderItem>();
            folder->setPath(path);
            folder->setBookmark(createBookmark(QUrl::fromLocalFile(path)));
            return makeNode(std::move(folder), node);
        };
        if (children.empty() && !paths->isEmpty()) {
            beginInsertRows(parent, 0, int(paths->size()) - 1);
            for (const QString& path : *paths) {
                children.push_back(makeChild(path));
            }
            endInsertRows();
        }
        for (int row = 0; row < paths->size(); ++row) {
            const QString& path = paths->at(row);
            if (row < int(children.size()) && children[size_t(row)]->folder->path() == path) {
                continue;
            }
            beginInsertRows(parent, row, row);
            children.insert(children.begin() + row, makeChild(path));
            endInsertRows();
        }
        const QString watchedPath = node->folder->path();
        if (!watchedNodes_.contains(watchedPath, node->id)) {
            if (!watchedNodes_.contains(watchedPath)) {
                watcher_.addPath(watchedPath);
            }
            watchedNodes_.insert(watchedPath, node->id);
        }
    }
    Q_EMIT folderListed(parent);
    if (std::exchange(node->listAgain, false)) {
        startListing(node);
    }
}

void FolderTreeModel::folderChanged(const QString& path)
{
    const QList<quint64> ids = watchedNodes_.values(path);
    for (const quint64 id : ids) {
        if (Node* node = nodes_.value(id)) {
            startListing(node);
        }
    }
}
