// N moving, rotating sprites from one sprite sheet, drawn by the engine and,
// side by side in the same run, by SDL2's own renderer (SDL_RenderCopyExF on
// an SDL window of the same offscreen GL ES size) as a peer. Per frame it
// measures the main thread's CPU time for the update, the visit, the
// batching and the submission of the draw calls (the GPU's work, finished
// with glFinish afterwards, is not counted) and the draw calls; a third
// scene holds sprites that never move. A table of both and their ratio per
// N follows Google Benchmark's report.
//
//   SpriteBench [benchmark flags]
//   SpriteBench --count engine|static|peer N FRAMES
//       Runs FRAMES frames with callgrind's instrumentation on (start
//       valgrind with --instr-atstart=no); bench/sprite_instructions.py
//       turns two such runs into instructions per sprite per frame.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <valgrind/callgrind.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerCustom.h"
#include "kit/GLSurface.h"
#include "nodes/Scene.h"
#include "renderer/GL.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"
#include "renderer/Sprite.h"
#include "renderer/SpriteFrame.h"
#include "renderer/SpriteFrameCache.h"
#include "tools/SpriteDemoScene.h"

namespace spritebench {

using mosaic::Director;
using mosaic::Sprite;
using mosaic::Vec2;

constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;
constexpr float DT = 1.0f / 60.0f;
// The sheet's frames the scenes use (neither rotated nor trimmed, so the
// peer can show them with a plain source rectangle).
const char* const FRAMES[] = {"red.png", "twotone.png", "panel.png"};

// Reads the CPU clock of the calling thread, so time spent asleep or work done on other threads
// does not count. The zero point is arbitrary: only differences between two readings mean
// anything.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// --- What moves: the same for the engine and the peer ---

struct Mover {
    // Position and velocity are in pixels and pixels per second, angle and spin in degrees and
    // degrees per second.
    float x, y, vx, vy, angle, spin;
    // Index into FRAMES and, in the peer, into _sources, which is filled in the same order.
    int frame;
};

// The fixed seed makes the result depend on n alone, so the engine's scenes and the peer start
// from identical sprites. Reordering the random draws below changes the motion in both.
std::vector<Mover> makeMovers(int n) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> px(0.0f, float(WIDTH)), py(0.0f, float(HEIGHT));
    std::uniform_real_distribution<float> speed(-120.0f, 120.0f), spin(-180.0f, 180.0f), angle(0.0f, 360.0f);
    std::vector<Mover> movers(static_cast<std::size_t>(n));
    // Turned from the start: the still scene then hands the driver the same
    // kind of geometry as the moving one.
    for (int i = 0; i < n; ++i) {
        const float x = px(rng), y = py(rng), vx = speed(rng), vy = speed(rng);
        // The 3 is the length of FRAMES and has to follow it. Sprites 0, 1, 2, 3 get frames 0, 1,
        // 2, 0, so neighbours in draw order differ in frame.
        movers[i] = Mover{x, y, vx, vy, angle(rng), spin(rng), i % 3};
    }
    return movers;
}

// Advances by the constant DT, never by measured time, so a run's motion does not depend on its
// speed. A sprite may overshoot an edge by up to 2 pixels (120 / 60): from x = 799 at vx = 120 it
// reaches 801, vx becomes -120, and the next step brings it back to 799.
inline void step(Mover& m) {
    m.x += m.vx * DT;
    m.y += m.vy * DT;
    if (m.x < 0.0f || m.x > float(WIDTH)) m.vx = -m.vx;
    if (m.y < 0.0f || m.y > float(HEIGHT)) m.vy = -m.vy;
    m.angle += m.spin * DT;
    // One correction is enough, because a step turns by at most 3 degrees (180 / 60): 359 + 3
    // gives 362, which wraps to 2.
    if (m.angle >= 360.0f) m.angle -= 360.0f;
    if (m.angle < 0.0f) m.angle += 360.0f;
}

// --- The engine ---

kit::GLSurface* engineSurface() {
    // Created on the first call and shared by all later ones. A failed creation is remembered too,
    // so callers must check for null.
    static std::unique_ptr<kit::GLSurface> surface = [] {
        kit::GLSurfaceOptions options;
        options.title = "SpriteBench engine";
        options.width = WIDTH;
        options.height = HEIGHT;
        options.visible = false;
        options.forceOffscreen = true;
        return kit::GLSurface::create(kit::GLSurfaceAttributes{}, options);
    }();
    return surface.get();
}

