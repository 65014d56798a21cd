/*
 * Turns clicks, drops, menu choices and the add dialog into calls on the view-model, whose tree
 * model the view shows directly. A folder is activated by two routes: a changed selection, or the
 * viewport's event filter when the pressed row is selected already. The fold button's visibility
 * is kept by hand: expanding a folder with children or inserting rows below an expanded one shows
 * it, while folding all, or a reload that leaves no expanded root with children, hides it.
 */
#include "ui/panels/FoldersPanel.h"

#include "ui/widgets/FocusFrame.h"

#include "view/FoldersViewModel.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <utility>

namespace {

// The folder tree, its edge framed in the highlight colour while it has the keyboard focus: the
// style marks only the current row, and that faintly or not at all.
class FolderTreeView : public QTreeView {
public:
    using QTreeView::QTreeView;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The rows are painted first, so that the frame lies on top of them.
        QTreeView::paintEvent(event);
        if (!hasFocus()) {
            return;
        }
        QPainter painter(viewport());
        drawFocusFrame(painter, viewport()->rect(), palette().color(QPalette::Highlight));
    }
    void focusInEvent(QFocusEvent* event) override
    {
        QTreeView::focusInEvent(event);
        // The frame runs along the whole edge, so the whole viewport is repainted when the focus
        // comes or goes.
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QTreeView::focusOutEvent(event);
        viewport()->update();
    }
};

// The one filter behind drag enter, drag move and drop, so that the three agree. It keeps the
// order of the URLs and gives an empty list for null data or data without URLs.
QList<QUrl> acceptableFolders(const FoldersViewModel& viewModel, const QMimeData* mime)
{
    QList<QUrl> folders;
    if (mime == nullptr || !mime->hasUrls()) {
        return folders;
    }
    for (const QUrl& url : mime->urls()) {
        if (viewModel.canAcceptDrop(url)) {
            folders << url;
        }
    }
    return folders;
}

}

FoldersPanel::FoldersPanel(FoldersViewModel* viewModel, QWidget* parent)
    : QWidget(parent)
    , viewModel_(viewModel)
    , tree_(new FolderTreeView(this))
    , addButton_(new QToolButton(this))
    , foldButton_(new QToolButton(this))
    , folderDialogMaker_(&FoldersPanel::makeFolderDialog)
{
    setObjectName(QStringLiteral("folders"));
    setAccessibleName(tr("Folders"));
    setAcceptDrops(true);

    tree_->setObjectName(QStringLiteral("foldersList"));
    tree_->setAccessibleName(tr("Folders"));
    tree_->setHeaderHidden(true);
    tree_->setUniformRowHeights(true);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Must come before selectionModel() is connected below: setting a model gives the view a new
    // selection model, and a connection to the old one would hear nothing.
    tree_->setModel(viewModel_->tree());
    // Mouse presses are delivered to the viewport, not to the tree itself, so the filter goes
    // there.
    tree_->viewport()->installEventFilter(this);

    addButton_->setObjectName(QStringLiteral("addFolderButton"));
    addButton_->setText(tr("Add Folder…"));
    addButton_->setToolTip(tr("Add a folder of pictures"));
    foldButton_->setObjectName(QStringLiteral("foldButton"));
    foldButton_->setText(tr("Fold All"));
    foldButton_->setToolTip(tr("Fold every folder"));
    foldButton_->hide();

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->addWidget(addButton_);
    buttons->addStretch(1);
    buttons->addWidget(foldButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tree_, 1);
    layout->addLayout(buttons);

    connect(addButton_, &QToolButton::clicked, this, &FoldersPanel::chooseRootFolder);
    connect(foldButton_, &QToolButton::clicked, this, &FoldersPanel::foldAll);
    // Roots that stay keep what is expanded below them: the button goes with the last expanded root.
    connect(viewModel_, &FoldersViewModel::rootFoldersReloaded, this, [this] {
        const QAbstractItemModel* model = tree_->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex root = model->index(row, 0);
            if (tree_->isExpanded(root) && model->rowCount(root) > 0) {
                return;
            }
        }
        foldButton_->hide();
    });
    connect(
        tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this](const QItemSelection& selected) {
            // An emptied selection, as when the selected row goes away, activates nothing: the
            // active folder stays.
            if (!selected.isEmpty()) {
                viewModel_->activate(selected.indexes().first());
            }
        });
    connect(tree_, &QTreeView::expanded, this, &FoldersPanel::folderExpanded);
    // A folder expanded before its children were there left the button hidden in folderExpanded();
    // their arrival shows it. New roots have an invalid parent and do not count.
    connect(viewModel_->tree(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent) {
        if (parent.isValid() && tree_->isExpanded(parent)) {
            foldButton_->show();
        }
    });
    connect(tree_, &QTreeView::customContextMenuRequested, this, [this](const QPoint& position) {
        if (QMenu* menu = makeFolderMenu(position)) {
            // popup() returns at once, so the menu has to delete itself when it closes.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(tree_->viewport()->mapToGlobal(position));
        }
    });
}

