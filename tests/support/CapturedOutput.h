#pragma once

#include <gtest/gtest.h>

#include <string>

// What the action prints to standard output.
template <class Action>
std::string capturedOutput(Action&& action)
{
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}