// Makes the folder once per process. The name ends in a slash because callers append file names
// directly; if no temporary folder can be made, the current directory serves instead.
std::string sheetFolder() {
    static const std::string folder = [] {
        // A writable array, since mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/spritebench-XXXXXX";
        const char* made = mkdtemp(pattern);
        return made ? std::string(made) + "/" : std::string("./");
    }();
    return folder;
}

// Sets the engine up on the first call and gives the same director, or the same null after a
// failure, from then on. The context is made current before the director, its view and the sheet
// are touched, as loading textures needs one.
Director* engineDirector() {
    static Director* director = [] {
        kit::GLSurface* surface = engineSurface();
        // The cast gives each return of the lambda the same type, which the deduced return type
        // requires.
        if (!surface || !surface->makeCurrent()) return static_cast<Director*>(nullptr);
        Director* made = Director::getInstance();
        made->setProjection(Director::Projection::TWO_D);
        made->setGLView(spritedemo::SurfaceView::create(WIDTH, HEIGHT));
        if (!spritedemo::loadSheet(sheetFolder())) return static_cast<Director*>(nullptr);
        return made;
    }();
    return director;
}

// Moves its sprites from the scheduler's per-frame update, as game code does.
class MoverLayer : public mosaic::Node {
public:
    // Builds one sprite per mover, keeping _sprites[i] paired with _movers[i], which update()
    // relies on. The layer comes back autoreleased, so the caller has to add it to a parent before
    // the pool is next cleared.
    static MoverLayer* create(int n, bool moving) {
        auto* layer = new MoverLayer();
        layer->_movers = makeMovers(n);
        for (const Mover& m : layer->_movers) {
            Sprite* sprite = Sprite::createWithSpriteFrameName(FRAMES[m.frame]);
            sprite->setPosition(Vec2(m.x, m.y));
            sprite->setRotation(m.angle);
            layer->addChild(sprite);
            layer->_sprites.push_back(sprite);
        }
        // Without this the scheduler does not call update(), and the sprites keep their starting
        // positions and angles.
        if (moving) layer->scheduleUpdate();
        layer->autorelease();
        return layer;
    }

    // Ignores the scheduler's delta and lets step() use DT, so that engine and peer follow the
    // same path.
    void update(float) override {
        for (std::size_t i = 0; i < _movers.size(); ++i) {
            Mover& m = _movers[i];
            step(m);
            _sprites[i]->setPosition(Vec2(m.x, m.y));
            _sprites[i]->setRotation(m.angle);
        }
    }

private:
    std::vector<Mover> _movers;
    std::vector<Sprite*> _sprites;  // held as children
};

// Main-thread CPU seconds of the frame's phases, from the director's events.
struct Phases {
    // Sums in seconds over many frames; mark is the clock reading at which the phase now being
    // timed began.
    double update = 0, visitAndRender = 0;
    double mark = 0;
};

// Puts one layer of n sprites on the shared director and times its frames through event listeners.
// Without a director the object stays empty, and ready() must be checked before frame(), finish()
// or drawCalls() is called.
class EngineScene {
public:
    EngineScene(int n, bool moving) : _director(engineDirector()) {
        if (!_director) return;
        listen(Director::EVENT_BEFORE_UPDATE, [this] { _phases.mark = threadSeconds(); });
        listen(Director::EVENT_AFTER_UPDATE, [this] { _phases.update += lap(); });
        // The scene renders each camera's pass right after visiting it, so
        // visiting and rendering are measured together.
        listen(Director::EVENT_BEFORE_DRAW, [this] { _phases.mark = threadSeconds(); });
        listen(Director::EVENT_AFTER_VISIT, [this] { _phases.visitAndRender += lap(); });
        engineSurface()->makeCurrent();
        mosaic::Scene* scene = mosaic::Scene::create();
        scene->addChild(MoverLayer::create(n, moving));
        // The director outlives each EngineScene, so only the first one starts it; later benchmark
        // cases find a scene running and replace it.
        if (_director->getRunningScene()) {
            _director->replaceScene(scene);
        } else {
            _director->startWithScene(scene);
        }
        frame();  // switches to the scene
        // Drops the references that building the scene left in the pool, so their release does not
        // land in a measured frame. It comes after the scene has been handed to the director and
        // switched in.
        mosaic::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        // Discards the times of the switching frame, which the listeners have already added to the
        // sums.
        resetPhases();
    }

