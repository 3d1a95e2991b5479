// CPU cost of one frame of the renderer for N textured quads, one quad
// command each as sprites queue them: initialising and queuing the
// commands, sorting, batching (copy, transform, index) and the upload. GL
// calls go to a table of empty functions, so the figures hold the engine's
// own work and none of the driver's; the draw-call count per frame is
// reported as a counter.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "core/Configuration.h"
#include "renderer/GL.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"

namespace {

using mosaic::BlendFunc;
using mosaic::Mat4;
using mosaic::QuadCommand;
using mosaic::QuadPosColorTex;
using mosaic::Renderer;

// --- A GL that does nothing ---

#define MOSAIC_BENCH_NULL_GL(ret, name, params, args) \
    ret GL_APIENTRY null##name params {               \
        [](const auto&...) {} args;                   \
        using Result = ret;                           \
        return Result();                              \
    }
MOSAIC_GL_FUNCTIONS(MOSAIC_BENCH_NULL_GL)
#undef MOSAIC_BENCH_NULL_GL

// What the device offers: vertex array objects and buffer mapping, so the
// mapped upload path is the one measured.
const GLubyte* GL_APIENTRY benchGetString(GLenum) {
    return reinterpret_cast<const GLubyte*>("GL_OES_vertex_array_object GL_OES_mapbuffer");
}

// The mapped vertex buffer: as large as the renderer's batch buffer.
void* GL_APIENTRY benchMapBuffer(GLenum, GLenum) {
    static std::unique_ptr<mosaic::VertexPosColorTex[]> storage(
        new mosaic::VertexPosColorTex[Renderer::VBO_SIZE]);
    return storage.get();
}

GLboolean GL_APIENTRY benchUnmapBuffer(GLenum) { return GL_TRUE; }

const mosaic::gl::Functions& nullFunctions() {
    static const mosaic::gl::Functions table = [] {
        mosaic::gl::Functions f{};
#define MOSAIC_BENCH_NULL_ENTRY(ret, name, params, args) f.name = &null##name;
        MOSAIC_GL_FUNCTIONS(MOSAIC_BENCH_NULL_ENTRY)
#undef MOSAIC_BENCH_NULL_ENTRY
        f.GetString = &benchGetString;
        f.MapBufferOES = &benchMapBuffer;
        f.UnmapBufferOES = &benchUnmapBuffer;
        return f;
    }();
    return table;
}

// --- Scenes ---

struct Scene {
    std::vector<QuadPosColorTex> quads;
    std::vector<QuadCommand> commands;
    std::vector<GLuint> textures;
    std::vector<float> orders;
    std::vector<Mat4> transforms;
};

// N quads on a 1024 x 1024 field, each with its own transform (sprites are
// positioned by their matrices). textureCount textures are handed out in
// runs of runLength quads; orderRange > 0 spreads the global orders over
// -orderRange .. orderRange.
Scene makeScene(int n, int textureCount, int runLength, int orderRange) {
    Scene scene;
    scene.quads.resize(n);
    scene.commands = std::vector<QuadCommand>(n);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> position(0.0f, 1024.0f);
    std::uniform_int_distribution<int> texture(0, textureCount - 1);
    std::uniform_int_distribution<int> order(-orderRange, orderRange);
    int currentTexture = 0;
    for (int i = 0; i < n; ++i) {
        QuadPosColorTex& q = scene.quads[i];
        const mosaic::Color4B white = mosaic::Color4B::WHITE;
        q.tl = {mosaic::Vec3(0, 32, 0), white, {0, 0}};
        q.bl = {mosaic::Vec3(0, 0, 0), white, {0, 1}};
        q.tr = {mosaic::Vec3(32, 32, 0), white, {1, 0}};
        q.br = {mosaic::Vec3(32, 0, 0), white, {1, 1}};
        if (i % runLength == 0) {
            currentTexture = texture(rng);
        }
        scene.textures.push_back(static_cast<GLuint>(currentTexture + 1));
        scene.orders.push_back(orderRange > 0 ? static_cast<float>(order(rng)) : 0.0f);
        Mat4 transform;
        Mat4::createTranslation(position(rng), position(rng), 0.0f, &transform);
        scene.transforms.push_back(transform);
    }
    return scene;
}

void runFrames(benchmark::State& state, Scene scene) {
    const mosaic::gl::Functions* previous = mosaic::gl::setFunctions(&nullFunctions());
    mosaic::Configuration::getInstance()->gatherGPUInfo();
    {
        Renderer renderer;
        renderer.initBatchBuffers();
        const int n = static_cast<int>(scene.commands.size());
        for (auto _ : state) {
            renderer.setDrawnBatches(0);
            renderer.setDrawnVertices(0);
            for (int i = 0; i < n; ++i) {
                scene.commands[i].init(scene.orders[i], scene.textures[i], nullptr, BlendFunc::ALPHA_PREMULTIPLIED,
                                       &scene.quads[i], 1, scene.transforms[i], 0);
                renderer.addCommand(&scene.commands[i]);
            }
            renderer.render();
        }
        state.counters["drawCalls"] = static_cast<double>(renderer.getDrawnBatches());
        state.SetItemsProcessed(state.iterations() * n);
    }
    mosaic::gl::setFunctions(previous);
}

// Every quad of one texture at global order 0: no sorting, one batch per
// 16,384 quads (the 65,536-vertex buffer).
void BM_FrameOneTexture(benchmark::State& state) {
    runFrames(state, makeScene(static_cast<int>(state.range(0)), 1, 1, 0));
}

// A typical UI frame: eight textures in runs of 50 quads, all at order 0.
void BM_FrameTextureRuns(benchmark::State& state) {
    runFrames(state, makeScene(static_cast<int>(state.range(0)), 8, 50, 0));
}

// Worst case: a random texture of four and a random global order in -2..2
// for every quad, so the queues are sorted and batches are short.
void BM_FrameMixedOrderAndTextures(benchmark::State& state) {
    runFrames(state, makeScene(static_cast<int>(state.range(0)), 4, 1, 2));
}

BENCHMARK(BM_FrameOneTexture)->Arg(1000)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(50000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameTextureRuns)->Arg(1000)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(50000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameMixedOrderAndTextures)->Arg(1000)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(50000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
