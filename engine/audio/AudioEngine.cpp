// The audio facade: instance table, limits and the decoding worker pool.
#include "audio/AudioEngine.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>
#include <vector>

#include "audio/ios/AudioEngineImpl.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "platform/FileUtils.h"

namespace mosaic {
namespace experimental {

namespace {

// --- Worker pool ---

// Four threads running queued tasks; tasks still queued when the pool is
// destroyed are dropped without running.
class AudioWorkerPool {
public:
    // Throws std::system_error when a thread cannot be started (after
    // joining the ones that were).
    explicit AudioWorkerPool(int threadCount) {
        // Threads start here in the body, when every member is already constructed, since
        // threadLoop uses the mutex, condition and flag at once. If a start throws, the destructor
        // of the half-built pool won't run, and destroying a joinable std::thread ends the
        // process, so the catch joins them first.
        try {
            for (int index = 0; index < threadCount; ++index) {
                _workers.emplace_back([this] { threadLoop(); });
            }
        } catch (...) {
            stopAndJoin();
            throw;
        }
    }

    ~AudioWorkerPool() {
        stopAndJoin();
        // Dropped here, on the destroying thread, after every worker ended.
        _taskQueue.clear();
    }

    void post(std::function<void()> task) {
        {
            // The lock ends before the notify, so the woken worker does not at once block on a
            // mutex still held here.
            std::lock_guard<std::mutex> lock(_queueMutex);
            _taskQueue.push_back(std::move(task));
        }
        _taskCondition.notify_one();
    }

private:
    void stopAndJoin() {
        {
            std::lock_guard<std::mutex> lock(_queueMutex);
            // Set under the mutex: otherwise a worker that has just found nothing to do, but is
            // not yet asleep, could miss the wake-up and never be joined.
            _stop = true;
        }
        _taskCondition.notify_all();
        // Waits for tasks already running to finish, so the pool must not be destroyed from one of
        // its own tasks.
        for (auto& worker : _workers) worker.join();
    }

    void threadLoop() {
        for (;;) {
            // Declared inside the loop so that whatever a task captured is released before the
            // worker waits again.
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(_queueMutex);
                _taskCondition.wait(lock, [this] { return _stop || !_taskQueue.empty(); });
                // Tested before the queue is looked at, so stopping wins over waiting work: with 4
                // tasks running and 10 queued, the 4 finish and the 10 stay in the queue.
                if (_stop) return;
                task = std::move(_taskQueue.front());
                _taskQueue.pop_front();
            }
            // Runs with the mutex released, so other workers can take tasks and a task can itself
            // post. An exception escaping a task would end the process.
            task();
        }
    }

