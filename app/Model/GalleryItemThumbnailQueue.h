#pragma once

#include <functional>

class QThreadPool;

// The pool on which gallery items draw their thumbnails ("GalleryItemThumbnailQueue"): made on
// first use, with one thread per processor core but one, so that decoding never runs more images at
// once than the machine has cores and leaves the main thread a core of its own. Its threads run at a
// lower scheduling priority than the main thread, which takes every thumbnail in and paints it.
class GalleryItemThumbnailQueue {
public:
    GalleryItemThumbnailQueue() = delete;

    static QThreadPool& pool();

    // Queues work ahead of everything queued before it and not yet started: the cells painted
    // last are the ones on screen, so their thumbnails come first, and work asked for by cells
    // that were scrolled away since waits behind them.
    static void start(std::function<void()> work);
};
