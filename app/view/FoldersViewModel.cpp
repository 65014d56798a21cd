#include "view/FoldersViewModel.h"

#include "AppLogic/Services/FolderFiles.h"
#include "base/Console.h"

FoldersViewModel::FoldersViewModel(const ViewContext& context, QObject* parent)
    : QObject(parent)
    , context_(context)
    , tree_(context.services.folders)
{
    disposeBag_.insert(context_.data.subscribe([this](const DataState& state) { handleDataState(state); }));
}

void FoldersViewModel::handleDataState(const DataState& state)
{
    if (state.folders() == foldersData_) {
        return;
    }
    foldersData_ = state.folders();
    tree_.setRootFolders(foldersData_->items());
    Q_EMIT rootFoldersReloaded();
}

void FoldersViewModel::activate(const QModelIndex& index)
{
    if (FolderItemRef folder = tree_.folderAt(index)) {
        context_.perform(UserActions::Folder { FolderUserActions::Activate { std::move(folder) } });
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
    context_.perform(UserActions::Folder { FolderUserActions::DeleteRoot { tree_.folderAt(index) } });
}

void FoldersViewModel::addChosenFolder(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty()) {
        return;
    }
    printLine(QStringLiteral("received choise of ") + url.toString());
    context_.perform(UserActions::Folder { FolderUserActions::AppendRoot { url } });
    context_.reportUsage(QStringLiteral("SideBar-FolderAddedByClick"));
}

bool FoldersViewModel::canAcceptDrop(const QUrl& url)
{
    return FolderFiles::isVisibleFolder(url);
}

void FoldersViewModel::addDroppedFolder(const QUrl& url)
{
    if (canAcceptDrop(url)) {
        context_.perform(UserActions::Folder { FolderUserActions::AppendRoot { url } });
    }
}

void FoldersViewModel::didFoldAll()
{
    context_.reportUsage(QStringLiteral("SideBar-FoldClick"));
}
