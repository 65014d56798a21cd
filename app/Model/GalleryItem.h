#pragma once

#include "Model/GalleryItemPreview.h"
#include "Model/MetadataDetector.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QString>
#include <QUrl>

#include <compare>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <vector>

class FolderItem;
class GalleryItemDelegate;

// One image file of the active folder as the gallery shows it. Items are shared objects, held by
// std::shared_ptr (make them with std::make_shared), and belong to the main thread: every member
// is called there. The item caches its square thumbnail once drawn.
//
// Equality and hash compare the URL's exact text (on Linux "a.jpg" and "A.jpg" are two files);
// the order is the natural one (case-insensitive, numbers by value), with the exact text breaking
// ties, so that it agrees with equality.
class GalleryItem : public std::enable_shared_from_this<GalleryItem> {
public:
    GalleryItem(QUrl imageUrl, std::shared_ptr<FolderItem> folder);
    // An item of a listed file whose URL text (`urlText`) is known already, made at `listed`: the
    // URL is parsed from the text when first asked for.
    GalleryItem(QString urlText, std::shared_ptr<FolderItem> folder, QDateTime listed);
    GalleryItem(const GalleryItem&) = delete;
    GalleryItem& operator=(const GalleryItem&) = delete;
    virtual ~GalleryItem();

    const QDateTime& dateLastUpdated() const { return dateLastUpdated_; }
    // The preview window's item of this file, made on first use.
    const std::shared_ptr<const GalleryItemPreview>& preview();
    // The cached square thumbnail, if drawn (and not yet dropped to stay within the memory limit).
    const std::optional<QImage>& thumbnail() const { return thumbnail_; }
    const std::optional<MetadataDetector>& metadataDetectors() const { return metadataDetectors_; }
    const QHash<MetadataDetector, QString>& metadataDetectorsDescriptions() const
    {
        return metadataDetectorsDescriptions_;
    }
    const QUrl& imageUrl() const;
    const std::shared_ptr<FolderItem>& folder() const { return folder_; }

    // The receiver of the thumbnail, held weakly; nullptr clears it.
    GalleryItemDelegate* delegate() const;
    void setDelegate(GalleryItemDelegate* delegate);

    // Asks for the thumbnail. It arrives later through the delegate on the main queue, never within
    // this call, also when it is cached already. The file is decoded on the thumbnail queue; while
    // a decode of this item is under way, further calls wait for its result.
    virtual void loadThumbnail();

    // The URL as absolute text: what equality, hash and order compare.
    const QString& urlText() const { return urlText_; }
    // "<GalleryItem:  file:///p/a.jpg, not loaded>"
    QString description() const;

    friend bool operator==(const GalleryItem& left, const GalleryItem& right)
    {
        return left.urlText_ == right.urlText_;
    }
    friend std::strong_ordering operator<=>(const GalleryItem& left, const GalleryItem& right);

    // For containers of shared items.
    struct Hash {
        std::size_t operator()(const std::shared_ptr<GalleryItem>& item) const;
    };
    struct Equal {
        bool operator()(const std::shared_ptr<GalleryItem>& left, const std::shared_ptr<GalleryItem>& right) const;
    };
    struct Less {
        bool operator()(const std::shared_ptr<GalleryItem>& left, const std::shared_ptr<GalleryItem>& right) const;
    };

    // The most memory the cached thumbnails of all items may take together. Beyond it the
    // thumbnails used longest ago are dropped; a later loadThumbnail draws them again (from the
    // shared thumbnail cache, which is quick).
    // The side of the square thumbnails in pixels, as the program configured it; 200 until then.
    static int thumbnailDimension();
    static void setThumbnailDimension(int pixels);
    static qsizetype thumbnailMemoryLimit();
    static void setThumbnailMemoryLimit(qsizetype bytes);
    static qsizetype thumbnailMemoryInUse();

private:
    void storeThumbnail(const QImage& thumbnail);
    void dropThumbnail();
    void markThumbnailUsed();
    void handOverThumbnail(const QImage& thumbnail);

    const QDateTime dateLastUpdated_;
    std::shared_ptr<const GalleryItemPreview> preview_;
    std::optional<QImage> thumbnail_;
    std::optional<MetadataDetector> metadataDetectors_;
    QHash<MetadataDetector, QString> metadataDetectorsDescriptions_;
    // Made from the URL text on first use when the item was listed.
    mutable QUrl imageUrl_;
    mutable std::once_flag imageUrlMade_;
    const std::shared_ptr<FolderItem> folder_;
    std::weak_ptr<GalleryItemDelegate> delegate_;

    const QString urlText_;
    bool decodeUnderWay_ = false;
    std::optional<std::list<GalleryItem*>::iterator> thumbnailUse_;
};

inline uint qHash(const GalleryItem& item, uint seed = 0) noexcept
{
    return qHash(item.urlText(), seed);
}

using GalleryItemRef = std::shared_ptr<GalleryItem>;
using GalleryItemList = std::vector<GalleryItemRef>;
// A list shared as it is between the listing, the states and the grid.
using GalleryItemListRef = std::shared_ptr<const GalleryItemList>;
using GalleryItemSet = std::unordered_set<std::shared_ptr<GalleryItem>, GalleryItem::Hash, GalleryItem::Equal>;

// Sorts the items ascending in natural order of their URL texts, stably.
void sortGalleryItems(GalleryItemList& items);
