#pragma once

#include "geocoder/geocoder_export.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Runs blocks one after another, in the order they were queued, on a thread of its own.
// Destroying the queue runs the blocks still queued and then ends the thread.
class VXGEOCODER_EXPORT VXSerialQueue {
public:
    VXSerialQueue();
    ~VXSerialQueue();
    VXSerialQueue(const VXSerialQueue&) = delete;
    VXSerialQueue& operator=(const VXSerialQueue&) = delete;

    void async(std::function<void()> block);

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> blocks_;
    bool stopping_ = false;
    std::thread thread_;
};
