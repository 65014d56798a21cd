/*
 * Keeps the gallery panel in step with the state and turns its user actions into intents.
 * handleSlice() and handleInterface() compare each new state with the members kept from the last
 * one and emit signals only for what differs. Changes to the grid's items and the selection signal
 * are put off to the next main-loop turn, while the title, the hide-tagged flag and the item size
 * are signalled at once. The action methods change none of these members; their effect comes back
 * through the two handlers.
 */
#include "view/GalleryViewModel.h"

#include "config/Settings.h"
#include "view/NextTurn.h"
#include "view/ViewContext.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace {

// The memory the cached thumbnails of the gallery's items may take together: at scale 1 some 800
// thumbnails, at scale 2 some 200, a few screens of the grid either way. Thumbnails dropped beyond
// it come back from the shared thumbnail cache when their cells are shown again.
constexpr qsizetype thumbnailMemoryBudget = qsizetype(128) * 1024 * 1024;

}

QString gallerySelectionTitle(int count)
{
    // The number goes in after translation, so a translation may put %d wherever it needs it. A
    // count of 3 gives "3 images selected" in the untranslated text.
    QString format = QCoreApplication::translate("GalleryPanel", "%d images selected");
    return format.replace(QStringLiteral("%d"), QString::number(count));
}

GalleryViewModel::GalleryViewModel(StateReader<Slice> slice,
    StateReader<std::shared_ptr<const GalleryInterface>> interface, FileStampRead fileStamp,
    std::function<void(const UserAction&)> perform, std::function<void(const QString& eventName)> reportUsage,
    QObject* parent)
    : QObject(parent)
    , slice_(std::move(slice))
    , interfaceReader_(std::move(interface))
    , perform_(std::move(perform))
    , reportUsage_(std::move(reportUsage))
    , grid_(std::move(fileStamp))
{
    // The limit is set on the GalleryItem class, not on this view-model's grid, so it holds for
    // the items together.
    GalleryItem::setThumbnailMemoryLimit(thumbnailMemoryBudget);
    disposeBag_.insert(slice_.subscribe([this](const Slice& slice) { handleSlice(slice); }));
    disposeBag_.insert(interfaceReader_.subscribe(
        [this](const std::shared_ptr<const GalleryInterface>& interface) { handleInterface(interface); }));
}

GalleryViewModel* GalleryViewModel::make(const ViewContext& context, QObject* parent)
{
    // Picks out just what handleSlice() compares, in the order of Slice's fields.
    const auto slice = [](const DataState& state) {
        return Slice { state.sharedDisplayedGalleryItems(), state.active(), state.previewGalleryItemsBlock(),
            state.globalImages()->taggedHidden() };
    };
    return new GalleryViewModel(context.data.select(slice),
        context.interface.select([](const InterfaceState& state) { return state.gallery; }), context.services.fileStamp,
        context.perform, context.reportUsage, parent);
}

int GalleryViewModel::minimumGridItemSize()
{
    return Settings::gallery().minGridItemSize;
}

int GalleryViewModel::maximumGridItemSize()
{
    return Settings::gallery().maxGridItemSize;
}

const GalleryItemSet& GalleryViewModel::selection() const
{
    // Gives the returned reference something lasting to point to before the first state has
    // arrived.
    static const GalleryItemSet none;
    return activeData_ ? activeData_->galleryItems() : none;
}

