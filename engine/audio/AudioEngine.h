// The audio interface the rest of the system uses: plays sound files by path
// and hands out integer audio ids, keeps the table of live instances with an
// engine-wide limit of 24 and optional per-profile limits, and owns the four
// worker threads on which the OpenAL back end decodes files. The back end and
// the workers are made on first use. Engine thread only (postTask and the
// worker pool are safe from any thread).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace mosaic {

class Scheduler;

namespace experimental {

class AudioEngineImpl;

// Limits for the plays made under one name.
class AudioProfile {
public:
    std::string name;
    // 0: no limit.
    std::uint32_t maxInstances = 0;
    // Seconds that must pass between two plays under the profile.
    double minDelay = 0.0;
};

enum class AudioInstanceState {
    Starting = 0,  // the back end has not started the source yet
    Playing = 1,
    Paused = 2,
};

class AudioEngine {
public:
    static constexpr int INVALID_AUDIO_ID = -1;
    static constexpr double TIME_DELAY_PRECISION = 0.0001;
    static constexpr int MAX_INSTANCES = 24;

    // Starts one instance of the file; INVALID_AUDIO_ID when refused or
    // failed. Without a profile no per-profile limit applies.
    static int play(const std::string& filePath, bool loop = false, float volume = 1.0f,
                    const AudioProfile* profile = nullptr);
    // Decodes the file ahead of its first play; the callback (may be empty)
    // receives true when it is ready to play, false when it failed.
    static void preload(const std::string& filePath,
                        const std::function<void(bool)>& callback = nullptr);
    // Pauses one playing instance (false when the id is not live or not
    // playing); resume undoes only such a pause. resumeAll leaves an
    // instance paused this way alone: a sound the game stopped must not
    // start again when the application comes back to the front.
    static bool pause(int audioID);
    static bool resume(int audioID);
    static void pauseAll();
    // Resumes exactly the instances the last pauseAll paused.
    static void resumeAll();
    // Destroys the worker pool (queued decodings are dropped) and the back
    // end, and forgets the live instances.
    static void shutdown();

    // The director that owns the scheduler is ending (its destructor calls
    // this): the back end stops posting to it, and a decoding that ends
    // later delivers nothing. Does nothing without a back end.
    static void forgetScheduler(Scheduler* scheduler);

    // --- Used by the back end ---
    // Forgets a live id: its instance has ended.
    static void removeInstance(int audioID);
    // The back end has started the id's source (engine thread).
    static void markInstancePlaying(int audioID);
    // Runs the task on a worker thread; dropped when there are no workers.
    static void postTask(std::function<void()> task);
    static bool ensureInitialised();

    // --- Read-only views (diagnostics and tests) ---
    static int getInstanceCount();
    // False when the id is not live.
    static bool getInstanceState(int audioID, AudioInstanceState* state);
    // The back end, or null before first use and after shutdown.
    static AudioEngineImpl* getImpl();
};

}  // namespace experimental
}  // namespace mosaic
