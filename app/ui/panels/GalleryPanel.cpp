/*
 * Keeps the image grid, the size slider and the hide-tagged toggle in step with the gallery
 * view-model in both directions. The user's selection leaves through userSelectionChanged(), and
 * showSelection() writes the view-model's selection back with signals blocked, so that it does not
 * echo. Slider values wait in pendingGridSize_ while a single-shot timer limits how often they are
 * sent, and applyGridItemSize() brings the resulting size back to the widgets. The preview window
 * is made on demand by a provider that outer code calls, with previewOwner naming the panel that
 * registered last.
 */
#include "ui/panels/GalleryPanel.h"

#include "ui/PreviewWindow.h"
#include "ui/widgets/FocusFrame.h"
#include "ui/widgets/GalleryCell.h"
#include "view/GalleryViewModel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The panel whose preview window the logic's preview panel shows.
GalleryPanel* previewOwner = nullptr;

}

GalleryPanel::GalleryPanel(GalleryViewModel* viewModel, QWidget* parent)
    : QWidget(parent)
    , viewModel_(viewModel)
    , descriptionTitle_(new QLabel(this))
    , hideTaggedButton_(new QToolButton(this))
    , sizeSlider_(new QSlider(Qt::Horizontal, this))
    , grid_(new QListView(this))
    , cell_(new GalleryCell(this))
    , gridSizeTimer_(new QTimer(this))
{
    setObjectName(QStringLiteral("gallery"));
    setAccessibleName(tr("Gallery"));

    descriptionTitle_->setObjectName(QStringLiteral("descriptionTitle"));
    descriptionTitle_->setText(viewModel_->title());
    // In the narrowest sidebar the title wraps rather than slide under the toggle.
    descriptionTitle_->setWordWrap(true);

    hideTaggedButton_->setObjectName(QStringLiteral("hideTaggedButton"));
    hideTaggedButton_->setText(tr("Hide Tagged"));
    hideTaggedButton_->setToolTip(tr("Hide the images that are tagged already"));
    hideTaggedButton_->setCheckable(true);
    hideTaggedButton_->setChecked(viewModel_->taggedHidden());
    // The button follows the state: a click only sends the intent.
    connect(hideTaggedButton_, &QToolButton::clicked, this, [this] {
        // A checkable button has already flipped itself when the click arrives. This puts it back
        // to the view-model's value, and taggedHiddenChanged moves it once the state really
        // changes.
        hideTaggedButton_->setChecked(viewModel_->taggedHidden());
        viewModel_->toggleHideTagged();
    });

    sizeSlider_->setObjectName(QStringLiteral("sizeSlider"));
    sizeSlider_->setAccessibleName(tr("Thumbnail size"));
    // Setting the range can move the value, from 0 up to the minimum for instance. The slider is
    // connected only further down, so that this is not sent as a size the user chose.
    sizeSlider_->setRange(GalleryViewModel::minimumGridItemSize(), GalleryViewModel::maximumGridItemSize());
    sizeSlider_->setPageStep(10);
    sizeSlider_->setMinimumWidth(100);
    sizeSlider_->setMaximumWidth(160);
    gridSizeTimer_->setSingleShot(true);
    gridSizeTimer_->setInterval(gridSizeInterval);
    connect(gridSizeTimer_, &QTimer::timeout, this, [this] {
        // The timer restarts only after it had something to send. An interval without a new value
        // lets it stop, and the next step of the drag then goes out at once.
        if (pendingGridSize_) {
            sendPendingGridSize();
            gridSizeTimer_->start();
        }
    });
    connect(sizeSlider_, &QSlider::valueChanged, this, &GalleryPanel::gridSliderChanged);
    connect(sizeSlider_, &QSlider::sliderReleased, this, [this] {
        // The last value goes out on release without waiting for the interval; if it was sent
        // already, nothing is pending and nothing happens.
        gridSizeTimer_->stop();
        sendPendingGridSize();
    });

    grid_->setObjectName(QStringLiteral("imagesCollection"));
    grid_->setAccessibleName(tr("Images"));
    grid_->setViewMode(QListView::IconMode);
    grid_->setMovement(QListView::Static);
    grid_->setResizeMode(QListView::Adjust);
    grid_->setUniformItemSizes(true);
    // The cells are laid out 500 at a time, with control going back to the event loop in between,
    // so a large folder does not freeze the window.
    grid_->setLayoutMode(QListView::Batched);
    grid_->setBatchSize(500);
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->setSelectionRectVisible(true);
    grid_->setWrapping(true);
    grid_->setSpacing(0);
    grid_->setItemDelegate(cell_);
    // The model is set before selectionModel() is connected, because setting it replaces the
    // selection model.
    grid_->setModel(viewModel_->grid());
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Both filters are needed: keys and focus changes reach the list view, mouse presses and
    // painting its viewport.
    grid_->installEventFilter(this);
    grid_->viewport()->installEventFilter(this);
    connect(grid_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &GalleryPanel::userSelectionChanged);
    connect(grid_, &QListView::customContextMenuRequested, this, [this](const QPoint& position) {
        if (QMenu* menu = makeItemMenu(position)) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(grid_->viewport()->mapToGlobal(position));
        }
    });

    // Two rows, so that the title, the toggle and the slider keep their room in a narrow sidebar.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 4, 8, 0);
    bar->addWidget(descriptionTitle_, 1);
    bar->addWidget(hideTaggedButton_);
    auto* sizeBar = new QHBoxLayout;
    sizeBar->setContentsMargins(8, 2, 8, 4);
    sizeBar->addStretch(1);
    sizeBar->addWidget(sizeSlider_, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addLayout(sizeBar);
    layout->addWidget(grid_, 1);

    connect(viewModel_, &GalleryViewModel::itemsReloaded, this, &GalleryPanel::showSelection);
    connect(viewModel_, &GalleryViewModel::selectionChanged, this, &GalleryPanel::showSelection);
    connect(viewModel_, &GalleryViewModel::titleChanged, descriptionTitle_, &QLabel::setText);
    connect(viewModel_, &GalleryViewModel::taggedHiddenChanged, hideTaggedButton_, &QToolButton::setChecked);
    connect(viewModel_, &GalleryViewModel::gridItemSizeChanged, this, &GalleryPanel::applyGridItemSize);
    // The signal reports later changes only, so the starting size is applied by hand.
    applyGridItemSize(viewModel_->gridItemSize());

    installPreviewProvider();
}

