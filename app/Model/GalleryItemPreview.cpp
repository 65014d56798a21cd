/*
 * Moves the URL into the item, where it stays fixed.
 */
#include "Model/GalleryItemPreview.h"

#include <utility>

GalleryItemPreview::GalleryItemPreview(QUrl previewItemURL)
    : previewItemURL_(std::move(previewItemURL))
{
}
