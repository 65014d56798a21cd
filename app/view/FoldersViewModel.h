#pragma once

#include "AppLogic/Data/DataState.h"
#include "AppLogic/Data/ObservableVariable.h"
#include "view/FolderTreeModel.h"
#include "view/ViewContext.h"

#include <QObject>
#include <QUrl>

// What the folders panel shows and sends: the folder tree of the state's root folders, and the
// folder intents with their usage events.
class FoldersViewModel : public QObject {
    Q_OBJECT
public:
    explicit FoldersViewModel(const ViewContext& context, QObject* parent = nullptr);

    FolderTreeModel* tree() { return &tree_; }

    // Makes the folder of the row the active one; also when it is already.
    void activate(const QModelIndex& index);
    // Only stored root folders have the remove menu.
    bool canRemove(const QModelIndex& index) const;
    void remove(const QModelIndex& index);
    // A folder chosen in the add dialog.
    void addChosenFolder(const QUrl& url);
    // Whether a URL dragged onto the panel may become a root folder.
    static bool canAcceptDrop(const QUrl& url);
    void addDroppedFolder(const QUrl& url);
    // The tree was folded by the user.
    void didFoldAll();

Q_SIGNALS:
    // The state brought another list of root folders, and the tree was rebuilt.
    void rootFoldersReloaded();

private:
    void handleDataState(const DataState& state);

    ViewContext context_;
    FolderTreeModel tree_;
    FoldersDataRef foldersData_;
    DisposeBag disposeBag_;
};
