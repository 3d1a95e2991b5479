// Shared by the layer and transition rendering tests: a fresh director per
// test drawing into the 256 x 256 headless surface with a 2D projection (one
// point is one pixel, the window is 256 x 256 points), frames driven with
// chosen deltas and their GL calls recorded.
#pragma once

#include <gtest/gtest.h>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "nodes/Scene.h"
#include "renderer/GL.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderState.h"
#include "renderer/Renderer.h"
#include "support/HeadlessGL.h"
#include "tools/SpriteDemoScene.h"

namespace layertest {

constexpr int SIZE = 256;

class LayerRenderTest : public testsupport::HeadlessGLTest {
protected:
    void SetUp() override {
        HeadlessGLTest::SetUp();
        if (IsSkipped()) return;
        director = mosaic::Director::getInstance();
        director->setContentScaleFactor(1.0f);
        director->setProjection(mosaic::Director::Projection::TWO_D);
        director->setGLView(spritedemo::SurfaceView::create(SIZE, SIZE));
        mosaic::RenderState::StateBlock::initializeDefault();
        mosaic::GLStateCache::invalidateStateCache();
        director->getRenderer()->setClearColor(mosaic::Color4F::BLACK);
    }

    void TearDown() override {
        if (!director) return;
        director->shutdownNow();
        mosaic::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        director->release();
        director = nullptr;
    }

    // One frame through the director with the given delta, its GL calls kept.
    void drawFrame(float dt = 1.0f / 60.0f) {
        recorder.clear();
        director->runFrameWithDelta(dt);
    }

    void expectPixel(int x, int y, testsupport::Rgba expected, int tolerance = 1) {
        const testsupport::Rgba actual = testsupport::readPixel(x, y);
        const bool same = testsupport::nearlyEqual(actual, expected, tolerance);
        EXPECT_TRUE(same) << "at (" << x << ", " << y << ") " << actual << " instead of " << expected
                          << (same ? "" : "; frame saved as " + testsupport::saveFrameForTest());
    }

    mosaic::Director* director = nullptr;
    mosaic::gl::CallRecorder recorder;
};

}  // namespace layertest
