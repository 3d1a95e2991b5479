// What the sprite tests share: a fresh director per test drawing into the
// 256 x 256 headless surface with a 2D projection (one point is one pixel),
// a temporary folder for sprite sheets made by the test (a PNG written with
// kit::writePng and the property-list text), a running scene to add nodes
// to, and one frame drawn through the director with its GL calls recorded.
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

namespace spritetest {

constexpr int SIZE = 256;

// A view over the whole headless surface.
class SurfaceView : public mosaic::GLView {
public:
    static SurfaceView* create() {
        auto* view = new SurfaceView();
        view->autorelease();
        return view;
    }
    void end() override { release(); }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}

private:
    SurfaceView() {
        setFrameSize(SIZE, SIZE);
        setDesignResolutionSize(SIZE, SIZE, mosaic::ResolutionPolicy::STRETCH);
        setViewPortInPoints(0, 0, SIZE, SIZE);
    }
};

// RGBA pixels of an image being painted by a test, row 0 at the top.
struct Canvas {
    int width, height;
    std::vector<std::uint8_t> pixels;

    Canvas(int w, int h) : width(w), height(h), pixels(std::size_t(w) * h * 4, 0) {}
    void fill(int x, int y, int w, int h, mosaic::Color4B c) {
        for (int row = y; row < y + h; ++row) {
            for (int col = x; col < x + w; ++col) {
                std::uint8_t* p = &pixels[(std::size_t(row) * width + col) * 4];
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
                p[3] = c.a;
            }
        }
    }
};

class SpriteTest : public testsupport::HeadlessGLTest {
protected:
    void SetUp() override {
        HeadlessGLTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_FALSE(folders.base().empty());
        director = mosaic::Director::getInstance();
        director->setContentScaleFactor(1.0f);
        director->setProjection(mosaic::Director::Projection::TWO_D);
        director->setGLView(SurfaceView::create());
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

    std::string writePng(const std::string& name, const Canvas& canvas) {
        const std::string file = path(name);
        EXPECT_TRUE(kit::writePng(file, canvas.pixels.data(), canvas.width, canvas.height));
        return file;
    }

    std::string writeText(const std::string& name, const std::string& text) {
        const std::string file = path(name);
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    // A property list around the frames dictionary's entries and metadata.
    static std::string sheetText(const std::string& frames, int format, const std::string& moreMetadata = "") {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
               "<key>frames</key>\n<dict>\n" +
               frames + "</dict>\n<key>metadata</key>\n<dict>\n<key>format</key><integer>" +
               std::to_string(format) + "</integer>\n" + moreMetadata + "</dict>\n</dict>\n</plist>\n";
    }

    // One format-2 frame entry.
    static std::string frame2(const std::string& name, const std::string& rect, bool rotated,
                              const std::string& offset, const std::string& sourceSize) {
        return "<key>" + name + "</key><dict><key>frame</key><string>" + rect +
               "</string><key>offset</key><string>" + offset + "</string><key>rotated</key>" +
               (rotated ? "<true/>" : "<false/>") + "<key>sourceSize</key><string>" + sourceSize +
               "</string></dict>\n";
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
