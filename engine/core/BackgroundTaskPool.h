// Runs work off the engine thread: one worker thread per task type, so tasks
// of one type run one at a time in push order while types run in parallel.
// After a task, its completion runs on the engine thread through the queue of
// the scheduler the director had when the task was pushed; once that director
// is gone, completions still to come are dropped. A worker whose thread
// cannot start (no memory) runs its tasks on the engine thread. pushTask,
// getInstance, destroyInstance and forgetScheduler belong to the engine
// thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace mosaic {

class Scheduler;

class BackgroundTaskPool {
public:
    using Task = std::function<void()>;
    using Completion = std::function<void(void*)>;

    // Task types index the workers. The file operations use the first.
    static constexpr int FILE_OPERATIONS = 0;
    static constexpr int TYPE_COUNT = 3;

    static BackgroundTaskPool* getInstance();
    // Stops the workers: queued tasks are dropped with their completions, a
    // running task finishes first (this call waits for it).
    static void destroyInstance();

    // Queues task on the worker of taskType; afterwards completion(param)
    // runs on the engine thread. An empty task or completion is skipped. A
    // push to a stopping worker, or of an unknown type, is dropped.
    void pushTask(int taskType, Completion completion, void* completionParam, Task task);

    // The scheduler is going away (its director is being destroyed): the
    // completions of tasks pushed for it are dropped instead of posted.
    // Blocks while a worker is posting to it. Does nothing without a pool.
    static void forgetScheduler(Scheduler* scheduler);

private:
    class Worker {
    public:
        Worker();
        ~Worker();
        Worker(const Worker&) = delete;
        Worker& operator=(const Worker&) = delete;

        void push(Scheduler* scheduler, Completion completion, void* completionParam, Task task);
        void forget(Scheduler* scheduler);

    private:
        struct CompletionRecord {
            Completion callback;
            void* param = nullptr;
            // Taken at push: a worker never looks the director up, which
            // would make a new one on its own thread once the old is gone.
            Scheduler* scheduler = nullptr;
        };

        // False when no thread could be started (no memory): the worker
        // then runs its tasks on the pushing thread until one can.
        bool startThread();
        void run();

        std::thread _thread;
        std::deque<Task> _tasks;
        std::deque<CompletionRecord> _completions;  // one per task, same order
        // The scheduler of the task running now; null once forgotten.
        Scheduler* _runningScheduler = nullptr;
        std::mutex _mutex;  // guards both queues, _runningScheduler and _stop
        std::condition_variable _wake;
        bool _stop = false;
    };

    BackgroundTaskPool() = default;

    // Built in order 0, 1, 2 and destroyed in reverse.
    Worker _workers[TYPE_COUNT];

    static BackgroundTaskPool* s_instance;
};

}  // namespace mosaic
