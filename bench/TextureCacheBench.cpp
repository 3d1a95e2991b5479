// Loading 50 textures through the texture cache, synchronously (all in one
// frame, as a preload on the engine thread would) against asynchronously
// (decoded on the loading thread, uploaded by the per-frame delivery). The
// time is the wall time until every texture exists; the counters say how
// long the engine thread's longest frame took and how many 60 Hz frames it
// missed. Between asynchronous frames the engine thread waits for the next
// decoded image, standing in for the wait for the display.
#include "core/AutoreleasePool.h"
#include "core/Configuration.h"
#include "core/Director.h"
#include "core/Scheduler.h"
#include "kit/GLSurface.h"
#include "kit/TemporaryFolders.h"
#include "platform/FileUtils.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

#include "tests/renderer/ImageFixtures.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace imagefixtures;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kTextures = 50;
constexpr double kFrameBudgetMs = 1000.0 / 60.0;

// The GL context and 50 photo-like RGBA PNG files of side x side pixels,
// made once per size.
struct Setup {
    std::unique_ptr<kit::GLSurface> surface;
    kit::TemporaryFolders folders;
    std::vector<std::string> names;

    explicit Setup(int side) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        kit::GLSurfaceOptions options;
        options.visible = false;
        options.width = 64;
        options.height = 64;
        surface = kit::GLSurface::create(kit::GLSurfaceAttributes{}, options);
        if (!surface) return;
        surface->makeCurrent();
        mosaic::Configuration::getInstance()->gatherGPUInfo();
        mosaic::Texture2D::setDefaultPixelFormat(mosaic::PixelFormat::RGBA8888);
        mosaic::FileUtils::getInstance()->setSearchPaths({folders.base()});
        // Made on first use; not part of any load.
        mosaic::GLProgramCache::getInstance();
        mosaic::Director::getInstance();

        for (int i = 0; i < kTextures; ++i) {
            Bytes pixels = smoothPattern(side, side, 4);
            const Bytes noise = randomBytes(pixels.size(), std::uint32_t(i + 1));
            for (size_t p = 0; p < pixels.size(); ++p) {
                pixels[p] = std::uint8_t(std::min(255, pixels[p] + (noise[p] & 31)));
            }
            const Bytes file = encodePng(side, side, pixels, pngOptions(PNG_COLOR_TYPE_RGBA, 8));
            names.push_back("picture" + std::to_string(side) + "_" + std::to_string(i) + ".png");
            std::ofstream(folders.base() + names.back(), std::ios::binary)
                .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        }
    }
};

Setup& setupFor(int side) {
    static std::unique_ptr<Setup> setups[2];
    std::unique_ptr<Setup>& setup = setups[side >= 512 ? 1 : 0];
    if (!setup) setup = std::make_unique<Setup>(side);
    mosaic::FileUtils::getInstance()->setSearchPaths({setup->folders.base()});
    return *setup;
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The engine thread's frames of one load.
struct Frames {
    int count = 0;
    double longestMs = 0;
    int missed = 0;  // 60 Hz refreshes that went by while a frame ran

    void add(double ms) {
        ++count;
        longestMs = std::max(longestMs, ms);
        missed += int(ms / kFrameBudgetMs);
    }
};

void report(benchmark::State& state, const Frames& total) {
    const double iterations = double(state.iterations());
    state.counters["frames"] = double(total.count) / iterations;
    state.counters["longest_frame_ms"] = total.longestMs;
    state.counters["frames_missed"] = double(total.missed) / iterations;
}

void synchronousLoad(benchmark::State& state) {
    Setup& setup = setupFor(int(state.range(0)));
    if (!setup.surface) {
        state.SkipWithError("no GL ES 2 context");
        return;
    }
    Frames frames;
    for (auto _ : state) {
        auto* cache = new mosaic::TextureCache();
        const Clock::time_point start = Clock::now();
        for (const std::string& name : setup.names) {
            benchmark::DoNotOptimize(cache->addImage(name));
        }
        frames.add(millisecondsSince(start));
        state.PauseTiming();
        cache->release();
        state.ResumeTiming();
    }
    report(state, frames);
}

void asynchronousLoad(benchmark::State& state) {
    Setup& setup = setupFor(int(state.range(0)));
    if (!setup.surface) {
        state.SkipWithError("no GL ES 2 context");
        return;
    }
    mosaic::Scheduler* scheduler = mosaic::Director::getInstance()->getScheduler();
    Frames frames;
    for (auto _ : state) {
        auto* cache = new mosaic::TextureCache();
        int delivered = 0;
        Clock::time_point frameStart = Clock::now();
        for (const std::string& name : setup.names) {
            cache->loadImageAsync(name, [&delivered](mosaic::Texture2D* texture) {
                benchmark::DoNotOptimize(texture);
                ++delivered;
            });
        }
        frames.add(millisecondsSince(frameStart));
        while (delivered < kTextures) {
            if (!cache->waitForDecodedImage(std::chrono::seconds(30))) {
                state.SkipWithError("the loading thread stopped answering");
                break;
            }
            frameStart = Clock::now();
            scheduler->update(1.0f / 60.0f);
            frames.add(millisecondsSince(frameStart));
        }
        state.PauseTiming();
        cache->stopLoadingThread();
        cache->release();
        // Delivered textures stay alive to the end of their frame.
        mosaic::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
    report(state, frames);
}

}  // namespace

BENCHMARK(synchronousLoad)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(asynchronousLoad)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

BENCHMARK_MAIN();
