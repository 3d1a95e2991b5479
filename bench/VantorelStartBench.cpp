// Cold start of the game program: the real vantorel, offscreen, each run a
// fresh process with a fresh user folder.
//  - to its first drawn frame (the start scene) of a new player, and
//  - to the first frame of the play screen of a returning player (defaults
//    with an account and no terms due), which passes the 2 s splash and the
//    launch preloading first.
// Mesa can keep compiled shaders in a disk cache, which the game keeps off
// unless the user sets it (kit/ShaderCache.h): the plain runs are the
// game's own, every shader compiled by LLVM at each start. The runs named
// WarmDriverCache and the baseline set a cache folder, shared and warmed by
// an untimed run first, as on a machine that has run the game before with
// the cache set; the first-launch run sets an empty one each time.
// Times are taken two ways: from exec as this program sees the line arrive
// on the pipe (dynamic loading included), and as the program reports them
// (from its static initialisation, after loading). Peak RSS is the child's
// ru_maxrss over the whole run. Targets: first frame under 300 ms, peak RSS
// under 120 MB. The same is measured for mosaic-gl-baseline, an SDL2 + GL ES 2
// program that does nothing else: the part of the figures that is Mesa's.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string programPath(const char* name = "vantorel") {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return name;
    self[length] = '\0';
    std::string path(self);
    return path.substr(0, path.rfind('/') + 1) + name;
}

// A returning player: an account, a cohort, the terms accepted.
const char* const kReturningDefaults = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>cohortNumber</key><integer>3</integer>
  <key>user_account</key><string>guest</string>
  <key>show_terms</key><false/>
</dict>
</plist>
)";

struct Run {
    bool ok = false;
    double firstFrameMs = 0;      // from exec, seen here
    double playFrameMs = 0;       // from exec, seen here (0: none)
    double reportedFirstMs = 0;   // as the program reports it
    double reportedPlayMs = 0;
    double peakRssMb = 0;
};

// The shader cache the warm runs share, removed at exit. Never destroyed:
// the exit handler, registered while it is being made, runs after the
// destructor of a plain static would have.
const std::string& sharedShaderCache() {
    static const std::string* const folder = [] {
        char pattern[] = "/tmp/vantorel-bench-shaders-XXXXXX";
        if (!mkdtemp(pattern)) {
            std::fprintf(stderr, "VantorelStartBench: cannot make a shader cache folder, runs share none\n");
            return new std::string(std::string("/tmp/vantorel-bench-no-cache-") + std::to_string(getpid()));
        }
        std::atexit([] { std::system(("rm -rf '" + sharedShaderCache() + "'").c_str()); });
        return new std::string(pattern);
    }();
    return *folder;
}

// The GL driver's shader cache of a run: none set (the game keeps it off),
// a folder shared by the runs and warmed, or an empty folder of its own.
enum class DriverCache { Unset, Warm, Empty };

Run startOnce(const std::string& program, int frames, bool returningPlayer, DriverCache cache) {
    Run run;
    char home[] = "/tmp/vantorel-bench-XXXXXX";
    if (!mkdtemp(home)) return run;
    const std::string base(home);
    if (returningPlayer) {
        mkdir((base + "/config").c_str(), 0700);
        mkdir((base + "/config/mosaic").c_str(), 0700);
        std::ofstream(base + "/config/mosaic/defaults.plist") << kReturningDefaults;
    }
    // LP_NUM_THREADS is passed on as this program got it (unset: llvmpipe
    // starts a thread per core, as a player's machine would).
    std::vector<std::string> env = {"HOME=" + base, "XDG_DATA_HOME=" + base + "/data",
                                    "XDG_CONFIG_HOME=" + base + "/config", "XDG_CACHE_HOME=" + base + "/cache",
                                    "XDG_RUNTIME_DIR=" + base, "SDL_VIDEODRIVER=offscreen",
                                    "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null"};
    if (cache != DriverCache::Unset) {
        env.push_back("MESA_SHADER_CACHE_DIR=" + (cache == DriverCache::Warm ? sharedShaderCache() : base + "/shaders"));
    }
    if (const char* threads = getenv("LP_NUM_THREADS")) env.push_back(std::string("LP_NUM_THREADS=") + threads);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string framesText = std::to_string(frames);
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("--frames"), framesText.data(),
                               nullptr};
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto spawnedAt = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned == 0) {
        // Lines are timed as they arrive (the program flushes after each).
        std::string pending;
        char buffer[4096];
        for (;;) {
            const ssize_t got = read(out[0], buffer, sizeof buffer);
            if (got <= 0) break;
            const std::chrono::duration<double, std::milli> at = std::chrono::steady_clock::now() - spawnedAt;
            pending.append(buffer, static_cast<size_t>(got));
            size_t end;
            while ((end = pending.find('\n')) != std::string::npos) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                double reported = 0;
                if (std::sscanf(line.c_str(), "vantorel: first frame after %lf ms", &reported) == 1 ||
                    std::sscanf(line.c_str(), "gl-baseline: first frame after %lf ms", &reported) == 1) {
                    run.firstFrameMs = at.count();
                    run.reportedFirstMs = reported;
                } else if (std::sscanf(line.c_str(), "vantorel: first play frame after %lf ms", &reported) == 1) {
                    run.playFrameMs = at.count();
                    run.reportedPlayMs = reported;
                }
            }
        }
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            run.peakRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
            run.ok = run.firstFrameMs > 0 && (!returningPlayer || run.playFrameMs > 0);
        }
    }
    close(out[0]);
    std::system(("rm -rf '" + base + "'").c_str());
    return run;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The iteration time is the exec-to-frame time; the counters give medians