    // The listeners' callbacks capture this object while the dispatcher lives on, so they have to
    // go before it does. The scene itself is left with the director until another replaces it.
    ~EngineScene() {
        if (!_director) return;
        for (mosaic::EventListenerCustom* listener : _listeners) {
            _director->getEventDispatcher()->removeEventListener(listener);
        }
    }
    bool ready() const { return _director != nullptr; }

    void frame() { _director->runFrameWithDelta(DT); }
    // Waits until the GPU has completed the frame, so that its backlog cannot slow the next one.
    // Callers do this after stopping the clock.
    void finish() { glFinish(); }
    std::size_t drawCalls() const { return _director->getRenderer()->getDrawnBatches(); }
    // Sums since the last reset.
    const Phases& phases() const { return _phases; }
    void resetPhases() { _phases = Phases(); }

private:
    // Wraps an action that needs no event argument and remembers the listener so the destructor
    // can remove it.
    void listen(const char* event, std::function<void()> action) {
        _listeners.push_back(_director->getEventDispatcher()->addCustomEventListener(
            event, [action](mosaic::EventCustom*) { action(); }));
    }
    // Returns the seconds since the mark and moves the mark to now, so consecutive laps neither
    // overlap nor leave a gap.
    double lap() {
        const double now = threadSeconds();
        const double seconds = now - _phases.mark;
        _phases.mark = now;
        return seconds;
    }

    Director* _director;
    Phases _phases;
    std::vector<mosaic::EventListenerCustom*> _listeners;
};

// --- The peer: SDL2's renderer ---

class SdlPeer {
public:
    // Each failing step returns early and leaves the remaining pointers null. The texture is the
    // last of the three SDL objects to be made, so ready() needs to test only that one.
    explicit SdlPeer(int n) : _movers(makeMovers(n)) {
        if (!engineDirector()) return;  // the sheet and the video subsystem
        // The hints are set before the renderer is created because SDL chooses the driver and its
        // batching and vsync modes at that point.
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
        _window = SDL_CreateWindow("SpriteBench peer", 0, 0, WIDTH, HEIGHT, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!_window) return;
        _renderer = SDL_CreateRenderer(_window, -1, SDL_RENDERER_ACCELERATED);
        if (!_renderer) return;
        mosaic::Image image;
        if (!image.loadFromFile(sheetFolder() + "sprite-demo-sheet.png")) return;
        _texture = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, image.getWidth(),
                                     image.getHeight());
        if (!_texture) return;
        // The pitch is four bytes per pixel with no padding between rows. SDL copies the pixels
        // during the call, so the local image may be destroyed afterwards.
        SDL_UpdateTexture(_texture, nullptr, image.getData(), image.getWidth() * 4);
        // The decoded pixels are premultiplied, as the engine draws them.
        SDL_SetTextureBlendMode(_texture, SDL_ComposeCustomBlendMode(
                                              SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                              SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                              SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD));
        // Filled in the order of FRAMES, so a mover's frame number picks the same picture here as
        // in the engine.
        for (const char* name : FRAMES) {
            const mosaic::Rect r =
                mosaic::SpriteFrameCache::getInstance()->getSpriteFrameByName(name)->getRectInPixels();
            _sources.push_back(SDL_Rect{int(r.origin.x), int(r.origin.y), int(r.size.width), int(r.size.height)});
        }
    }
    // Releases in reverse order of creation, as the texture belongs to the renderer and the
    // renderer to the window. The checks cover a constructor that stopped halfway.
    ~SdlPeer() {
        if (_texture) SDL_DestroyTexture(_texture);
        if (_renderer) SDL_DestroyRenderer(_renderer);
        if (_window) SDL_DestroyWindow(_window);
    }
    bool ready() const { return _texture != nullptr; }

    // Moves and draws in one loop, so the peer's time includes the motion just as the engine's
    // frame includes its update.
    void frame() {
        SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
        SDL_RenderClear(_renderer);
        for (Mover& m : _movers) {
            step(m);
            const SDL_Rect& src = _sources[std::size_t(m.frame)];
            // The mover's position is the sprite's centre, while SDL wants the top left corner: a
            // 40 x 20 frame at (100, 100) starts at (80, 90). The null centre passed below turns
            // it about the middle of this rectangle.
            const SDL_FRect dst{m.x - src.w * 0.5f, m.y - src.h * 0.5f, float(src.w), float(src.h)};
            SDL_RenderCopyExF(_renderer, _texture, &src, &dst, m.angle, nullptr, SDL_FLIP_NONE);
        }
        // With batching on, SDL only queues the copies. Flushing here turns them into GL calls
        // while the clock runs; otherwise that work would fall into finish(), which is not timed.
        SDL_RenderFlush(_renderer);
    }
    // glFinish acts on the current context, so it has to come before the switch. The engine's
    // context is restored last, for engine code that runs next.
    void finish() {
        glFinish();
        SDL_RenderPresent(_renderer);
        engineSurface()->makeCurrent();
    }

