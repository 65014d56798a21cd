#pragma once

#include "AppLogic/Data/DataState.h"
#include "Model/GalleryItemDelegate.h"
#include "view/ViewServices.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>

#include <functional>
#include <optional>

// The gallery grid's rows: the displayed gallery items in order. A row's thumbnail is the one its
// item holds; when it holds none, the item is asked for it one main-loop turn after the grid first
// paints the row (so the paint is not held up by starting the decoders), in the order the rows
// were painted, and until it arrives the row has none. A file that could not be drawn is asked
// for again when the row is painted after the file has changed. Thumbnails are found by item,
// never by row, so one that arrives late for an item the row no longer shows is not shown there.
// Main thread only.
class GalleryItemModel : public QAbstractListModel, private GalleryItemDelegate {
    Q_OBJECT
public:
    enum Role {
        // The item's square thumbnail (QImage) once it has arrived; nothing before.
        ThumbnailRole = Qt::UserRole + 1,
        // The MetadataDetector flags of the item (int), when it has any.
        DetectorsRole,
    };

    // `fileStamp` tells whether a file that could not be drawn has changed since.
    explicit GalleryItemModel(std::function<FileStamp(const QUrl& file)> fileStamp, QObject* parent = nullptr);
    ~GalleryItemModel() override;

    // Shows the list as it is, shared, not copied.
    void setItems(GalleryItemListRef items);
    const GalleryItemList& items() const { return *items_; }

    GalleryItemRef itemAt(const QModelIndex& index) const;
    // The row of the item (by identity), or -1.
    int rowOf(const GalleryItem* item) const;
    QModelIndex indexOf(const GalleryItem* item) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void didLoadThumbnail(const std::shared_ptr<GalleryItem>& item, const QImage& thumbnail) override;
    void didFailThumbnail(const std::shared_ptr<GalleryItem>& item) override;
    // Asks the items painted since the last turn for their thumbnails.
    void requestThumbnails();

    // The rows of the items, made on first use after the items change.
    const QHash<const GalleryItem*, int>& rows() const;

    std::function<FileStamp(const QUrl& file)> fileStamp_;
    GalleryItemListRef items_ = std::make_shared<const GalleryItemList>();
    mutable std::optional<QHash<const GalleryItem*, int>> rows_;
    mutable QSet<const GalleryItem*> requested_;
    // Items painted without a thumbnail, to be asked for it on the next turn.
    mutable GalleryItemList toRequest_;
    // The items whose file could not be drawn, with the file as it was then.
    mutable QHash<const GalleryItem*, FileStamp> failed_;
};
