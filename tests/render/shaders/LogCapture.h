/*
 * Construction turns the level on and redirects stderr; the first text() call, or else the
 * destructor, ends the capture, restores the level and caches the result for later calls.
 */
#pragma once
// Captures the engine log (all levels) for the lifetime of the object.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"

class LogCapture {
public:
    LogCapture() {
        savedInfoOff_ = Tolm::engineLog->levelOff[4];
        Tolm::engineLog->levelOff[4] = false;
        Tolm::setDebuggerOutput(true);
        // gtest allows one stderr capture at a time, so lifetimes must not overlap.
        testing::internal::CaptureStderr();
    }
    ~LogCapture() {
        if (!taken_) (void)text();
    }
    std::string text() {
        if (taken_) return captured_;
        taken_ = true;
        captured_ = testing::internal::GetCapturedStderr();
        Tolm::setDebuggerOutput(false);
        Tolm::engineLog->levelOff[4] = savedInfoOff_;
        return captured_;
    }

private:
    bool savedInfoOff_ = true;
    bool taken_ = false;
    std::string captured_;
};
