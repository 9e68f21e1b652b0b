#pragma once
// What a piece of code prints to standard output, the log's lines among it.
#include <gtest/gtest.h>

#include <string>

template <typename Body>
std::string stdoutOf(Body body) {
    testing::internal::CaptureStdout();
    body();
    return testing::internal::GetCapturedStdout();
}
