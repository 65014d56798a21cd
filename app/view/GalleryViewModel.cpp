#include "view/GalleryViewModel.h"

#include "config/Settings.h"
#include "view/NextTurn.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// The memory the cached thumbnails of the gallery's items may take together: at scale 1 some 800
// thumbnails, at scale 2 some 200, a few screens of the grid either way. Thumbnails dropped beyond
// it come back from the shared thumbnail cache when their cells are shown again.
constexpr qsizetype thumbnailMemoryBudget = qsizetype(128) * 1024 * 1024;

}

QString gallerySelectionTitle(int count)
{
    QString format = QCoreApplication::translate("GalleryPanel", "%d images selected");
    return format.replace(QStringLiteral("%d"), QString::number(count));
}

GalleryViewModel::GalleryViewModel(const ViewContext& context, QObject* parent)
    : QObject(parent)
    , context_(context)
    , grid_(context.services.fileStamp)
{
    GalleryItem::setThumbnailMemoryLimit(thumbnailMemoryBudget);
    disposeBag_.insert(context_.data.subscribe([this](const DataState& state) { handleDataState(state); }));
    disposeBag_.insert(
        context_.interface.subscribe([this](const InterfaceState& state) { handleInterfaceState(state); }));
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
    static const GalleryItemSet none;
    return activeData_ ? activeData_->galleryItems() : none;
}

void GalleryViewModel::handleDataState(const DataState& state)
{
    const GalleryItemList& displayed = state.displayedGalleryItems();
    const bool sameItems = displayed.size() == items_.size()
        && std::equal(displayed.begin(), displayed.end(), items_.begin(),
            [](const GalleryItemRef& left, const GalleryItemRef& right) { return *left == *right; });
    if (!sameItems) {
        items_ = displayed;
        onNextTurn(this, [this] {
            grid_.setItems(items_);
            Q_EMIT itemsReloaded();
        });
    }

    if (state.active() != activeData_) {
        const bool sameSelection = activeData_ && activeData_->galleryItems() == state.active()->galleryItems();
        activeData_ = state.active();
        if (!sameSelection) {
            onNextTurn(this, [this] { Q_EMIT selectionChanged(); });
        }
    }

    previewItemsBlock_ = state.previewGalleryItemsBlock();

    if (state.globalImages()->taggedHidden() != taggedHidden_) {
        taggedHidden_ = state.globalImages()->taggedHidden();
        Q_EMIT taggedHiddenChanged(taggedHidden_);
    }

    const QString title = gallerySelectionTitle(int(state.active()->galleryItems().size()));
    if (title != title_) {
        title_ = title;
        Q_EMIT titleChanged(title_);
    }
}

void GalleryViewModel::handleInterfaceState(const InterfaceState& state)
{
    if (state.gallery == interface_) {
        return;
    }
    interface_ = state.gallery;
    gridItemSize_ = interface_->gridItemSize();
    Q_EMIT gridItemSizeChanged(gridItemSize_);
}

void GalleryViewModel::select(const GalleryItemSet& items)
{
    GalleryItemPayloadSet payload;
    for (const GalleryItemRef& item : items) {
        payload.elements.push_back(item);
    }
    context_.perform(UserActions::Gallery { GallerUserActions::Activate { std::move(payload) } });
}

void GalleryViewModel::deselect(const GalleryItemSet& items)
{
    GalleryItemPayloadSet payload;
    for (const GalleryItemRef& item : items) {
        payload.elements.push_back(item);
    }
    context_.perform(UserActions::Gallery { GallerUserActions::Deactivate { std::move(payload) } });
}

void GalleryViewModel::changeGridSize(int value)
{
    context_.perform(UserActions::Gallery { GallerUserActions::DidChangeGridSlider { value } });
    context_.reportUsage(QStringLiteral("Gallery_GridSliderChanged"));
}

void GalleryViewModel::toggleHideTagged()
{
    context_.perform(UserActions::Gallery { GallerUserActions::DidClickHideTaggedButton {} });
    context_.reportUsage(QStringLiteral("Gallery_HideTagged"));
}

void GalleryViewModel::openItem(const GalleryItemRef& item)
{
    if (item) {
        context_.perform(UserActions::Gallery { GallerUserActions::OpenItemInDefaultApp { item } });
    }
}

void GalleryViewModel::showItemInFileManager(const GalleryItemRef& item)
{
    if (item) {
        context_.perform(UserActions::Gallery { GallerUserActions::ShowItemInFinder { item } });
    }
}

void GalleryViewModel::openPreview()
{
    context_.perform(UserActions::Gallery { GallerUserActions::OpenPreview {} });
}

GalleryItemList GalleryViewModel::previewItems() const
{
    return previewItemsBlock_ ? previewItemsBlock_() : GalleryItemList {};
}

void GalleryViewModel::closePreview()
{
    context_.perform(UserActions::Preview { PreviewUserActions::Close {} });
}

void GalleryViewModel::previewEnded(const GalleryItemRef& lastViewed)
{
    if (!lastViewed) {
        return;
    }
    onNextTurn(this, [this, lastViewed] {
        context_.perform(UserActions::Preview { PreviewUserActions::LastViewed { lastViewed } });
    });
}
