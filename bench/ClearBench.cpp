// The frame clear at 800 x 1280 on Mesa's software rasteriser: colour and
// depth alone (what the renderer cleared before) against the renderer's
// clear, which takes the stencil along on a surface that has one.
//
//   ClearBench                         times each form (Google Benchmark)
//   ClearBench --count FORM FRAMES     runs FRAMES clears with callgrind's
//       instrumentation on (start valgrind with --instr-atstart=no); FORM is
//       "none" (the frame's finish alone), "colour-depth" or "renderer".
//       bench/clear_instructions.py runs it and prints instructions per frame.
#include <benchmark/benchmark.h>

#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/Director.h"
#include "kit/GLSurface.h"
#include "renderer/GL.h"
#include "renderer/Renderer.h"
#include "tools/SpriteDemoScene.h"

namespace clearbench {

constexpr int WIDTH = 800;
constexpr int HEIGHT = 1280;

mosaic::Renderer* renderer() {
    static std::unique_ptr<kit::GLSurface> surface;
    static mosaic::Renderer* made = [] {
        kit::GLSurfaceOptions options;
        options.title = "ClearBench";
        options.width = WIDTH;
        options.height = HEIGHT;
        options.visible = false;
        options.forceOffscreen = true;
        surface = kit::GLSurface::create(kit::GLSurfaceAttributes{}, options);
        if (!surface || !surface->makeCurrent()) return static_cast<mosaic::Renderer*>(nullptr);
        mosaic::Director* director = mosaic::Director::getInstance();
        director->setGLView(spritedemo::SurfaceView::create(WIDTH, HEIGHT));
        return director->getRenderer();
    }();
    return made;
}

// One frame's clear in the given form, then the rasteriser's work on it.
bool frame(const std::string& form) {
    if (form == "colour-depth") {
        mosaic::gl::DepthMask(GL_TRUE);
        mosaic::gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        mosaic::gl::DepthMask(GL_FALSE);
    } else if (form == "renderer") {
        renderer()->clear();
    } else if (form != "none") {
        return false;
    }
    mosaic::gl::Finish();
    return true;
}

void BM_Clear(benchmark::State& state, const char* form) {
    if (!renderer()) {
        state.SkipWithError("no GL ES 2 context");
        return;
    }
    for (auto _ : state) frame(form);
}
BENCHMARK_CAPTURE(BM_Clear, none, "none")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Clear, colour_depth, "colour-depth")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Clear, renderer, "renderer")->Unit(benchmark::kMicrosecond);

int countInstructions(const std::string& form, int frames) {
    if (!renderer()) {
        std::fprintf(stderr, "no GL ES 2 context\n");
        return 1;
    }
    // Warm: the first frames set up the rasteriser's tiles and shaders.
    for (int i = 0; i < 3; ++i) {
        if (!frame(form)) {
            std::fprintf(stderr, "unknown form \"%s\" (none, colour-depth or renderer)\n", form.c_str());
            return 2;
        }
    }
    CALLGRIND_START_INSTRUMENTATION;
    for (int i = 0; i < frames; ++i) frame(form);
    CALLGRIND_STOP_INSTRUMENTATION;
    return 0;
}

}  // namespace clearbench

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--count") == 0) {
        return clearbench::countInstructions(argv[2], std::atoi(argv[3]));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
