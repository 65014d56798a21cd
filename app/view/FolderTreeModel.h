#pragma once

#include "Model/FolderItem.h"
#include "view/ViewServices.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// The folder tree of the sidebar: the root folders at the top level, their visible sub-folders
// below. A folder's sub-folders are listed by the listing service off the main thread the first
// time the tree asks about it (whether it has children, or to expand it); the rows arrive when the
// listing is done. Every listed folder is watched, so folders made or removed outside the program
// appear and go away. Main thread only.
class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        // Whether the row is a root folder stored in the database (one the user may remove).
        StoredRootRole = Qt::UserRole + 1,
        // The folder's path.
        PathRole,
    };

    explicit FolderTreeModel(FolderListingService folders, QObject* parent = nullptr);
    ~FolderTreeModel() override;

    // The new roots in their order; a root already shown keeps its row, its listing and what is
    // expanded below it.
    void setRootFolders(const std::vector<FolderItemRef>& folders);

    FolderItemRef folderAt(const QModelIndex& index) const;
    // Whether the folder's sub-folders have been listed at least once.
    bool isListed(const QModelIndex& index) const;
    // Listings started so far, over the model's life.
    int listingsStarted() const { return listingsStarted_; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

Q_SIGNALS:
    // A listing of the folder came back and its rows are in place.
    void folderListed(const QModelIndex& folder);

private:
    enum class Listing { never, underWay, done };

    struct Node {
        quint64 id = 0;
        FolderItemRef folder;
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
        Listing listing = Listing::never;
        bool listAgain = false;
    };

    Node* nodeFor(const QModelIndex& index) const;
    QModelIndex indexFor(const Node* node) const;
    std::unique_ptr<Node> makeNode(FolderItemRef folder, Node* parent);
    void forget(Node* node);
    void startListing(Node* node);
    void applyListing(quint64 nodeId, const FolderListingService::Listed& listed);
    void folderChanged(const QString& path);

    Node root_;
    quint64 nextId_ = 1;
    QHash<quint64, Node*> nodes_;
    FolderListingService folders_;
    // The watched folders' nodes, and the watch of each such folder.
    QMultiHash<QString, quint64> watchedNodes_;
    QHash<QString, std::shared_ptr<void>> watches_;
    int listingsStarted_ = 0;
};
