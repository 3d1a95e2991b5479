// CPU per frame on the play screen with keys flying: the game's GameScene
// (question 0 of the real levels, past the tutorial) in this process, drawn
// offscreen by Mesa, the director driven with fixed 1/60 s deltas and a key
// tapped every fourth frame through the GL view (a home key flies to the
// first free slot, a placed one flies home; the answer is never completed),
// so two or three keys are always in flight.
// Per frame it reports:
//   engine_ms   the main thread's CPU time outside GL calls (the engine's own
//               work: scheduler, actions, visit, batching, vertex filling),
//   gl_ms       the main thread's CPU time inside the GL calls and the
//               present (Mesa's front end: state validation, vertex
//               processing, binning),
//   gl_offcpu_ms  wall time inside GL calls with the main thread off the
//               CPU (waits for llvmpipe's rasteriser threads, or other
//               programs' turns on a busy machine),
//   thread_ms   the main thread's CPU time, both together (measured over
//               frames without the timing table): the upper bound of
//               engine_ms, which depends on how well the timings' own cost
//               is taken off,
//   process_ms  the whole process's CPU time (llvmpipe's rasteriser threads
//               too),
// and GL calls per frame. Target: under 2 ms of engine CPU per frame.
// A second benchmark draws the idle screen back to back for 10,000 frames
// and reports the heap and resident memory along the way.
// The floor is mosaic-gl-baseline's frame (60 textured quads, one draw).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "core/Director.h"
#include "core/RandomEngine.h"
#include "game/GameScene.h"
#include "game/KGame.h"
#include "game/Key.h"
#include "kit/GLSurface.h"
#include "kit/TemporaryFolders.h"
#include "platform/GLView.h"
#include "platform/UserDefault.h"
#include "proj.ios/PlatformBackend.h"
#include "proj.ios/RecordingPlatform.h"
#include "renderer/GL.h"
#include "tools/HeadlessGame.h"

using namespace mosaic;

namespace {

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double processCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// --- Time inside GL ---
// Every GL call of the engine goes through the table; this one takes the
// thread's CPU time and the wall time around each call and passes it on to
// the driver. Wall time alone would count the waits for the rasteriser
// threads (a map of a buffer they still read) as work.
const gl::Functions* s_driver = nullptr;
double s_glCpuMs = 0.0;
double s_glWallMs = 0.0;
long s_glCalls = 0;

struct InGL {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    double cpu = threadCpuMs();
    ~InGL() {
        s_glCpuMs += threadCpuMs() - cpu;
        s_glWallMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count();
        ++s_glCalls;
    }
};

// What one timing costs the thread (two clock reads and the sums): taken off
// the figures, as about half of it falls inside the timed span.
double timingCostMs() {
    constexpr int kRounds = 20000;
    const double start = threadCpuMs();
    for (int i = 0; i < kRounds; ++i) {
        InGL timing;
    }
    return (threadCpuMs() - start) / kRounds;
}

#define MOSAIC_TIMED_GL(ret, name, params, args) \
    ret GL_APIENTRY timed##name params {         \
        InGL timing;                             \
        return s_driver->name args;              \
    }
MOSAIC_GL_FUNCTIONS(MOSAIC_TIMED_GL)
#undef MOSAIC_TIMED_GL

gl::Functions timedFunctions() {
    gl::Functions table{};
#define MOSAIC_FILL_GL(ret, name, params, args) table.name = &timed##name;
    MOSAIC_GL_FUNCTIONS(MOSAIC_FILL_GL)
#undef MOSAIC_FILL_GL
    return table;
}

