// Shared by the helper tests: a main queue the test runs by hand, and the
// handler calls read back from the log (each handler logs its arrival).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "proj.ios/MainQueue.h"

namespace bridgetest {

struct ManualQueue {
    std::vector<std::function<void()>> work;
    MainQueuePost post() {
        return [this](std::function<void()> item) { work.push_back(std::move(item)); };
    }
    // Runs what is queued, including what that queues in turn.
    void run() {
        while (!work.empty()) {
            auto items = std::move(work);
            work.clear();
            for (auto& item : items) item();
        }
    }
};

// Runs the function and returns what the handlers logged.
inline std::string logOf(const std::function<void()>& function) {
    testing::internal::CaptureStdout();
    function();
    return testing::internal::GetCapturedStdout();
}

}  // namespace bridgetest