void GalleryViewModel::handleSlice(const Slice& slice)
{
    // The same list object is the same items; another one is compared item by item.
    const GalleryItemListRef& displayed = slice.displayed;
    if (displayed != items_) {
        const bool sameItems = displayed->size() == items_->size()
            && std::equal(displayed->begin(), displayed->end(), items_->begin(),
                [](const GalleryItemRef& left, const GalleryItemRef& right) {
                    return left == right || *left == *right;
                });
        // Taken over even when the items are equal, so the next slice with this list passes on the
        // pointer check alone. The grid then keeps its older, equal objects and is not reset,
        // which would cost it its place and its thumbnails' bookkeeping.
        items_ = displayed;
        if (!sameItems) {
            onNextTurn(this, [this] {
                // Reads items_ when it runs, not when it was scheduled: if two lists arrive within
                // one turn, the grid gets the later one. The signal follows the rows, so listeners
                // find the new items in the grid.
                grid_.setItems(items_);
                Q_EMIT itemsReloaded();
            });
        }
    }

    if (slice.active != activeData_) {
        // The active data can be replaced for other reasons than the selection; only a different
        // set of items is signalled. Before the first slice activeData_ is null, so the first
        // selection is signalled even when it is empty.
        const bool sameSelection = activeData_ && activeData_->galleryItems() == slice.active->galleryItems();
        activeData_ = slice.active;
        if (!sameSelection) {
            onNextTurn(this, [this] { Q_EMIT selectionChanged(); });
        }
    }

    // Kept without a signal, as previewItems() calls it only when asked.
    previewItemsBlock_ = slice.previewItems;

    if (slice.taggedHidden != taggedHidden_) {
        taggedHidden_ = slice.taggedHidden;
        Q_EMIT taggedHiddenChanged(taggedHidden_);
    }

    // title_ starts out empty, so the first slice signals a title even with nothing selected: "0
    // images selected".
    const QString title = gallerySelectionTitle(int(slice.active->galleryItems().size()));
    if (title != title_) {
        title_ = title;
        Q_EMIT titleChanged(title_);
    }
}

void GalleryViewModel::handleInterface(const std::shared_ptr<const GalleryInterface>& interface)
{
    // Compared by object: a new interface object signals the size even if the number is unchanged.
    if (interface == interface_) {
        return;
    }
    interface_ = interface;
    gridItemSize_ = interface_->gridItemSize();
    Q_EMIT gridItemSizeChanged(gridItemSize_);
}

// Sends the items as an intent and leaves selection() as it is until the state answers with new
// active data.
void GalleryViewModel::select(const GalleryItemSet& items)
{
    GalleryItemPayloadSet payload;
    for (const GalleryItemRef& item : items) {
        payload.elements.push_back(item);
    }
    perform_(UserActions::Gallery { GallerUserActions::Activate { std::move(payload) } });
}

void GalleryViewModel::deselect(const GalleryItemSet& items)
{
    GalleryItemPayloadSet payload;
    for (const GalleryItemRef& item : items) {
        payload.elements.push_back(item);
    }
    perform_(UserActions::Gallery { GallerUserActions::Deactivate { std::move(payload) } });
}

// gridItemSize_ is not set here; it follows when handleInterface() sees the new interface state.
void GalleryViewModel::changeGridSize(int value)
{
    perform_(UserActions::Gallery { GallerUserActions::DidChangeGridSlider { value } });
    reportUsage_(QStringLiteral("Gallery_GridSliderChanged"));
}

// Carries no wanted value: the new flag is read from the next slice.
void GalleryViewModel::toggleHideTagged()
{
    perform_(UserActions::Gallery { GallerUserActions::DidClickHideTaggedButton {} });
    reportUsage_(QStringLiteral("Gallery_HideTagged"));
}

void GalleryViewModel::openItem(const GalleryItemRef& item)
{
    if (item) {
        perform_(UserActions::Gallery { GallerUserActions::OpenItemInDefaultApp { item } });
    }
}

void GalleryViewModel::showItemInFileManager(const GalleryItemRef& item)
{
    if (item) {
        perform_(UserActions::Gallery { GallerUserActions::ShowItemInFinder { item } });
    }
}

void GalleryViewModel::openPreview()
{
    perform_(UserActions::Gallery { GallerUserActions::OpenPreview {} });
}

GalleryItemList GalleryViewModel::previewItems() const
{
    // The block runs on every call, so the list is made at the time of asking; before the first
    // slice there is none and the list is empty.
    return previewItemsBlock_ ? previewItemsBlock_() : GalleryItemList {};
}

void GalleryViewModel::closePreview()
{
    perform_(UserActions::Preview { PreviewUserActions::Close {} });
}

void GalleryViewModel::previewEnded(const GalleryItemRef& lastViewed)
{
    if (!lastViewed) {
        return;
    }
    // The lambda holds its own reference to the item, which keeps it alive until the intent is
    // sent.
    onNextTurn(
        this, [this, lastViewed] { perform_(UserActions::Preview { PreviewUserActions::LastViewed { lastViewed } }); });
}