// The offscreen surface as the director's view; presenting is timed as GL.
class BenchView : public GLView {
public:
    static BenchView* create(kit::GLSurface* surface, int width, int height) {
        auto* view = new BenchView(surface, width, height);
        view->autorelease();
        return view;
    }
    void end() override { release(); }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {
        InGL timing;
        _surface->present();
    }
    void setIMEKeyboardState(bool) override {}

private:
    BenchView(kit::GLSurface* surface, int width, int height) : _surface(surface) {
        setFrameSize(float(width), float(height));
        setDesignResolutionSize(800.0f, float(height) * 800.0f / float(width), ResolutionPolicy::FIXED_WIDTH);
    }
    kit::GLSurface* _surface;
};

std::string resourceFolder() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) return "resources/";
    path[n] = '\0';
    std::string text(path);
    return text.substr(0, text.find_last_of('/') + 1) + "resources/";
}

// The play screen (question 0, past the tutorial) running in this process
// on an offscreen surface of the given size, until destroyed.
class PlayScreen {
public:
    PlayScreen(int width, int height) {
        _surface = tools::makeOffscreenSurface("PlayScreenBench", width, height);
        if (!_surface) {
            _error = "no GL ES 2 context";
            return;
        }
        PlatformBackend::install(std::make_shared<RecordingPlatform>());
        RandomEngine::shared().seed(30);
        _view = BenchView::create(_surface.get(), width, height);
        _director = headlessgame::start(std::make_shared<kit::TemporaryFolders>(resourceFolder()), _view);
        KGame::getInstance()->soundEnabled = false;
        UserDefault::getInstance()->setBoolForKey("tut_shown", true);
        _scene = GameScene::createScene(-1);
        if (!_scene) {
            _error = "the play screen could not be built";
            return;
        }
        _director->startWithScene(_scene);
    }

    ~PlayScreen() {
        if (!_director) return;
        headlessgame::end(_director);
        PlatformBackend::install(nullptr);
    }

    // Null when the screen runs; else why it does not.
    const char* error() const { return _error; }

    // One frame of 1/60 s.
    void runFrame() { _director->runFrameWithDelta(1.0f / 60.0f); }

    // Taps the next key in turn: out while fewer than all but one slot are
    // filled, else a placed one home.
    void flyAKey() {
        const auto& keys = _scene->getKeys();
        if (keys.empty()) return;
        int placed = 0;
        for (Key* key : keys) placed += key->isMoved() ? 1 : 0;
        const bool sendOut = placed + 1 < int(_scene->getAnswerSlots().size());
        for (size_t tried = 0; tried < keys.size(); ++tried) {
            Key* key = keys.at(_nextKey++ % keys.size());
            if (key->isVisible() && key->isMoved() != sendOut) {
                tap(key);
                return;
            }
        }
    }

private:
    void tap(Node* node) {
        const Size size = node->getContentSize();
        const Vec2 ui = _director->convertToUI(node->convertToWorldSpace(Vec2(size.width / 2, size.height / 2)));
        const Vec2 pixels = _view->convertUIToFrame(ui);
        float x = pixels.x;
        float y = pixels.y;
        intptr_t id = ++_touch;
        _view->handleTouchesBegin(1, &id, &x, &y);
        _view->handleTouchesEnd(1, &id, &x, &y);
    }

    std::unique_ptr<kit::GLSurface> _surface;
    Director* _director = nullptr;
    BenchView* _view = nullptr;
    GameScene* _scene = nullptr;
    const char* _error = nullptr;
    intptr_t _touch = 0;
    size_t _nextKey = 0;
};

