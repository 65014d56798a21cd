/*
 * Checks the order, thread and timing of blocks handed to the main queue. Blocks run only once the
 * test waits with waitOnMainQueue, so each test queues first and then waits for a condition.
 */
#include "base/MainQueue.h"

#include "MainQueueWait.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

TEST(MainQueue, BlocksRunLaterInQueueOrder)
{
    std::vector<int> order;
    MainQueue::async([&] { order.push_back(1); });
    MainQueue::async([&] {
        order.push_back(2);
        // Queued while block 2 runs, when block 3 is already waiting, so it comes last.
        MainQueue::async([&] { order.push_back(4); });
    });
    MainQueue::async([&] { order.push_back(3); });
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(waitOnMainQueue([&] { return order.size() == 4; }));
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3, 4 }));
}

TEST(MainQueue, BlocksFromOtherThreadsRunOnTheMainThread)
{
    std::atomic<int> onMain { 0 };
    std::atomic<int> elsewhere { 0 };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            EXPECT_FALSE(MainQueue::isMainThread());
            for (int j = 0; j < 25; ++j) {
                // Counting both outcomes lets the wait end at 100, from 4 threads times 25 blocks,
                // even if some ran elsewhere.
                MainQueue::async([&] { (MainQueue::isMainThread() ? onMain : elsewhere)++; });
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    ASSERT_TRUE(waitOnMainQueue([&] { return onMain + elsewhere == 100; }));
    EXPECT_EQ(onMain, 100);
}

TEST(MainQueue, AsyncAfterWaitsAtLeastTheDelay)
{
    QElapsedTimer timer;
    timer.start();
    bool ran = false;
    qint64 elapsed = 0;
    MainQueue::asyncAfter(0.2, [&] {
        ran = true;
        elapsed = timer.elapsed();
    });
    ASSERT_TRUE(waitOnMainQueue([&] { return ran; }));
    // Allows 10 milliseconds for timer inaccuracy below the requested 200.
    EXPECT_GE(elapsed, 190);
}
