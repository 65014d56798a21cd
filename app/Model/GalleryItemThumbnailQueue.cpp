#include "Model/GalleryItemThumbnailQueue.h"

#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <deque>
#include <mutex>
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

// Work not started yet, the latest request last. The pool holds one runnable per piece of work,
// all of one priority (so that queueing stays cheap however many wait); a runnable takes the latest
// piece when it runs, and one dropped from the pool unrun drops the earliest.
class PendingWork {
public:
    void push(std::function<void()> work)
    {
        const std::lock_guard lock(mutex_);
        works_.push_back(std::move(work));
    }

    std::function<void()> takeLatest()
    {
        const std::lock_guard lock(mutex_);
        if (works_.empty()) {
            return {};
        }
        std::function<void()> work = std::move(works_.back());
        works_.pop_back();
        return work;
    }

    std::function<void()> takeEarliest()
    {
        const std::lock_guard lock(mutex_);
        if (works_.empty()) {
            return {};
        }
        std::function<void()> work = std::move(works_.front());
        works_.pop_front();
        return work;
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> works_;
};

// Never destroyed: runnables still queued when the process ends reach it from the pool's threads.
PendingWork& pendingWork()
{
    static PendingWork* const pending = new PendingWork;
    return *pending;
}

class ThumbnailRunnable : public QRunnable {
public:
    ~ThumbnailRunnable() override
    {
        if (!ran_) {
            // Dropped unrun (the pool was cleared): so is one piece of work, outside the lock.
            const std::function<void()> dropped = pendingWork().takeEarliest();
        }
    }

    void run() override
    {
        ran_ = true;
        lowerCurrentThreadPriority();
        if (const std::function<void()> work = pendingWork().takeLatest()) {
            work();
        }
    }

private:
    bool ran_ = false;
};

}

QThreadPool& GalleryItemThumbnailQueue::pool()
{
    static ThumbnailPool queue;
    return queue;
}

void GalleryItemThumbnailQueue::start(std::function<void()> work)
{
    pendingWork().push(std::move(work));
    pool().start(new ThumbnailRunnable);
}