void BM_PlayScreenFrameWithKeysFlying(benchmark::State& state) {
    PlayScreen screen(int(state.range(0)), int(state.range(1)));
    if (screen.error()) {
        state.SkipWithError(screen.error());
        return;
    }
    long frame = 0;
    auto runFrame = [&] {
        if (frame++ % 4 == 0) screen.flyAKey();
        screen.runFrame();
    };
    // The experience bar's fill, the programs and glyphs of the first frames.
    for (int i = 0; i < 120; ++i) runFrame();

    // The main thread's CPU per frame, untouched by the timing table.
    constexpr int kPlainFrames = 300;
    const double plain0 = threadCpuMs();
    for (int i = 0; i < kPlainFrames; ++i) runFrame();
    const double plainThreadMs = (threadCpuMs() - plain0) / kPlainFrames;

    const double cost = timingCostMs();
    s_driver = &gl::functions();
    const gl::Functions timed = timedFunctions();
    const gl::Functions* previous = gl::setFunctions(&timed);
    s_glCpuMs = s_glWallMs = 0.0;
    s_glCalls = 0;
    long frames = 0;
    const double process0 = processCpuMs();
    const double timedThread0 = threadCpuMs();
    for (auto _ : state) {
        runFrame();
        ++frames;
    }
    const double processMs = processCpuMs() - process0;
    const double timedThreadMs = threadCpuMs() - timedThread0;
    gl::setFunctions(previous);

    const double n = double(frames > 0 ? frames : 1);
    const double glCpu = std::max(0.0, s_glCpuMs - 0.5 * cost * double(s_glCalls)) / n;
    // From the same frames as the GL figure: the thread's CPU less the
    // timings' own cost and the time inside GL (the plain frames differ).
    const double timedEngine = (timedThreadMs - cost * double(s_glCalls)) / n - glCpu;
    state.counters["engine_ms"] = std::max(0.0, timedEngine);
    state.counters["gl_ms"] = glCpu;
    state.counters["gl_offcpu_ms"] = std::max(0.0, s_glWallMs - s_glCpuMs) / n;
    state.counters["thread_ms"] = plainThreadMs;
    state.counters["process_ms"] = processMs / n;
    state.counters["gl_calls"] = double(s_glCalls) / n;
}
// Bytes the allocator has handed out (the arena's and the mapped blocks'):
// llvmpipe's queued frames live there.
double heapInUseMb() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

double residentMb() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The idle play screen drawn back to back, as fast as the main thread can
// present, for 10,000 frames (what a test or a tool does on the offscreen
// surface): the heap and the resident memory at the start, after 1,000
// frames, at their highest (sampled every 100 frames) and at the end.
// Flat figures mean presented frames do not pile up in the driver.
void BM_PlayScreenMemoryOverTenThousandFrames(benchmark::State& state) {
    PlayScreen screen(int(state.range(0)), int(state.range(1)));
    if (screen.error()) {
        state.SkipWithError(screen.error());
        return;
    }
    for (auto _ : state) {
        // The programs, glyphs and the experience bar's fill.
        for (int i = 0; i < 120; ++i) screen.runFrame();
        const double heapStart = heapInUseMb();
        const double rssStart = residentMb();
        double heapAt1000 = 0.0;
        double rssAt1000 = 0.0;
        double heapPeak = heapStart;
        double rssPeak = rssStart;
        for (int frame = 1; frame <= 10000; ++frame) {
            screen.runFrame();
            if (frame % 100 == 0) {
                heapPeak = std::max(heapPeak, heapInUseMb());
                rssPeak = std::max(rssPeak, residentMb());
            }
            if (frame == 1000) {
                heapAt1000 = heapInUseMb();
                rssAt1000 = residentMb();
            }
        }
        state.counters["heap_MB_start"] = heapStart;
        state.counters["heap_MB_1000"] = heapAt1000;
        state.counters["heap_MB_peak"] = heapPeak;
        state.counters["heap_MB_10000"] = heapInUseMb();
        state.counters["rss_MB_start"] = rssStart;
        state.counters["rss_MB_1000"] = rssAt1000;
        state.counters["rss_MB_peak"] = rssPeak;
        state.counters["rss_MB_10000"] = residentMb();
    }
}
BENCHMARK(BM_PlayScreenMemoryOverTenThousandFrames)->Args({800, 1280})->Iterations(1)->Unit(benchmark::kSecond);

// The program's default window (400 x 640 pixels), then the design size.
BENCHMARK(BM_PlayScreenFrameWithKeysFlying)
    ->Args({400, 640})
    ->Args({800, 1280})
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
