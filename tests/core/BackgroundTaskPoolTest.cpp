// The background task pool: one worker per type, push order within a type,
// completions on the engine thread at the end of a scheduler tick, and what
// stopping the pool does to queued and running tasks, and completions due
// after their director is gone; with no room for a worker's thread, a task
// still runs and completes. Nothing sleeps: tasks wait on gates the test
// opens, and the scheduler is ticked by hand.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/BackgroundTaskPool.h"
#include "core/Director.h"
#include "core/Scheduler.h"
#include "support/MemoryExhaustion.h"

using mosaic::BackgroundTaskPool;

namespace {

class BackgroundTaskPoolTest : public ::testing::Test {
protected:
    void SetUp() override { scheduler = mosaic::Director::getInstance()->getScheduler(); }
    void TearDown() override { BackgroundTaskPool::destroyInstance(); }

    // Runs when every task pushed to the type before it has finished.
    void waitForType(int type) {
        std::promise<void> reached;
        BackgroundTaskPool::getInstance()->pushTask(type, nullptr, nullptr,
                                                    [&reached] { reached.set_value(); });
        reached.get_future().wait();
    }

    mosaic::Scheduler* scheduler = nullptr;
    const std::thread::id engineThread = std::this_thread::get_id();
};

TEST_F(BackgroundTaskPoolTest, TasksOfOneTypeRunInOrderWhileOtherTypesRunBesideThem) {
    BackgroundTaskPool* pool = BackgroundTaskPool::getInstance();
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    std::promise<void> firstStarted;
    std::atomic<bool> secondStarted{false};
    std::vector<std::string> completions;
    std::vector<std::thread::id> completionThreads;
    auto record = [&](const char* name) {
        return [&, name](void*) {
            completions.push_back(name);
            completionThreads.push_back(std::this_thread::get_id());
        };
    };

    pool->pushTask(0, record("first"), nullptr, [&] {
        firstStarted.set_value();
        open.wait();
    });
    pool->pushTask(0, record("second"), nullptr, [&] { secondStarted = true; });
    firstStarted.get_future().wait();
    // A type-1 task finishes while the first type-0 task is still held.
    waitForType(1);
    EXPECT_FALSE(secondStarted);

    gate.set_value();
    waitForType(0);
    EXPECT_TRUE(secondStarted);
    EXPECT_TRUE(completions.empty()) << "completions run only inside a scheduler tick";

    scheduler->update(0.0f);
    EXPECT_EQ(completions, (std::vector<std::string>{"first", "second"}));
    for (std::thread::id id : completionThreads) {
        EXPECT_EQ(id, engineThread);
    }
}

TEST_F(BackgroundTaskPoolTest, CompletionReceivesItsParameter) {
    int target = 0;
    int* received = nullptr;
    BackgroundTaskPool::getInstance()->pushTask(
        2, [&](void* param) { received = static_cast<int*>(param); }, &target, [] {});
    waitForType(2);
    scheduler->update(0.0f);
    EXPECT_EQ(received, &target);
}

TEST_F(BackgroundTaskPoolTest, StoppingDropsQueuedTasksAndLetsTheRunningOneFinish) {
    BackgroundTaskPool* pool = BackgroundTaskPool::getInstance();
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    std::promise<void> runningStarted;
    std::atomic<bool> runningFinished{false};
    std::atomic<bool> queuedRan{false};
    std::vector<std::string> completions;

    // The queued task's function is destroyed when the pool drops it; only
    // then is the running task let go, so the stop is sure to find it queued.
    std::promise<void> dropped;
    auto dropSignal = std::shared_ptr<void>(nullptr, [&dropped](void*) { dropped.set_value(); });

    pool->pushTask(0, [&](void*) { completions.push_back("running"); }, nullptr, [&] {
        runningStarted.set_value();
        open.wait();
        runningFinished = true;
    });
    pool->pushTask(0, [&](void*) { completions.push_back("queued"); }, nullptr,
                   [&queuedRan, dropSignal] { queuedRan = true; });
    dropSignal.reset();
    runningStarted.get_future().wait();

    std::thread opener([&] {
        dropped.get_future().wait();
        gate.set_value();
    });
    BackgroundTaskPool::destroyInstance();
    opener.join();

    EXPECT_TRUE(runningFinished);
    EXPECT_FALSE(queuedRan);
    scheduler->update(0.0f);
    EXPECT_EQ(completions, std::vector<std::string>{"running"});
}

TEST_F(BackgroundTaskPoolTest, ANewPoolAfterDestroyAcceptsTasks) {
    BackgroundTaskPool::getInstance();
    BackgroundTaskPool::destroyInstance();
    bool completed = false;
    BackgroundTaskPool::getInstance()->pushTask(0, [&](void*) { completed = true; }, nullptr, [] {});
    waitForType(0);
    scheduler->update(0.0f);
    EXPECT_TRUE(completed);
}

TEST_F(BackgroundTaskPoolTest, ACompletionDueAfterTheDirectorIsGoneIsDropped) {
    BackgroundTaskPool* pool = BackgroundTaskPool::getInstance();
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    std::promise<void> started;
    bool completed = false;
    pool->pushTask(0, [&](void*) { completed = true; }, nullptr, [&] {
        started.set_value();
        open.wait();
    });
    started.get_future().wait();

    // The director goes while its task runs; the worker must neither post to
    // the freed scheduler nor make a director of its own to post to.
    mosaic::Director::getInstance()->release();
    gate.set_value();
    waitForType(0);

    scheduler = mosaic::Director::getInstance()->getScheduler();
    scheduler->update(0.0f);
    EXPECT_FALSE(completed);

    // Tasks pushed for the new director complete as before.
    pool->pushTask(0, [&](void*) { completed = true; }, nullptr, [] {});
    waitForType(0);
    scheduler->update(0.0f);
    EXPECT_TRUE(completed);
}

TEST_F(BackgroundTaskPoolTest, EmptyFunctionsAndUnknownTypesAreSkippedNotFatal) {
    BackgroundTaskPool* pool = BackgroundTaskPool::getInstance();
    bool completedAfterEmptyTask = false;
    pool->pushTask(0, nullptr, nullptr, nullptr);
    pool->pushTask(0, [&](void*) { completedAfterEmptyTask = true; }, nullptr, nullptr);
    bool ranUnknown = false;
    pool->pushTask(3, nullptr, nullptr, [&] { ranUnknown = true; });
    pool->pushTask(-1, nullptr, nullptr, [&] { ranUnknown = true; });
    waitForType(0);
    scheduler->update(0.0f);
    EXPECT_TRUE(completedAfterEmptyTask);
    EXPECT_FALSE(ranUnknown);
}

// A machine out of memory has no room for a worker thread's stack: the
// task (a save of the player's progress among them) runs on the engine
// thread instead, its completion comes as usual, and the pool starts its
// thread at a later push once there is room.
TEST_F(BackgroundTaskPoolTest, WithNoRoomForAThreadTheTaskRunsOnThePushingThread) {
    BackgroundTaskPool::destroyInstance();
    std::promise<std::thread::id> ranOn;
    bool completed = false;
    bool exhausted = false;
    testing::internal::CaptureStdout();  // the engine's log
    {
        testsupport::MemoryExhaustion exhaustion;
        exhausted = exhaustion.active();
        if (exhausted) {
            BackgroundTaskPool::getInstance()->pushTask(BackgroundTaskPool::FILE_OPERATIONS,
                                                        [&](void*) { completed = true; }, nullptr,
                                                        [&ranOn] { ranOn.set_value(std::this_thread::get_id()); });
        }
    }
    const std::string log = testing::internal::GetCapturedStdout();
    if (!exhausted) GTEST_SKIP() << "the address-space limit cannot be lowered here";
    const std::thread::id where = ranOn.get_future().get();
    // The C library keeps the stacks of ended threads for new ones, so in a
    // process where earlier tests' workers ended a thread may start anyway.
    if (where != engineThread && log.empty()) GTEST_SKIP() << "a kept thread stack let the worker start";
    EXPECT_EQ(where, engineThread);
    EXPECT_FALSE(completed) << "a completion runs at the end of a scheduler tick, never inside the push";
    scheduler->update(0.0f);
    EXPECT_TRUE(completed);
    EXPECT_EQ(log.rfind("BackgroundTaskPool::pushTask: no thread", 0), 0u) << log;

    // Room again: the next task runs on a worker.
    std::promise<std::thread::id> next;
    BackgroundTaskPool::getInstance()->pushTask(BackgroundTaskPool::FILE_OPERATIONS, nullptr, nullptr,
                                                [&next] { next.set_value(std::this_thread::get_id()); });
    EXPECT_NE(next.get_future().get(), engineThread);
}

}  // namespace