// of both measures and the highest peak RSS seen.
void report(benchmark::State& state, const std::vector<Run>& runs, bool play) {
    std::vector<double> fromExec, reported;
    double rss = 0;
    for (const Run& run : runs) {
        fromExec.push_back(play ? run.playFrameMs : run.firstFrameMs);
        reported.push_back(play ? run.reportedPlayMs : run.reportedFirstMs);
        rss = std::max(rss, run.peakRssMb);
    }
    state.counters["exec_to_frame_ms"] = median(fromExec);
    state.counters["reported_ms"] = median(reported);
    state.counters["peak_rss_MB"] = rss;
}

// Starts the program once per iteration (after one untimed start when the
// shader cache is shared, to warm it) and times it to the frame asked for.
void measure(benchmark::State& state, const std::string& program, int frames, bool play, DriverCache cache) {
    if (cache == DriverCache::Warm) startOnce(program, frames, play, cache);
    std::vector<Run> runs;
    for (auto _ : state) {
        const Run run = startOnce(program, frames, play, cache);
        if (!run.ok) {
            state.SkipWithError((program + (play ? " did not report a frame of the play screen"
                                                 : " did not report its first frame")).c_str());
            return;
        }
        state.SetIterationTime((play ? run.playFrameMs : run.firstFrameMs) / 1000.0);
        runs.push_back(run);
    }
    report(state, runs, play);
}

// As the game starts for a player: the driver's cache off.
void BM_ColdStartToFirstFrame(benchmark::State& state) {
    measure(state, programPath(), 30, false, DriverCache::Unset);
}
BENCHMARK(BM_ColdStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

// With the cache set by the user and warm: what the cache would save.
void BM_ColdStartToFirstFrameWarmDriverCache(benchmark::State& state) {
    measure(state, programPath(), 30, false, DriverCache::Warm);
}
BENCHMARK(BM_ColdStartToFirstFrameWarmDriverCache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

// The very first launch with the cache set: no compiled shader kept
// anywhere, and each one written to it.
void BM_FirstLaunchToFirstFrame(benchmark::State& state) {
    measure(state, programPath(), 30, false, DriverCache::Empty);
}
BENCHMARK(BM_FirstLaunchToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The floor: an SDL2 + GL ES 2 program that only makes its context, one
// program and one texture and presents one frame (mosaic-gl-baseline).
void BM_BaselineSdlGlStartToFirstFrame(benchmark::State& state) {
    measure(state, programPath("mosaic-gl-baseline"), 1, false, DriverCache::Warm);
}
BENCHMARK(BM_BaselineSdlGlStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

// 200 frames at the display's pace: the 2 s splash, the launch work and
// the first frames of the play screen.
void BM_ColdStartToFirstPlayFrame(benchmark::State& state) {
    measure(state, programPath(), 200, true, DriverCache::Unset);
}
BENCHMARK(BM_ColdStartToFirstPlayFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ColdStartToFirstPlayFrameWarmDriverCache(benchmark::State& state) {
    measure(state, programPath(), 200, true, DriverCache::Warm);
}
BENCHMARK(BM_ColdStartToFirstPlayFrameWarmDriverCache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
