/*
 * Serves a lazily filled folder tree to Qt's item views. A node goes from never listed to under
 * way when a view asks about it, and to done when applyListing() merges the answer into its rows.
 * Model indexes carry the node's address, so rows are moved and merged without recreating nodes,
 * while answers from the worker carry an id that is looked up again. Nodes are registered by
 * makeNode() and must pass through forget() before they are destroyed, which keeps the id table
 * and the folder watches in step with the rows.
 */
#include "view/FolderTreeModel.h"

#include "base/Console.h"

#include <QIcon>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <utility>

FolderTreeModel::FolderTreeModel(FolderListingService folders, QObject* parent)
    : QAbstractItemModel(parent)
    , folders_(std::move(folders))
{
}

FolderTreeModel::~FolderTreeModel() = default;

// Works in two passes: vanished roots are removed first, then the wanted ones are put in place
// from the top. With A, B, C shown and C, A, D wanted, B goes, C moves to row 0, A is then already
// at row 1, and D is inserted at row 2.
void FolderTreeModel::setRootFolders(const std::vector<FolderItemRef>& folders)
{
    auto& roots = root_.children;
    // A root that stays keeps its row and what is expanded below it: only the roots that went
    // go, and only the new ones come.
    QSet<QString> wanted;
    for (const FolderItemRef& folder : folders) {
        wanted.insert(folder->path());
    }
    // From the bottom up, so that erasing a row does not shift those still to be visited.
    for (int row = int(roots.size()) - 1; row >= 0; --row) {
        if (!wanted.contains(roots[size_t(row)]->folder->path())) {
            beginRemoveRows({}, row, row);
            // Must come before the erase, which destroys the node and its subtree that forget()
            // walks through.
            forget(roots[size_t(row)].get());
            roots.erase(roots.begin() + row);
            endRemoveRows();
        }
    }
    for (int row = 0; row < int(folders.size()); ++row) {
        const FolderItemRef& folder = folders[size_t(row)];
        // Rows above `row` are settled already, so the search starts at `row`.
        const auto kept = std::find_if(roots.begin() + std::min<std::ptrdiff_t>(row, std::ssize(roots)), roots.end(),
            [&folder](const auto& node) { return node->folder->path() == folder->path(); });
        if (kept != roots.end() && kept == roots.begin() + row) {
            // The same folder, perhaps as a new record: the row shows the new one.
            (*kept)->folder = folder;
            const QModelIndex changed = index(row, 0);
            Q_EMIT dataChanged(changed, changed);
        } else if (kept != roots.end()) {
            const int from = int(kept - roots.begin());
            // The row found lies below `row`, so this is always a move upwards and `row` is the
            // destination as it stands; Qt counts the destination of a downward move differently.
            beginMoveRows({}, from, from, {}, row);
            // Taking the pointer out before the erase keeps the node alive at its old address,
            // which existing indexes refer to.
            std::unique_ptr<Node> moved = std::move(*kept);
            roots.erase(kept);
            moved->folder = folder;
            roots.insert(roots.begin() + row, std::move(moved));
            endMoveRows();
        } else {
            beginInsertRows({}, row, row);
            roots.insert(roots.begin() + row, makeNode(folder, &root_));
            endInsertRows();
        }
    }
}

// Gives null for an invalid index, which stands for the invisible root.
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
        // The invalid index is Qt's name for the top level. The cast is needed because root_ is
        // const inside a const method.
        return const_cast<Node*>(&root_);
    }
    return static_cast<Node*>(index.internalPointer());
}

// Nodes do not store their row, as it changes with each insertion above them; it is searched for
// among the siblings. The invisible root gives the invalid index, the reverse of nodeFor().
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
    // Ids are not reused, so an answer that arrives for a removed node finds nothing, whereas its
    // address could belong to a newer node by then.
    node->id = nextId_++;
    node->folder = std::move(folder);
    node->parent = parent;
    nodes_.insert(node->id, node.get());
    return node;
}

// Takes the node and everything below it out of the lookup tables; the caller still has to erase
// the node itself and announce the removed row.
void FolderTreeModel::forget(Node* node)
{
    for (const auto& child : node->children) {
        forget(child.get());
    }
    nodes_.remove(node->id);
    const QString path = node->folder->path();
    // One folder can have two nodes, for instance as a root and again below another root. They
    // share one watch, which goes with the last of them.
    if (watchedNodes_.remove(path, node->id) > 0 && !watchedNodes_.contains(path)) {
        watches_.remove(path);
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
        // Only the first column has children, as Qt expects of a tree model.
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
        // Sub-folder rows answer false whatever their record says.
        return node->parent == &root_ && node->folder->realmBacked();
    default:
        return {};
    }
}

