#pragma once

#include <functional>

// The main queue: blocks queued here run one after another, in the order they were queued, on
// the thread of the application object's event loop. Callable from any thread. Blocks queued
// before the application object exists, or after it is gone, are dropped.
namespace MainQueue {

void async(std::function<void()> block);
void asyncAfter(double seconds, std::function<void()> block);
bool isMainThread();

}
