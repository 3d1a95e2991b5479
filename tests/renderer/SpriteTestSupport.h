// What the sprite tests share: a fresh director per test drawing into the
// 256 x 256 headless surface with a 2D projection (one point is one pixel),
// a temporary folder for sprite sheets made by the test (a PNG written with
// kit::writePng and the property-list text, as the sprite demonstration
// makes them), a running scene to add nodes to, and one frame drawn through
// the director with its GL calls recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "kit/PngWriter.h"
#include "kit/TemporaryFolders.h"
#include "nodes/Scene.h"
#include "platform/GLView.h"
#include "renderer/GL.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderState.h"
#include "renderer/Renderer.h"
#include "renderer/Sprite.h"
#include "renderer/SpriteFrame.h"
#include "renderer/SpriteFrameCache.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "support/HeadlessGL.h"
#include "tools/SpriteDemoScene.h"

namespace spritetest {

constexpr int SIZE = 256;

class SpriteTest : public testsupport::HeadlessGLTest {
protected:
    void SetUp() override {
        HeadlessGLTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_FALSE(folders.base().empty());
        director = mosaic::Director::getInstance();
        director->setContentScaleFactor(1.0f);
        director->setProjection(mosaic::Director::Projection::TWO_D);
        director->setGLView(spritedemo::SurfaceView::create(SIZE, SIZE));
        mosaic::RenderState::StateBlock::initializeDefault();
        mosaic::GLStateCache::invalidateStateCache();
        scene = mosaic::Scene::create();
        director->startWithScene(scene);
        director->getRenderer()->setClearColor(mosaic::Color4F::BLACK);
    }

    void TearDown() override {
        if (!director) return;
        director->shutdownNow();
        mosaic::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        director->setContentScaleFactor(1.0f);
        director->release();
        director = nullptr;
    }

    std::string path(const std::string& name) const { return folders.base() + name; }

    std::string writePng(const std::string& name, const spritedemo::Canvas& canvas) {
        const std::string file = path(name);
        EXPECT_TRUE(kit::writePng(file, canvas.pixels.data(), canvas.width, canvas.height));
        return file;
    }

    std::string writeText(const std::string& name, const std::string& text) {
        const std::string file = path(name);
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    // Draws one frame through the director and keeps its GL calls.
    void drawFrame() {
        recorder.clear();
        director->runFrameWithDelta(1.0f / 60.0f);
    }

    void expectPixel(int x, int y, testsupport::Rgba expected, int tolerance = 0) {
        const testsupport::Rgba actual = testsupport::readPixel(x, y);
        const bool same = testsupport::nearlyEqual(actual, expected, tolerance);
        EXPECT_TRUE(same) << "at (" << x << ", " << y << ") " << actual << " instead of " << expected
                          << (same ? "" : "; frame saved as " + testsupport::saveFrameForTest());
    }

    kit::TemporaryFolders folders;
    mosaic::Director* director = nullptr;
    mosaic::Scene* scene = nullptr;
    mosaic::gl::CallRecorder recorder;
};

}  // namespace spritetest
