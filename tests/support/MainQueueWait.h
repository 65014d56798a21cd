#pragma once

#include <functional>

// Runs the main event loop until the condition holds or the time-out passes; says which.
bool waitOnMainQueue(const std::function<bool()>& condition, int timeoutMilliseconds = 10000);

// Runs every block queued on the main queue so far, and the ones they queue, until it is idle.
void drainMainQueue();
