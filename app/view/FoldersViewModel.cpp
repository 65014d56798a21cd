/*
 * Turns the state's root folders into a tree and sends the user's folder actions back as intents.
 * Data comes in through the subscription made in the constructor: handleFolders() fills tree_ and
 * then emits rootFoldersReloaded(). The action methods look folders up in tree_ but never change
 * it, so an added or removed root folder shows only when the state brings a new list.
 */
#include "view/FoldersViewModel.h"

#include "base/Console.h"
#include "view/ViewContext.h"

#include <utility>

FoldersViewModel::FoldersViewModel(StateReader<FoldersDataRef> folders, FolderListingService listing,
    VisibleFolderCheck isVisibleFolder, std::function<void(const UserAction&)> perform,
    std::function<void(const QString& eventName)> reportUsage, QObject* parent)
    : QObject(parent)
    , folders_(std::move(folders))
    , isVisibleFolder_(std::move(isVisibleFolder))
    , perform_(std::move(perform))
    , reportUsage_(std::move(reportUsage))
    , tree_(std::move(listing))
{
    // Comes last, when all the members that handleFolders() uses are built.
    disposeBag_.insert(folders_.subscribe([this](const FoldersDataRef& folders) { handleFolders(folders); }));
}

FoldersViewModel* FoldersViewModel::make(const ViewContext& context, QObject* parent)
{
    return new FoldersViewModel(context.data.select([](const DataState& state) { return state.folders(); }),
        context.services.folders, context.services.isVisibleFolder, context.perform, context.reportUsage, parent);
}

void FoldersViewModel::handleFolders(const FoldersDataRef& folders)
{
    // The data already held, brought again, must not rebuild the tree.
    if (folders == foldersData_) {
        return;
    }
    foldersData_ = folders;
    tree_.setRootFolders(foldersData_->items());
    Q_EMIT rootFoldersReloaded();
}

void FoldersViewModel::activate(const QModelIndex& index)
{
    // An index without a folder sends nothing.
    if (FolderItemRef folder = tree_.folderAt(index)) {
        perform_(UserActions::Folder { FolderUserActions::Activate { std::move(folder) } });
    }
}

bool FoldersViewModel::canRemove(const QModelIndex& index) const
{
    return index.isValid() && index.data(FolderTreeModel::StoredRootRole).toBool();
}

void FoldersViewModel::remove(const QModelIndex& index)
{
    if (!canRemove(index)) {
        return;
    }
    perform_(UserActions::Folder { FolderUserActions::DeleteRoot { tree_.folderAt(index) } });
}

void FoldersViewModel::addChosenFolder(const QUrl& url)
{
    // Stops an empty or malformed URL before it becomes an intent; unlike a drop, a chosen folder
    // is not put to isVisibleFolder_.
    if (!url.isValid() || url.isEmpty()) {
        return;
    }
    printLine(QStringLiteral("received choise of ") + url.toString());
    perform_(UserActions::Folder { FolderUserActions::AppendRoot { url } });
    reportUsage_(QStringLiteral("SideBar-FolderAddedByClick"));
}

bool FoldersViewModel::canAcceptDrop(const QUrl& url) const
{
    return isVisibleFolder_(url);
}

// Checks the URL itself, so callers need not ask canAcceptDrop() first. No usage event is reported
// for a drop.
void FoldersViewModel::addDroppedFolder(const QUrl& url)
{
    if (canAcceptDrop(url)) {
        perform_(UserActions::Folder { FolderUserActions::AppendRoot { url } });
    }
}

void FoldersViewModel::didFoldAll()
{
    reportUsage_(QStringLiteral("SideBar-FoldClick"));
}
