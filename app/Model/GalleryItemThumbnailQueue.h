#pragma once

class QThreadPool;

// The pool on which gallery items draw their thumbnails ("GalleryItemThumbnailQueue"): made on
// first use, with one thread per processor core, so that decoding never runs more images at once
// than the machine has cores.
class GalleryItemThumbnailQueue {
public:
    GalleryItemThumbnailQueue() = delete;

    static QThreadPool& pool();
};