// A row asked about for the first time usually has no children yet; the answer changes once
// applyListing() has inserted them. The query is const in Qt's interface, hence the cast to start
// the work.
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
    // The top level is left out because its rows come from setRootFolders(), not from a listing.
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
        // Changes during a listing are gathered into one flag: three of them lead to a single
        // further listing, started by applyListing() when the current one ends.
        node->listAgain = true;
        return;
    }
    node->listing = Listing::underWay;
    ++listingsStarted_;
    const quint64 nodeId = node->id;
    const QPointer<FolderTreeModel> model(this);
    // The answer may come after the model or the node is gone. The guarded pointer covers the
    // first case, and the id, looked up in applyListing(), the second.
    folders_.list(node->folder->bookmark(), node->folder->path(), [model, nodeId](FolderListingService::Listed listed) {
        if (model) {
            model->applyListing(nodeId, listed);
        }
    });
}

void FolderTreeModel::applyListing(quint64 nodeId, const FolderListingService::Listed& listed)
{
    Node* node = nodes_.value(nodeId);
    if (node == nullptr) {
        return;
    }
    // Set for a failed listing too, which keeps the rows it had. The views' questions then do not
    // start it again, as they do so only for a node never listed.
    node->listing = Listing::done;
    const QModelIndex parent = indexFor(node);
    if (listed) {
        // Both lists are in the same order: drop the rows that went away, then put the new ones
        // in their places, keeping the rows (and what is expanded below them) that stayed.
        auto& children = node->children;
        QSet<QString> listedPaths;
        for (const ListedFolder& folder : *listed) {
            listedPaths.insert(folder.path);
        }
        // Bottom up and with forget() first, for the same reasons as in setRootFolders().
        for (int row = int(children.size()) - 1; row >= 0; --row) {
            if (!listedPaths.contains(children[size_t(row)]->folder->path())) {
                beginRemoveRows(parent, row, row);
                forget(children[size_t(row)].get());
                children.erase(children.begin() + row);
                endRemoveRows();
            }
        }
        int made = 0;
        const auto makeChild = [&](const ListedFolder& listedFolder) {
            auto folder = std::make_shared<FolderItem>();
            folder->setPath(listedFolder.path);
            folder->setBookmark(listedFolder.bookmark);
            ++made;
            return makeNode(std::move(folder), node);
        };
        // A first listing is announced as one insertion instead of one for each row; the loop
        // below then finds every row in place.
        if (children.empty() && !listed->empty()) {
            beginInsertRows(parent, 0, int(listed->size()) - 1);
            for (const ListedFolder& folder : *listed) {
                children.push_back(makeChild(folder));
            }
            endInsertRows();
        }
        // With a, c kept and a, b, c listed, row 1 holds c instead of b, so b goes in there and c
        // matches at row 2. This relies on the common order: a kept row out of order would be
        // inserted a second time.
        for (int row = 0; row < int(listed->size()); ++row) {
            const ListedFolder& folder = (*listed)[size_t(row)];
            if (row < int(children.size()) && children[size_t(row)]->folder->path() == folder.path) {
                continue;
            }
            beginInsertRows(parent, row, row);
            children.insert(children.begin() + row, makeChild(folder));
            endInsertRows();
        }
        const QString watchedPath = node->folder->path();
        // A repeated listing finds the node registered and changes nothing. The watch reports by
        // path, not by node, because it may serve several nodes.
        if (!watchedNodes_.contains(watchedPath, node->id)) {
            if (!watchedNodes_.contains(watchedPath)) {
                watches_.insert(
                    watchedPath, folders_.watch(watchedPath, [this, watchedPath] { folderChanged(watchedPath); }));
            }
            watchedNodes_.insert(watchedPath, node->id);
        }
        printLine(QStringLiteral("listed %1 sub-folders, %2 new, of: %3")
                      .arg(listed->size())
                      .arg(made)
                      .arg(quotedText(node->folder->path())));
    }
    Q_EMIT folderListed(parent);
    // The flag is cleared before the restart, so that a change during the new listing is noted
    // afresh.
    if (std::exchange(node->listAgain, false)) {
        startListing(node);
    }
}

void FolderTreeModel::folderChanged(const QString& path)
{
    // A copy of the ids, since each node showing this folder has its own rows and needs its own
    // listing.
    const QList<quint64> ids = watchedNodes_.values(path);
    for (const quint64 id : ids) {
        if (Node* node = nodes_.value(id)) {
            startListing(node);
        }
    }
}
