/*
 * Keeps one worker thread that sleeps on a condition variable until a block is queued or the queue
 * is being destroyed.
 */
#include "geocoder/VXSerialQueue.h"

VXSerialQueue::VXSerialQueue()
    : thread_([this] { run(); })
{
}

VXSerialQueue::~VXSerialQueue()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void VXSerialQueue::async(std::function<void()> block)
{
    {
        std::lock_guard lock(mutex_);
        blocks_.push_back(std::move(block));
    }
    wake_.notify_one();
}

void VXSerialQueue::run()
{
    for (;;) {
        std::function<void()> block;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !blocks_.empty(); });
            // Tests for emptiness, not stopping_, so that blocks still queued run before the
            // thread ends.
            if (blocks_.empty()) {
                return;
            }
            block = std::move(blocks_.front());
            blocks_.pop_front();
        }
        // Runs with the mutex released, so a block can itself call async.
        block();
    }
}
