// The memory a video takes while it waits paused at its start: the FFmpeg
// playback opens a generated video (4096 x 4096 and 1920 x 1080 pictures)
// and its worker decodes ahead as far as it may. The counters: the most
// bytes of decoded pictures the queue held (queue_MB), how much the
// process's resident memory grew once the worker came to rest
// (resident_growth_MB), and one picture's size for scale (picture_MB). The
// time is how long the worker took to come to rest.
#include "kit/ffmpeg/FFmpegVideoPlayback.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "kit/Clock.h"
#include "kit/TemporaryFolders.h"
#include "tools/TestVideo.h"

namespace {

using WallClock = std::chrono::steady_clock;

double residentMb() {
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A generated video of one size, in temporary folders that go with it.
struct Video {
    kit::TemporaryFolders folders;
    std::string path;
    bool made = false;

    Video(int width, int height) {
        testvideo::Options options;
        options.width = width;
        options.height = height;
        options.fps = 25;
        options.seconds = 1.0;
        options.sound = false;
        path = folders.base() + "video" + std::to_string(width) + "x" + std::to_string(height) + ".mkv";
        made = testvideo::writeTestVideo(path, options);
    }
};

void pausedAtTheStart(benchmark::State& state) {
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    const Video video(width, height);
    if (!video.made) {
        state.SkipWithError("FFmpeg cannot write the test video");
        return;
    }
    double queueMb = 0.0;
    double growthMb = 0.0;
    for (auto _ : state) {
        const double before = residentMb();
        auto clock = std::make_shared<kit::ManualClock>(0.0);
        auto playback = std::make_unique<kit::FFmpegVideoPlayback>(clock);
        playback->open("file:" + video.path);
        // At rest: the queue has not grown for half a second.
        size_t peak = 0;
        WallClock::time_point grew = WallClock::now();
        const WallClock::time_point deadline = grew + std::chrono::seconds(30);
        while (WallClock::now() < deadline && WallClock::now() - grew < std::chrono::milliseconds(500)) {
            if (playback->update().failed) {
                state.SkipWithError(playback->error().c_str());
                return;
            }
            if (playback->peakQueuedPictureBytes() > peak) {
                peak = playback->peakQueuedPictureBytes();
                grew = WallClock::now();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        queueMb = double(peak) / (1024.0 * 1024.0);
        growthMb = residentMb() - before;
        state.PauseTiming();
        playback.reset();
        state.ResumeTiming();
    }
    state.counters["picture_MB"] = double(width) * height * 4 / (1024.0 * 1024.0);
    state.counters["queue_MB"] = queueMb;
    state.counters["resident_growth_MB"] = growthMb;
}

}  // namespace

BENCHMARK(pausedAtTheStart)
    ->Args({4096, 4096})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

BENCHMARK_MAIN();
