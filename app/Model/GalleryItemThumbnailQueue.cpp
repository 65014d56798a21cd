#include "Model/GalleryItemThumbnailQueue.h"

#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

// Decoding yields to the main thread: on a busy machine the window is served first.
void lowerCurrentThreadPriority()
{
#ifdef Q_OS_LINUX
    thread_local bool lowered = false;
    if (!lowered) {
        lowered = true;
        setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 10);
    }
#endif
}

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
    pool().start(QRunnable::create([work = std::move(work)] {
        lowerCurrentThreadPriority();
        work();
    }),
        priority);
}
