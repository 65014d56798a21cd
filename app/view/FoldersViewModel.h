#pragma once

#include "AppLogic/Actions/UserAction.h"
#include "AppLogic/Data/DataState.h"
#include "AppLogic/Data/ObservableVariable.h"
#include "view/FolderTreeModel.h"
#include "view/StateReader.h"
#include "view/ViewServices.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

struct ViewContext;

// What the folders panel shows and sends: the folder tree of the state's root folders, and the
// folder intents with their usage events.
class FoldersViewModel : public QObject {
    Q_OBJECT
public:
    using VisibleFolderCheck = decltype(ViewServices::isVisibleFolder);

    // The root folders, the listing of their sub-folders, what the disk says of a folder dropped,
    // the intent sink and the usage events' sink.
    FoldersViewModel(StateReader<FoldersDataRef> folders, FolderListingService listing,
        VisibleFolderCheck isVisibleFolder, std::function<void(const UserAction&)> perform,
        std::function<void(const QString& eventName)> reportUsage, QObject* parent = nullptr);
    // The view-model over the context's data state, services, intent entry and usage events.
    static FoldersViewModel* make(const ViewContext& context, QObject* parent = nullptr);

    FolderTreeModel* tree() { return &tree_; }

    // Makes the folder of the row the active one; also when it is already.
    void activate(const QModelIndex& index);
    // Only stored root folders have the remove menu.
    bool canRemove(const QModelIndex& index) const;
    void remove(const QModelIndex& index);
    // A folder chosen in the add dialog.
    void addChosenFolder(const QUrl& url);
    // Whether a URL dragged onto the panel may become a root folder.
    bool canAcceptDrop(const QUrl& url) const;
    void addDroppedFolder(const QUrl& url);
    // The tree was folded by the user.
    void didFoldAll();

Q_SIGNALS:
    // The state brought another list of root folders, and the tree was rebuilt.
    void rootFoldersReloaded();

private:
    void handleFolders(const FoldersDataRef& folders);

    StateReader<FoldersDataRef> folders_;
    VisibleFolderCheck isVisibleFolder_;
    std::function<void(const UserAction&)> perform_;
    std::function<void(const QString& eventName)> reportUsage_;
    FolderTreeModel tree_;
    FoldersDataRef foldersData_;
    DisposeBag disposeBag_;
};
