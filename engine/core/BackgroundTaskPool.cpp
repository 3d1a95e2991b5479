// The background task pool and its workers.
#include "core/BackgroundTaskPool.h"

#include <new>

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
    _workers[taskType].push(std::move(completion), completionParam, std::move(task));
}

BackgroundTaskPool::Worker::Worker() {
    // Started here rather than in the member list, so every member the
    // thread touches exists before it runs.
    _thread = std::thread([this] { run(); });
}

BackgroundTaskPool::Worker::~Worker() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stop = true;
        _tasks.clear();
        _completions.clear();
    }
    _wake.notify_all();
    _thread.join();
}

void BackgroundTaskPool::Worker::push(Completion completion, void* completionParam, Task task) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_stop) {
            return;
        }
        _tasks.push_back(std::move(task));
        _completions.push_back(CompletionRecord{std::move(completion), completionParam});
    }
    _wake.notify_one();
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
        }
        // An empty function is a caller's slip; calling it would end the
        // process from this thread.
        if (task) {
            task();
        }
        if (record.callback) {
            Director::getInstance()->getScheduler()->runOnEngineThread(
                [record] { record.callback(record.param); });
        }
    }
}

}  // namespace mosaic
