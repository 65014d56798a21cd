#pragma once

#include <QWidget>

#include <functional>

class FoldersViewModel;
class QFileDialog;
class QMenu;
class QToolButton;
class QTreeView;

// The sidebar's folder tree. Selecting a folder (also the one selected already) makes it the
// active folder; the add button opens a directories-only dialog that does not block the window;
// folders dropped from a file manager become root folders; stored root folders have a menu to
// remove them; the fold button, shown once a folder was expanded, folds the whole tree.
class FoldersPanel : public QWidget {
    Q_OBJECT
public:
    // Makes the dialog for adding a root folder; the panel shows it and takes the folder chosen.
    using FolderDialogMaker = std::function<QFileDialog*(QWidget* parent)>;

    explicit FoldersPanel(FoldersViewModel* viewModel, QWidget* parent = nullptr);

    FoldersViewModel* viewModel() const { return viewModel_; }
    QTreeView* tree() const { return tree_; }
    void setFolderDialogMaker(FolderDialogMaker maker);
    // Opens the add dialog (the add button).
    void chooseRootFolder();
    // The remove menu for a point of the tree's viewport; none but on a stored root folder.
    // The caller owns it.
    QMenu* makeFolderMenu(const QPoint& position);
    // Folds every folder (the fold button).
    void foldAll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    static QFileDialog* makeFolderDialog(QWidget* parent);
    void folderExpanded(const QModelIndex& index);

    FoldersViewModel* viewModel_;
    QTreeView* tree_;
    QToolButton* addButton_;
    QToolButton* foldButton_;
    FolderDialogMaker folderDialogMaker_;
};