GalleryPanel::~GalleryPanel()
{
    // A panel made later may have registered its own provider by now; that one must stay.
    if (previewOwner == this) {
        previewOwner = nullptr;
        PreviewPanel::setProvider({});
    }
}

PreviewWindow* GalleryPanel::previewWindow() const
{
    return previewWindow_;
}

void GalleryPanel::installPreviewProvider()
{
    previewOwner = this;
    // The provider is held outside the panel and may be called after the panel is gone. The
    // guarded pointer is null by then, and no window is made.
    const QPointer<GalleryPanel> panel(this);
    PreviewPanel::setProvider([panel]() -> std::unique_ptr<PreviewPanel> {
        if (!panel) {
            return nullptr;
        }
        // The window's callback takes the view-model rather than the panel, so the view-model has
        // to live as long as the window can ask for items.
        GalleryViewModel* viewModel = panel->viewModel_;
        auto* window = new PreviewWindow([viewModel] { return viewModel->previewItems(); });
        connect(window, &PreviewWindow::closeRequested, viewModel, &GalleryViewModel::closePreview);
        connect(window, &PreviewWindow::lastViewed, viewModel, &GalleryViewModel::previewEnded);
        panel->previewWindow_ = window;
        return std::make_unique<PreviewWindow::Panel>(window);
    });
}

void GalleryPanel::applyGridItemSize(int size)
{
    if (size <= 0) {
        return;
    }
    // While the user holds the handle it is left alone: a size coming back late would pull it away
    // from the pointer.
    if (!sizeSlider_->isSliderDown()) {
        // Without the blocker, setValue() would come back through gridSliderChanged() and be sent
        // as a new size.
        const QSignalBlocker blocker(sizeSlider_);
        sizeSlider_->setValue(size);
    }
    cell_->setCellSize(size);
    grid_->setGridSize(QSize(size, size));
    grid_->setIconSize(QSize(size, size));
    // Done last, when the cell, grid and icon sizes agree.
    grid_->doItemsLayout();
}

// With the handle up, the value goes out at once. During a drag, an idle timer means send now and
// start the interval; a running one means the value just replaces the pending one. Values at 0, 20
// and 40 ms: the first is sent at 0, the third at 50, the second never.
void GalleryPanel::gridSliderChanged(int value)
{
    pendingGridSize_ = value;
    if (!sizeSlider_->isSliderDown()) {
        gridSizeTimer_->stop();
        sendPendingGridSize();
    } else if (!gridSizeTimer_->isActive()) {
        sendPendingGridSize();
        gridSizeTimer_->start();
    }
}

void GalleryPanel::sendPendingGridSize()
{
    if (!pendingGridSize_) {
        return;
    }
    const int size = *pendingGridSize_;
    // Emptied before the call, so that nothing the call sets off can send the same size twice.
    pendingGridSize_.reset();
    viewModel_->changeGridSize(size);
}

