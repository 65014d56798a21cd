/*
 * Loads square thumbnails for gallery images in the background and keeps them within a memory
 * budget shared by the items, dropping the least recently used first. loadThumbnail answers from
 * memory or starts a decode on the thumbnail queue; either way the result reaches the delegate
 * later, through the main queue. A stored thumbnail goes with an entry in the shared list, and
 * storing, using and dropping keep the two in step. Further helpers sort, hash and compare items
 * through their shared pointers.
 */
#include "Model/GalleryItem.h"

#include "Model/GalleryItemDelegate.h"
#include "Model/GalleryItemError.h"
#include "Model/GalleryItemThumbnailQueue.h"
#include "Model/Thumbnailer.h"
#include "base/MainQueue.h"
#include "base/NaturalOrder.h"

#include <cstdio>
#include <utility>

namespace {

// Items holding a thumbnail, the one used longest ago first; main thread only.
struct ThumbnailMemory {
    std::list<GalleryItem*> uses;
    qsizetype inUse = 0;
    // 128 MiB is 134217728 bytes. A 200 by 200 image with 4 bytes per pixel takes 160000 bytes, so
    // 838 of them fit.
    qsizetype limit = qsizetype(128) * 1024 * 1024;
};

// Never destroyed: items held by other static objects (the stores) let their thumbnails go here
// while the process ends.
ThumbnailMemory& thumbnailMemory()
{
    static ThumbnailMemory* const memory = new ThumbnailMemory;
    return *memory;
}

void printThumbnailFailure()
{
    const QByteArray line
        = GalleryItemError::failedImageSource(QStringLiteral("Image source is nil")).printedForm().toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

}

// urlText_ is made from the member because the parameter has already been moved from, so the class
// must declare imageUrl_ before urlText_.
GalleryItem::GalleryItem(QUrl imageUrl, std::shared_ptr<FolderItem> folder)
    : dateLastUpdated_(QDateTime::currentDateTimeUtc())
    , imageUrl_(std::move(imageUrl))
    , folder_(std::move(folder))
    , urlText_(imageUrl_.toString(QUrl::FullyEncoded))
{
}

GalleryItem::GalleryItem(QString urlText, std::shared_ptr<FolderItem> folder, QDateTime listed)
    : dateLastUpdated_(std::move(listed))
    , folder_(std::move(folder))
    , urlText_(std::move(urlText))
{
}

const QUrl& GalleryItem::imageUrl() const
{
    // An item made from text parses its URL on first request, which keeps listing cheap. call_once
    // lets several threads ask at the same time; an item made from a QUrl skips the parse.
    std::call_once(imageUrlMade_, [this] {
        if (imageUrl_.isEmpty()) {
            imageUrl_ = QUrl(urlText_, QUrl::StrictMode);
        }
    });
    return imageUrl_;
}

GalleryItem::~GalleryItem()
{
    // The shared list holds plain pointers, so the item must leave it before its memory goes.
    dropThumbnail();
}

const std::shared_ptr<const GalleryItemPreview>& GalleryItem::preview()
{
    if (!preview_) {
        preview_ = std::make_shared<const GalleryItemPreview>(imageUrl());
    }
    return preview_;
}

GalleryItemDelegate* GalleryItem::delegate() const
{
    // The pointer is only borrowed: it is null once the delegate is gone and does not keep it
    // alive.
    return delegate_.lock().get();
}

void GalleryItem::setDelegate(GalleryItemDelegate* delegate)
{
    delegate_ = delegate != nullptr ? delegate->weakReference() : std::weak_ptr<GalleryItemDelegate>();
}

void GalleryItem::loadThumbnail()
{
    const std::weak_ptr<GalleryItem> weakItem = weak_from_this();
    Q_ASSERT_X(!weakItem.expired(), "GalleryItem::loadThumbnail", "gallery items are held by std::shared_ptr");
    if (thumbnail_) {
        markThumbnailUsed();
        // The captured image keeps its pixels even if the item drops its thumbnail before
        // delivery. Queuing it means the delegate is not called from inside loadThumbnail, just as
        // after a decode.
        MainQueue::async([weakItem, thumbnail = *thumbnail_] {
            if (const std::shared_ptr<GalleryItem> item = weakItem.lock()) {
                item->handOverThumbnail(thumbnail);
            }
        });
        return;
    }
    // One decode runs per item at a time; its delivery answers the later requests too.
    if (decodeUnderWay_) {
        return;
    }
    decodeUnderWay_ = true;
    // What the work needs is taken here, on the main thread; the work holds the item only weakly
    // and never touches it: the result is handed to the item on the main queue.
    const Thumbnailer thumbnailer;
    const QString path = imageUrl().toLocalFile();
    const int dimension = thumbnailDimension();
    GalleryItemThumbnailQueue::start([weakItem, thumbnailer, path, dimension] {
        // Only tests the weak pointer. Locking it here could make this thread the last owner, and
        // the destructor would then change the shared list off the main thread.
        if (weakItem.expired()) {
            return;
        }
        std::optional<QImage> thumbnail = thumbnailer.squareThumbnail(path, dimension);
        MainQueue::async([weakItem, thumbnail = std::move(thumbnail)] {
            const std::shared_ptr<GalleryItem> item = weakItem.lock();
            if (item) {
                // Cleared before the delegate is told, so that it can ask for the thumbnail again
                // from its failure callback.
                item->decodeUnderWay_ = false;
            }
            if (!thumbnail) {
                printThumbnailFailure();
                if (item) {
                    if (const std::shared_ptr<GalleryItemDelegate> receiver = item->delegate_.lock()) {
                        receiver->didFailThumbnail(item);
                    }
                }
                return;
            }
            if (item) {
                item->storeThumbnail(*thumbnail);
                item->handOverThumbnail(*thumbnail);
            }
        });
    });
}

void GalleryItem::handOverThumbnail(const QImage& thumbnail)
{
    // The delegate is the one current now, on delivery; it gets the item to check against.
    if (const std::shared_ptr<GalleryItemDelegate> receiver = delegate_.lock()) {
        receiver->didLoadThumbnail(shared_from_this(), thumbnail);
    }
}

void GalleryItem::storeThumbnail(const QImage& thumbnail)
{
    // An earlier thumbnail leaves first, or its bytes would stay counted and its list entry would
    // be orphaned.
    dropThumbnail();
    ThumbnailMemory& memory = thumbnailMemory();
    thumbnail_ = thumbnail;
    memory.inUse += thumbnail.sizeInBytes();
    thumbnailUse_ = memory.uses.insert(memory.uses.end(), this);
    // With a limit of 100 and items of 50 and 40 held, adding 30 makes 120; the oldest goes and 70
    // remain. The new item is last in the list, so the loop stops at it and keeps it even when it
    // alone exceeds the limit.
    while (memory.inUse > memory.limit && memory.uses.front() != this) {
        memory.uses.front()->dropThumbnail();
    }
}

void GalleryItem::dropThumbnail()
{
    if (!thumbnailUse_) {
        return;
    }
    ThumbnailMemory& memory = thumbnailMemory();
    // The size is read from the image, so this has to come before thumbnail_ is reset.
    memory.inUse -= thumbnail_->sizeInBytes();
    memory.uses.erase(*thumbnailUse_);
    thumbnailUse_.reset();
    thumbnail_.reset();
}

void GalleryItem::markThumbnailUsed()
{
    if (thumbnailUse_) {
        std::list<GalleryItem*>& uses = thumbnailMemory().uses;
        // splice moves the entry without copying it, so the iterator in thumbnailUse_ stays valid.
        uses.splice(uses.end(), uses, *thumbnailUse_);
    }
}

QString GalleryItem::description() const
{
    // The item holds no full image, so a loaded item shows "image nil".
    return QStringLiteral("<GalleryItem:  ") + urlText_ + QStringLiteral(", ")
        + (thumbnail_ ? QStringLiteral("image nil>") : QStringLiteral("not loaded>"));
}

std::strong_ordering operator<=>(const GalleryItem& left, const GalleryItem& right)
{
    return naturalCompare(left.urlText_, right.urlText_) <=> 0;
}

void sortGalleryItems(GalleryItemList& items)
{
    // A null entry sorts by an empty text.
    naturalSort(items, [](const GalleryItemRef& item) { return item ? item->urlText() : QString(); });
}

std::size_t GalleryItem::Hash::operator()(const std::shared_ptr<GalleryItem>& item) const
{
    return item ? qHash(*item) : 0;
}

bool GalleryItem::Equal::operator()(
    const std::shared_ptr<GalleryItem>& left, const std::shared_ptr<GalleryItem>& right) const
{
    // Two items are compared by value; with a null on either side, the pointers are equal only if
    // both are null.
    return left && right ? *left == *right : left == right;
}

bool GalleryItem::Less::operator()(
    const std::shared_ptr<GalleryItem>& left, const std::shared_ptr<GalleryItem>& right) const
{
    // Null comes before an item, and two nulls are equivalent, which keeps the strict ordering
    // that sorted containers need.
    if (!left || !right) {
        return !left && right;
    }
    return *left < *right;
}

namespace {

int& configuredThumbnailDimension()
{
    static int pixels = 200;
    return pixels;
}

}

int GalleryItem::thumbnailDimension()
{
    return configuredThumbnailDimension();
}

void GalleryItem::setThumbnailDimension(int pixels)
{
    // Applies to decodes started from now on; thumbnails already held keep their size.
    configuredThumbnailDimension() = pixels;
}

qsizetype GalleryItem::thumbnailMemoryLimit()
{
    return thumbnailMemory().limit;
}

void GalleryItem::setThumbnailMemoryLimit(qsizetype bytes)
{
    ThumbnailMemory& memory = thumbnailMemory();
    memory.limit = bytes;
    // Unlike storing, this spares no item: a limit of 0 drops every thumbnail held.
    while (memory.inUse > memory.limit && !memory.uses.empty()) {
        memory.uses.front()->dropThumbnail();
    }
}

qsizetype GalleryItem::thumbnailMemoryInUse()
{
    return thumbnailMemory().inUse;
}
