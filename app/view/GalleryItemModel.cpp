/*
 * Serves the gallery items as list rows and fetches their thumbnails lazily. Painting a row calls
 * data(), which queues an item without a thumbnail; requestThumbnails() empties the queue on a
 * later turn and makes the model the item's delegate; didLoadThumbnail() or didFailThumbnail()
 * then reports back. The mutable sets requested_ and failed_ are keyed by item address and keep
 * repeated paints from asking again, so they must be cleared while the items still live.
 */
#include "view/GalleryItemModel.h"

#include "Model/GalleryItem.h"

#include <utility>

GalleryItemModel::GalleryItemModel(std::function<FileStamp(const QUrl& file)> fileStamp, QObject* parent)
    : QAbstractListModel(parent)
    , fileStamp_(std::move(fileStamp))
{
}

// Items are shared and can outlive the model, so they must not keep a pointer to it. An item that
// has another delegate by now is left alone.
GalleryItemModel::~GalleryItemModel()
{
    for (const GalleryItemRef& item : *items_) {
        if (item->delegate() == this) {
            item->setDelegate(nullptr);
        }
    }
}

void GalleryItemModel::setItems(GalleryItemListRef items)
{
    beginResetModel();
    // A null list becomes an empty one, so items_ can be dereferenced everywhere without a check.
    // `previous` keeps the old items alive until their addresses are out of the sets below.
    const GalleryItemListRef previous
        = std::exchange(items_, items ? std::move(items) : std::make_shared<const GalleryItemList>());
    // Must go before rows() is called below, which would otherwise answer for the old list.
    rows_.reset();
    // The items that left let go of the model; a first list has none to look for.
    if (!previous->empty()) {
        const QHash<const GalleryItem*, int>& rows = this->rows();
        for (const GalleryItemRef& item : *previous) {
            if (!rows.contains(item.get())) {
                if (item->delegate() == this) {
                    item->setDelegate(nullptr);
                }
                // A new item could later get the same address and would then pass for requested or
                // failed.
                requested_.remove(item.get());
                failed_.remove(item.get());
            }
        }
    }
    endResetModel();
}

const QHash<const GalleryItem*, int>& GalleryItemModel::rows() const
{
    if (!rows_) {
        QHash<const GalleryItem*, int> rows;
        rows.reserve(int(items_->size()));
        for (int row = 0; row < int(items_->size()); ++row) {
            // If an item is listed twice, its last row wins.
            rows.insert((*items_)[size_t(row)].get(), row);
        }
        rows_ = std::move(rows);
    }
    return *rows_;
}

GalleryItemRef GalleryItemModel::itemAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this || index.row() >= int(items_->size())) {
        return nullptr;
    }
    return (*items_)[size_t(index.row())];
}

int GalleryItemModel::rowOf(const GalleryItem* item) const
{
    return rows().value(item, -1);
}

QModelIndex GalleryItemModel::indexOf(const GalleryItem* item) const
{
    const int row = rowOf(item);
    return row >= 0 ? index(row) : QModelIndex();
}

int GalleryItemModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(items_->size());
}

QVariant GalleryItemModel::data(const QModelIndex& index, int role) const
{
    const GalleryItemRef item = itemAt(index);
    if (!item) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return item->imageUrl().fileName();
    case ThumbnailRole: {
        if (item->thumbnail()) {
            return *item->thumbnail();
        }
        // A failed item stays in requested_ too. While the file's stamp is the one noted at the
        // failure, the row stays blank; once it differs, both entries go and the code below asks
        // again.
        if (const auto failure = failed_.constFind(item.get()); failure != failed_.cend()) {
            if (fileStamp_(item->imageUrl()) == failure.value()) {
                return {};
            }
            failed_.erase(failure);
            requested_.remove(item.get());
        }
        if (!requested_.contains(item.get())) {
            requested_.insert(item.get());
            toRequest_.push_back(item);
            // Only the first item put into an empty queue posts the call: painting 30 new rows
            // posts one call for 30 items.
            if (toRequest_.size() == 1) {
                auto* model = const_cast<GalleryItemModel*>(this);
                QMetaObject::invokeMethod(
                    model, [model] { model->requestThumbnails(); }, Qt::QueuedConnection);
            }
        }
        return {};
    }
    case DetectorsRole:
        if (item->metadataDetectors()) {
            return item->metadataDetectors()->rawValue;
        }
        return {};
    default:
        return {};
    }
}

void GalleryItemModel::requestThumbnails()
{
    // The queue is emptied before the loop, so an item painted from now on posts a call of its
    // own.
    const GalleryItemList items = std::exchange(toRequest_, {});
    for (const GalleryItemRef& item : items) {
        // An item no longer shown is still drawn, as it was asked for, but its thumbnail comes
        // to no row.
        const int row = rowOf(item.get());
        if (row >= 0 && (*items_)[size_t(row)] == item) {
            // Set before loading starts, so that the result finds its way back here.
            item->setDelegate(this);
        }
        item->loadThumbnail();
    }
}

void GalleryItemModel::didLoadThumbnail(const std::shared_ptr<GalleryItem>& item, const QImage&)
{
    const int row = rowOf(item.get());
    if (row < 0 || (*items_)[size_t(row)] != item) {
        return;
    }
    // With the mark gone, the item can be asked for again if it later drops its thumbnail.
    requested_.remove(item.get());
    const QModelIndex changed = index(row);
    Q_EMIT dataChanged(changed, changed, { ThumbnailRole });
}

void GalleryItemModel::didFailThumbnail(const std::shared_ptr<GalleryItem>& item)
{
    const int row = rowOf(item.get());
    if (row < 0 || (*items_)[size_t(row)] != item) {
        return;
    }
    // requested_ keeps the item here; data() clears both entries when the file changes.
    failed_.insert(item.get(), fileStamp_(item->imageUrl()));
}