private:
    std::vector<Mover> _movers;
    std::vector<SDL_Rect> _sources;
    SDL_Window* _window = nullptr;
    SDL_Renderer* _renderer = nullptr;
    SDL_Texture* _texture = nullptr;
};

// --- Google Benchmark cases ---

template <class Scene>
void runFrames(benchmark::State& state, Scene& scene, bool countDraws) {
    // Returning before the loop marks the run as an error, and TableReporter skips such runs.
    if (!scene.ready()) {
        state.SkipWithError("no GL ES 2 context or sheet");
        return;
    }
    for (auto _ : state) {
        const double start = threadSeconds();
        scene.frame();
        // Reports only the CPU time of frame() as the iteration's time; finish() runs after the
        // reading. This needs UseManualTime() on each case, as registerCases() sets it.
        state.SetIterationTime(threadSeconds() - start);
        scene.finish();
    }
    // Only EngineScene has drawCalls() and phases(), so the branch must be discarded at compile
    // time for SdlPeer to build.
    if constexpr (std::is_same_v<Scene, EngineScene>) {
        if (countDraws) state.counters["drawCalls"] = double(scene.drawCalls());
        // Turns summed seconds into milliseconds per frame: 0.6 s over 120 iterations is 0.6 *
        // 1000 / 120 = 5 ms.
        const double perFrame = 1000.0 / double(state.iterations());
        state.counters["update_ms"] = scene.phases().update * perFrame;
        state.counters["visit_render_ms"] = scene.phases().visitAndRender * perFrame;
    }
    // TableReporter looks this counter up with at(), which throws if it is missing, and uses it as
    // the row key.
    state.counters["sprites"] = double(state.range(0));
}

void BM_EngineMoving(benchmark::State& state) {
    EngineScene scene(int(state.range(0)), true);
    runFrames(state, scene, true);
}

void BM_PeerMoving(benchmark::State& state) {
    SdlPeer peer(int(state.range(0)));
    runFrames(state, peer, false);
}

void BM_EngineStatic(benchmark::State& state) {
    EngineScene scene(int(state.range(0)), false);
    runFrames(state, scene, true);
}

// The names given here are the keys printTable() looks up, so both must change together. The
// iteration count is fixed, and lower for the largest scene to keep its run short.
void registerCases() {
    for (int n : {1000, 10000, 100000}) {
        const int iterations = n >= 100000 ? 30 : 120;
        benchmark::RegisterBenchmark("EngineMoving", BM_EngineMoving)->Arg(n)->UseManualTime()->Iterations(iterations)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("PeerMoving", BM_PeerMoving)->Arg(n)->UseManualTime()->Iterations(iterations)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("EngineStatic", BM_EngineStatic)->Arg(n)->UseManualTime()->Iterations(iterations)->Unit(benchmark::kMillisecond);
    }
}