    std::vector<std::thread> _workers;
    std::deque<std::function<void()>> _taskQueue;
    std::mutex _queueMutex;
    std::condition_variable _taskCondition;
    bool _stop = false;
};

// --- Facade state ---

struct ProfileRecord {
    AudioProfile profile;
    // Ids of the instances now alive under this profile; the length is what is held against
    // maxInstances.
    std::vector<int> audioIDs;
    // In seconds; 0 stands for not played yet.
    double lastPlayTime = 0.0;
};

struct AudioInstanceInfo {
    // Null when played without a profile. Points into the profile registry and is not owned.
    ProfileRecord* profileRecord = nullptr;
    AudioInstanceState state = AudioInstanceState::Starting;
    // Paused by pauseAll rather than by its own pause: only these resume
    // with resumeAll.
    bool pausedByPauseAll = false;
};

constexpr int kWorkerThreadCount = 4;

// No lock guards these two pointers or the registries below, so calls that change them belong on
// one thread.
AudioEngineImpl* s_audioEngineImpl = nullptr;
AudioWorkerPool* s_threadPool = nullptr;
// The registries are never destroyed: the application object shuts the
// engine down from its own static destructor, and statics of different
// files are destroyed in no fixed order (the program's own files, built
// first, are destroyed last), so they must outlive every static.
std::unordered_map<int, AudioInstanceInfo>& audioIDInfoMap() {
    static auto* const map = new std::unordered_map<int, AudioInstanceInfo>();
    return *map;
}
// Records are never removed, so the pointers instances hold stay valid.
std::unordered_map<std::string, ProfileRecord>& audioPathProfileRecordMap() {
    // Keyed by profile name. A rehash of an unordered_map does not move its elements, so growth
    // keeps the pointers valid too.
    static auto* const map = new std::unordered_map<std::string, ProfileRecord>();
    return *map;
}

}  // namespace

// The back end and the pool are made separately, and a later call retries whichever is missing.
// The result speaks for the back end only: true can come with no pool.
bool AudioEngine::ensureInitialised() {
    if (!s_audioEngineImpl) {
        s_audioEngineImpl = new (std::nothrow) AudioEngineImpl();
        if (!s_audioEngineImpl) return false;
        if (!s_audioEngineImpl->init()) {
            s_audioEngineImpl->release();
            s_audioEngineImpl = nullptr;
            return false;
        }
    }
    if (!s_threadPool) {
        try {
            s_threadPool = new AudioWorkerPool(kWorkerThreadCount);
        } catch (const std::exception& error) {
            mosaic::log("AudioEngine::ensureInitialised: cannot start the worker threads: %s",
                        error.what());
        }
    }
    return true;
}

int AudioEngine::play(const std::string& filePath, bool loop, float volume,
                      const AudioProfile* profile) {
    if (!ensureInitialised()) return INVALID_AUDIO_ID;

    if (!FileUtils::getInstance()->isFileExist(filePath)) {
        mosaic::log("AudioEngine::play: %s does not exist", filePath.c_str());
        return INVALID_AUDIO_ID;
    }

    ProfileRecord* record = nullptr;
    if (profile) {
        // Creates the record on first use and takes over the caller's profile each time, before
        // the limits are checked, so even a refused play updates them.
        record = &audioPathProfileRecordMap()[profile->name];
        record->profile = *profile;
    }

    if (audioIDInfoMap().size() >= static_cast<size_t>(MAX_INSTANCES)) {
        mosaic::log("Fail to play %s cause by limited max instance of AudioEngine",
                    filePath.c_str());
        return INVALID_AUDIO_ID;
    }
    if (record) {
        // A maxInstances of 0 means no limit. With 2, a third play is refused until removeInstance
        // drops one of the two ids.
        if (record->profile.maxInstances != 0 &&
            record->audioIDs.size() >= record->profile.maxInstances) {
            mosaic::log("Fail to play %s cause by limited max instance of AudioProfile",
                        filePath.c_str());
            return INVALID_AUDIO_ID;
        }
        // With both values above the precision, minDelay 0.5 and a last play at 10.0, a call at
        // 10.4 is refused and one at 10.6 passes.
        if (record->profile.minDelay > TIME_DELAY_PRECISION &&
            record->lastPlayTime > TIME_DELAY_PRECISION &&
            utils::getTimeInSeconds() - record->lastPlayTime <= record->profile.minDelay) {
            mosaic::log("Fail to play %s cause by limited minimum delay", filePath.c_str());
            return INVALID_AUDIO_ID;
        }
    }

    // NaN compares false with everything, so it would slip through both clamps below.
    if (std::isnan(volume)) {
        volume = 1.0f;
    } else if (volume > 1.0f) {
        volume = 1.0f;
    } else if (volume < 0.0f) {
        volume = 0.0f;
    }

    int audioID = s_audioEngineImpl->play(filePath, loop, volume);
    if (audioID == INVALID_AUDIO_ID) return INVALID_AUDIO_ID;

    AudioInstanceInfo& info = audioIDInfoMap()[audioID];
    info.state = AudioInstanceState::Starting;
    info.profileRecord = record;
    if (record) {
        // Noted only for plays that started, so refused attempts do not prolong the delay.
        record->lastPlayTime = utils::getTimeInSeconds();
        record->audioIDs.push_back(audioID);
    }
    return audioID;
}

void AudioEngine::preload(const std::string& filePath, const std::function<void(bool)>& callback) {
    ensureInitialised();
    if (!s_audioEngineImpl) return;

    if (!FileUtils::getInstance()->isFileExist(filePath)) {
        mosaic::log("AudioEngine::preload: %s does not exist", filePath.c_str());
        // Called before preload returns, on the caller's thread.
        if (callback) callback(false);
        return;
    }
    s_audioEngineImpl->preload(filePath, callback);
}

bool AudioEngine::pause(int audioID) {
    auto found = audioIDInfoMap().find(audioID);
    if (found == audioIDInfoMap().end() || found->second.state != AudioInstanceState::Playing) return false;
    // The back end needs no null check: an id is in the table only while it exists, as shutdown
    // clears both.
    s_audioEngineImpl->pause(audioID);
    found->second.state = AudioInstanceState::Paused;
    found->second.pausedByPauseAll = false;
    return true;
}

bool AudioEngine::resume(int audioID) {
    auto found = audioIDInfoMap().find(audioID);
    if (found == audioIDInfoMap().end() || found->second.state != AudioInstanceState::Paused) return false;
    s_audioEngineImpl->resume(audioID);
    found->second.state = AudioInstanceState::Playing;
    found->second.pausedByPauseAll = false;
    return true;
}

// Example: A plays, B was paused by its own call. Only A is marked here, so resumeAll wakes A and
// leaves B paused.
void AudioEngine::pauseAll() {
    for (auto& entry : audioIDInfoMap()) {
        if (entry.second.state == AudioInstanceState::Playing) {
            s_audioEngineImpl->pause(entry.first);
            entry.second.state = AudioInstanceState::Paused;
            entry.second.pausedByPauseAll = true;
        }
    }
}

void AudioEngine::resumeAll() {
    for (auto& entry : audioIDInfoMap()) {
        if (entry.second.state == AudioInstanceState::Paused && entry.second.pausedByPauseAll) {
            s_audioEngineImpl->resume(entry.first);
            entry.second.state = AudioInstanceState::Playing;
            entry.second.pausedByPauseAll = false;
        }
    }
}

// Can be repeated; a later play, preload or postTask builds both parts anew.
void AudioEngine::shutdown() {
    // The pool goes first: no decoding runs while the back end is taken apart.
    delete s_threadPool;
    s_threadPool = nullptr;
    if (s_audioEngineImpl) {
        s_audioEngineImpl->release();
        s_audioEngineImpl = nullptr;
    }
    // The instances died with the back end; a new back end hands out ids
    // from 0 again, which must not meet stale records.
    audioIDInfoMap().clear();
    // The records keep their profile and lastPlayTime, so a minimum delay still counts across a
    // restart.
    for (auto& entry : audioPathProfileRecordMap()) entry.second.audioIDs.clear();
}

void AudioEngine::forgetScheduler(Scheduler* scheduler) {
    if (s_audioEngineImpl) s_audioEngineImpl->forgetScheduler(scheduler);
}

// Frees the instance's place under both the global and the profile limit; an unknown id is
// ignored.
void AudioEngine::removeInstance(int audioID) {
    auto found = audioIDInfoMap().find(audioID);
    if (found == audioIDInfoMap().end()) return;
    if (ProfileRecord* record = found->second.profileRecord) {
        auto& ids = record->audioIDs;
        ids.erase(std::remove(ids.begin(), ids.end(), audioID), ids.end());
    }
    audioIDInfoMap().erase(found);
}

void AudioEngine::markInstancePlaying(int audioID) {
    auto found = audioIDInfoMap().find(audioID);
    // Only Starting moves on, so a repeated call cannot turn a paused instance back to Playing.
    if (found != audioIDInfoMap().end() && found->second.state == AudioInstanceState::Starting) {
        found->second.state = AudioInstanceState::Playing;
    }
}

void AudioEngine::postTask(std::function<void()> task) {
    ensureInitialised();
    // Without a back end or pool the task is dropped unrun.
    if (s_audioEngineImpl && s_threadPool) s_threadPool->post(std::move(task));
}

int AudioEngine::getInstanceCount() { return static_cast<int>(audioIDInfoMap().size()); }

bool AudioEngine::getInstanceState(int audioID, AudioInstanceState* state) {
    auto found = audioIDInfoMap().find(audioID);
    if (found == audioIDInfoMap().end()) return false;
    // A null state makes this a plain test of whether the id is known.
    if (state) *state = found->second.state;
    return true;
}

// Null before the first initialisation and after shutdown; asking does not create the back end.
AudioEngineImpl* AudioEngine::getImpl() { return s_audioEngineImpl; }

}  // namespace experimental
}  // namespace mosaic
