#pragma once

#include <memory>

class GalleryItem;
class QImage;

// Receives a gallery item's thumbnail, on the main thread. The item holds its delegate weakly:
// a delegate that is destroyed is no longer called. The item comes with the thumbnail so that a
// cell that shows another item by now can ignore it.
class GalleryItemDelegate {
public:
    GalleryItemDelegate();
    GalleryItemDelegate(const GalleryItemDelegate&);
    GalleryItemDelegate& operator=(const GalleryItemDelegate&);
    virtual ~GalleryItemDelegate();

    virtual void didLoadThumbnail(const std::shared_ptr<GalleryItem>& item, const QImage& thumbnail) = 0;
    // The item's file could not be drawn; a later loadThumbnail tries again.
    virtual void didFailThumbnail(const std::shared_ptr<GalleryItem>& item);

    // A reference that expires when this delegate is destroyed.
    std::weak_ptr<GalleryItemDelegate> weakReference() const { return lifetime_; }

private:
    std::shared_ptr<GalleryItemDelegate> lifetime_;
};