// Keeps every run for the side-by-side table.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Skips failed runs, which lack the counters read below, and aggregates such as means,
            // which are not single measurements.
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            // The function name excludes the argument, so the sizes of one case share a key and
            // the sprite count tells them apart.
            const std::string name = run.run_name.function_name;
            const int n = int(run.counters.at("sprites").value);
            _msPerFrame[name][n] = run.GetAdjustedRealTime();
            for (const auto& [counterName, value] : run.counters) _counters[name][counterName][n] = value.value;
        }
    }

    // Rows follow the sizes recorded for EngineMoving; if a filter left that case out, only the
    // headings appear. Other missing values print as 0. A ratio above 1 means the peer took
    // longer: 3 ms against 2 ms gives 1.50.
    void printTable() const {
        std::printf("\nCPU ms per frame on the main thread (update, visit, batch, submit; the driver's work in the\n"
                    "GL calls included, the GPU's finishing not). The SDL2 peer runs with SDL's render batching on.\n");
        std::printf("%8s | %12s %8s %6s | %12s | %12s | %12s %6s\n", "sprites", "engine", "update", "draws",
                    "SDL2 peer", "peer/engine", "engine still", "draws");
        for (const auto& [n, engine] : at("EngineMoving")) {
            const double peer = value("PeerMoving", n);
            std::printf("%8d | %12.3f %8.3f %6.0f | %12.3f | %12.2f | %12.3f %6.0f\n", n, engine,
                        counter("EngineMoving", "update_ms", n), counter("EngineMoving", "drawCalls", n), peer,
                        engine > 0 ? peer / engine : 0.0, value("EngineStatic", n),
                        counter("EngineStatic", "drawCalls", n));
        }
    }

private:
    std::map<int, double> at(const std::string& name) const {
        auto it = _msPerFrame.find(name);
        return it == _msPerFrame.end() ? std::map<int, double>() : it->second;
    }
    double value(const std::string& name, int n) const {
        const std::map<int, double> values = at(name);
        auto it = values.find(n);
        return it == values.end() ? 0.0 : it->second;
    }
    // Searches with find() at each level, so a missing name, counter or size yields 0 and adds no
    // entry.
    double counter(const std::string& name, const std::string& counterName, int n) const {
        auto byName = _counters.find(name);
        if (byName == _counters.end()) return 0.0;
        auto byCounter = byName->second.find(counterName);
        if (byCounter == byName->second.end()) return 0.0;
        auto it = byCounter->second.find(n);
        return it == byCounter->second.end() ? 0.0 : it->second;
    }

    std::map<std::string, std::map<int, double>> _msPerFrame;
    std::map<std::string, std::map<std::string, std::map<int, double>>> _counters;
};

// --- Instruction counting under callgrind ---

int countInstructions(const std::string& mode, int n, int frames) {
    // Generic over the scene type, since EngineScene and SdlPeer share no base class but both have
    // ready(), frame() and finish(). Its result becomes the process's exit code.
    auto run = [&](auto& scene) {
        if (!scene.ready()) {
            std::fprintf(stderr, "no GL ES 2 context or sheet\n");
            return 1;
        }
        // Two frames first: the scene is switched in and every cache is warm.
        for (int i = 0; i < 2; ++i) {
            scene.frame();
            scene.finish();
        }
        // Starts after construction and warm-up, so set-up stays out of the count. Unlike the
        // timed benchmark, the counted part includes finish().
        CALLGRIND_START_INSTRUMENTATION;
        for (int i = 0; i < frames; ++i) {
            scene.frame();
            scene.finish();
        }
        CALLGRIND_STOP_INSTRUMENTATION;
        return 0;
    };
    if (mode == "engine" || mode == "static") {
        EngineScene scene(n, mode == "engine");
        return run(scene);
    }
    if (mode == "peer") {
        SdlPeer peer(n);
        return run(peer);
    }
    std::fprintf(stderr, "unknown scene \"%s\" (engine, static or peer)\n", mode.c_str());
    return 2;
}

}  // namespace spritebench

int main(int argc, char** argv) {
    // Handled before Google Benchmark sees the arguments, because --count is not one of its flags.
    // The mode needs exactly three values after it; other command lines go on to the benchmarks.
    if (argc == 5 && std::strcmp(argv[1], "--count") == 0) {
        return spritebench::countInstructions(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    }
    benchmark::Initialize(&argc, argv);
    spritebench::registerCases();
    spritebench::TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Runs after the benchmarks, when the reporter has collected the cases that a row combines.
    reporter.printTable();
    benchmark::Shutdown();
    return 0;
}