// Rebuilds the grid's selection from the view-model's. An item is looked up by its object first,
// then by equality, where the first equal row wins; an item with no row in the grid is left out.
void GalleryPanel::showSelection()
{
    GalleryItemModel* model = viewModel_->grid();
    QItemSelection selection;
    for (const GalleryItemRef& item : viewModel_->selection()) {
        const QModelIndex index = model->indexOf(item.get());
        if (index.isValid()) {
            selection.select(index, index);
        } else {
            // The state's items are equal to the grid's but may be other objects.
            for (int row = 0; row < model->rowCount(); ++row) {
                if (*model->items()[size_t(row)] == *item) {
                    selection.select(model->index(row), model->index(row));
                    break;
                }
            }
        }
    }
    QItemSelectionModel* selectionModel = grid_->selectionModel();
    {
        // Blocking keeps userSelectionChanged() from sending this selection back as the user's.
        // The view does not hear of the change either, hence the explicit repaint below.
        const QSignalBlocker blocker(selectionModel);
        selectionModel->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    grid_->viewport()->update();
}

void GalleryPanel::userSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    GalleryItemModel* model = viewModel_->grid();
    const auto itemsOf = [model](const QItemSelection& selection) {
        GalleryItemSet items;
        for (const QModelIndex& index : selection.indexes()) {
            if (GalleryItemRef item = model->itemAt(index)) {
                items.insert(std::move(item));
            }
        }
        return items;
    };
    // Both sets are collected before the first call, because the view-model's answer may rewrite
    // the grid's selection through showSelection(). Clicking B while A is selected gives added {B}
    // and removed {A}: A is deselected, then B selected.
    const GalleryItemSet added = itemsOf(selected);
    const GalleryItemSet removed = itemsOf(deselected);
    if (!removed.empty()) {
        viewModel_->deselect(removed);
    }
    if (!added.empty()) {
        viewModel_->select(added);
    }
}

QMenu* GalleryPanel::makeItemMenu(const QPoint& position)
{
    if (grid_->selectionModel()->selectedIndexes().size() > 1) {
        return nullptr;
    }
    // The item comes from the cell under the point, not from the selection. The actions hold the
    // item rather than its row, so a reload while the menu is open cannot turn them to another
    // image.
    const GalleryItemRef item = viewModel_->grid()->itemAt(grid_->indexAt(position));
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("galleryItemMenu"));
    QAction* open = menu->addAction(tr("Open"));
    open->setObjectName(QStringLiteral("openItemAction"));
    QAction* reveal = menu->addAction(tr("Show in File Manager"));
    reveal->setObjectName(QStringLiteral("showInFileManagerAction"));
    connect(open, &QAction::triggered, viewModel_, [this, item] { viewModel_->openItem(item); });
    connect(reveal, &QAction::triggered, viewModel_, [this, item] { viewModel_->showItemInFileManager(item); });
    return menu;
}

bool GalleryPanel::eventFilter(QObject* watched, QEvent* event)
{
    // An empty grid has no cell to show its focus: its edge does, in the highlight colour.
    if (watched == grid_->viewport() && event->type() == QEvent::Paint && grid_->hasFocus()
        && grid_->model()->rowCount() == 0) {
        // This runs before the list's own painting, which still follows because the filter returns
        // false; an empty list has no cells to cover the frame.
        QPainter painter(grid_->viewport());
        drawFocusFrame(painter, grid_->viewport()->rect(), grid_->palette().color(QPalette::Highlight));
        return false;
    }
    if (watched == grid_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // The frame of an empty grid depends on the focus, so a change of focus repaints it.
        grid_->viewport()->update();
    }
    if (watched == grid_->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QItemSelectionModel* selection = grid_->selectionModel();
        const QModelIndex index = grid_->indexAt(mouse->pos());
        // A right-click selects the cell under it only when nothing is selected yet; otherwise the
        // selection stays as it is for the menu.
        if (mouse->button() == Qt::RightButton && selection->hasSelection()
            && !(index.isValid() && selection->isSelected(index))) {
            // Swallowing the press keeps the selection, while the context menu request arrives as
            // an event of its own. With cell 1 selected, a right-click on cell 5 leaves 1 selected
            // and opens the menu for 5; with cells 1 and 2 selected, makeItemMenu() gives none.
            return true;
        }
    }
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift is not in the list, so Shift+Space opens the preview too.
        const bool commandHeld = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (key->key() == Qt::Key_Space && !commandHeld && grid_->hasFocus()) {
            viewModel_->openPreview();
            // Handled here, or the list view would also take Space as its own key for selecting
            // the current cell.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