// The maker must hold something callable, since chooseRootFolder() calls it untested and an empty
// std::function throws. It may return null, and then no dialog opens.
void FoldersPanel::setFolderDialogMaker(FolderDialogMaker maker)
{
    folderDialogMaker_ = std::move(maker);
}

QFileDialog* FoldersPanel::makeFolderDialog(QWidget* parent)
{
    auto* dialog = new QFileDialog(parent, tr("Add Folder"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    return dialog;
}

void FoldersPanel::chooseRootFolder()
{
    QFileDialog* dialog = folderDialogMaker_(this);
    if (dialog == nullptr) {
        return;
    }
    // Set here rather than in the maker, so that a dialog from a replaced maker gets the same
    // name, lifetime and mode.
    dialog->setObjectName(QStringLiteral("addFolderDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(false);
    dialog->setFileMode(QFileDialog::Directory);
    // The dialog does not block, so the choice arrives here later, or not at all when it is
    // cancelled. Only the first URL chosen is added.
    connect(dialog, &QFileDialog::accepted, this, [this, dialog] {
        const QList<QUrl> urls = dialog->selectedUrls();
        if (!urls.isEmpty()) {
            viewModel_->addChosenFolder(urls.first());
        }
    });
    dialog->show();
}

QMenu* FoldersPanel::makeFolderMenu(const QPoint& position)
{
    const QModelIndex index = tree_->indexAt(position);
    if (!viewModel_->canRemove(index)) {
        return nullptr;
    }
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("folderMenu"));
    QAction* remove = menu->addAction(tr("Remove from List"));
    remove->setObjectName(QStringLiteral("deleteFolderAction"));
    // Rows may come and go while the menu is open. A persistent index follows its folder, or turns
    // invalid with it, where a plain one could end up naming another row.
    const QPersistentModelIndex folder(index);
    connect(remove, &QAction::triggered, viewModel_, [this, folder] { viewModel_->remove(folder); });
    return menu;
}

void FoldersPanel::foldAll()
{
    tree_->collapseAll();
    foldButton_->hide();
    viewModel_->didFoldAll();
}

void FoldersPanel::folderExpanded(const QModelIndex& index)
{
    // A folder without children has nothing to fold; the rowsInserted handler covers children that
    // come later.
    if (viewModel_->tree()->rowCount(index) > 0) {
        foldButton_->show();
    }
}

// The filter runs before the tree handles the press, so isSelected() still tells the selection
// from before this click. visualRect() leaves out the indentation, so a press on the branch arrow
// folds or unfolds without activating.
bool FoldersPanel::eventFilter(QObject* watched, QEvent* event)
{
    // A click on the selected folder's row activates it again (other clicks change the selection).
    if (watched == tree_->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = tree_->indexAt(mouse->pos());
        if (mouse->button() == Qt::LeftButton && index.isValid() && tree_->selectionModel()->isSelected(index)
            && tree_->visualRect(index).contains(mouse->pos())) {
            viewModel_->activate(index);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FoldersPanel::dragEnterEvent(QDragEnterEvent* event)
{
    // One acceptable URL is enough: with three URLs of which two pass, the drag is accepted and
    // dropEvent() adds those two.
    if (!acceptableFolders(*viewModel_, event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void FoldersPanel::dragMoveEvent(QDragMoveEvent* event)
{
    if (!acceptableFolders(*viewModel_, event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void FoldersPanel::dropEvent(QDropEvent* event)
{
    // The data is filtered again, so URLs that the view-model refuses are left out of a mixed
    // drop.
    const QList<QUrl> folders = acceptableFolders(*viewModel_, event->mimeData());
    if (folders.isEmpty()) {
        event->ignore();
        return;
    }
    for (const QUrl& folder : folders) {
        viewModel_->addDroppedFolder(folder);
    }
    event->acceptProposedAction();
}
