// The background task pool and its workers.
#include "core/BackgroundTaskPool.h"

#include <new>
#include <system_error>

#include "core/Director.h"
#include "core/Log.h"
#include "core/Scheduler.h"

namespace mosaic {

BackgroundTaskPool* BackgroundTaskPool::s_instance = nullptr;

BackgroundTaskPool* BackgroundTaskPool::getInstance() {
    if (!s_instance) {
        s_instance = new (std::nothrow) BackgroundTaskPool();
    }
    return s_instance;
}

void BackgroundTaskPool::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

void BackgroundTaskPool::pushTask(int taskType, Completion completion, void* completionParam,
                                  Task task) {
    if (taskType < 0 || taskType >= TYPE_COUNT) {
        log("BackgroundTaskPool::pushTask: no task type %d", taskType);
        return;
    }
    Scheduler* scheduler = completion ? Director::getInstance()->getScheduler() : nullptr;
    _workers[taskType].push(scheduler, std::move(completion), completionParam, std::move(task));
}

void BackgroundTaskPool::forgetScheduler(Scheduler* scheduler) {
    if (!s_instance || !scheduler) {
        return;
    }
    for (Worker& worker : s_instance->_workers) {
        worker.forget(scheduler);
    }
}

BackgroundTaskPool::Worker::Worker() {
    // Started here rather than in the member list, so every member the
    // thread touches exists before it runs.
    startThread();
}

BackgroundTaskPool::Worker::~Worker() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stop = true;
        _tasks.clear();
        _completions.clear();
    }
    _wake.notify_all();
    if (_thread.joinable()) {
        _thread.join();
    }
}

bool BackgroundTaskPool::Worker::startThread() {
    // Out of memory (no room for the thread's stack, or the process's
    // thread limit) a thread cannot start; that must not end the program.
    try {
        _thread = std::thread([this] { run(); });
        return true;
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    return false;
}

void BackgroundTaskPool::Worker::push(Scheduler* scheduler, Completion completion,
                                      void* completionParam, Task task) {
    if (!_thread.joinable() && !startThread()) {
        // The work (a save of the player's progress among it) is done here
        // rather than lost; its completion still comes at the end of a tick.
        log("BackgroundTaskPool::pushTask: no thread could be started for the task (no memory); it runs on the "
            "engine thread");
        if (task) {
            task();
        }
        if (completion && scheduler) {
            scheduler->runOnEngineThread([completion, completionParam] { completion(completionParam); });
        }
        return;
    }
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_stop) {
            return;
        }
        _tasks.push_back(std::move(task));
        _completions.push_back(CompletionRecord{std::move(completion), completionParam, scheduler});
    }
    _wake.notify_one();
}

void BackgroundTaskPool::Worker::forget(Scheduler* scheduler) {
    std::lock_guard<std::mutex> lock(_mutex);
    for (CompletionRecord& record : _completions) {
        if (record.scheduler == scheduler) {
            record.scheduler = nullptr;
        }
    }
    if (_runningScheduler == scheduler) {
        _runningScheduler = nullptr;
    }
}

void BackgroundTaskPool::Worker::run() {
    for (;;) {
        Task task;
        CompletionRecord record;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _wake.wait(lock, [this] { return _stop || !_tasks.empty(); });
            if (_tasks.empty()) {
                return;
            }
            task = std::move(_tasks.front());
            _tasks.pop_front();
            record = std::move(_completions.front());
            _completions.pop_front();
            _runningScheduler = record.scheduler;
        }
        // An empty function is a caller's slip; calling it would end the
        // process from this thread.
        if (task) {
            task();
        }
        // Posted under the lock, so forget() cannot let the scheduler die
        // between the test and the post.
        std::lock_guard<std::mutex> lock(_mutex);
        if (record.callback && _runningScheduler) {
            _runningScheduler->runOnEngineThread([record] { record.callback(record.param); });
        }
        _runningScheduler = nullptr;
    }
}

}  // namespace mosaic
