#include "Model/GalleryItemThumbnailQueue.h"

#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>

namespace {

class ThumbnailPool : public QThreadPool {
public:
    ThumbnailPool()
    {
        setObjectName(QStringLiteral("GalleryItemThumbnailQueue"));
        // One core stays with the main thread, which takes every thumbnail in and paints it.
        setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
    }
};

}

QThreadPool& GalleryItemThumbnailQueue::pool()
{
    static ThumbnailPool queue;
    return queue;
}

void GalleryItemThumbnailQueue::start(std::function<void()> work)
{
    // The pool runs higher priorities first: each request outranks every earlier one.
    static std::atomic<int> latest { std::numeric_limits<int>::min() };
    const int priority = latest.fetch_add(1, std::memory_order_relaxed) + 1;
    pool().start(QRunnable::create(std::move(work)), priority);
}
