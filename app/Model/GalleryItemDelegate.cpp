#include "Model/GalleryItemDelegate.h"

namespace {

// The lifetime token owns nothing: it only tells weak references whether the delegate exists.
void keepAlive(GalleryItemDelegate*)
{
}

}

GalleryItemDelegate::GalleryItemDelegate()
    : lifetime_(this, keepAlive)
{
}

GalleryItemDelegate::GalleryItemDelegate(const GalleryItemDelegate&)
    : lifetime_(this, keepAlive)
{
}

GalleryItemDelegate& GalleryItemDelegate::operator=(const GalleryItemDelegate&)
{
    return *this;
}

GalleryItemDelegate::~GalleryItemDelegate() = default;

void GalleryItemDelegate::didFailThumbnail(const std::shared_ptr<GalleryItem>&)
{
}
