// The node demonstration drawn headless and read back: a bordered polygon,
// an inverted spotlight with alpha threshold 0, a level bar at 25 % then
// animated by ProgressTo, and a radial timer at 37 %; the GL stencil state
// after each frame is the one before it.
#include <gtest/gtest.h>

#include <string>

#include "core/ProgressTo.h"
#include "renderer/RenderTestSupport.h"
#include "renderer/SpriteTestSupport.h"
#include "renderer/StencilStateManager.h"
#include "tools/NodeDemoScene.h"

using namespace mosaic;

namespace {

class NodeDemo : public spritetest::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        if (IsSkipped()) return;
        gl::ClearStencil(0);
        gl::Clear(GL_STENCIL_BUFFER_BIT);
    }

    // The stencil part of the GL state: what clipping changes and must put back.
    static std::string stencilState() {
        const rendertest::GLStateSnapshot s = rendertest::GLStateSnapshot::take();
        return gl::argsText(int(s.stencilTest), s.stencilFunc, s.stencilRef, s.stencilValueMask, s.stencilWriteMask,
                            s.stencilFail, s.stencilPassDepthFail, s.stencilPassDepthPass);
    }

    static testsupport::Rgba rgba(const Color4B& c) { return testsupport::Rgba{c.r, c.g, c.b, c.a}; }
};

TEST_F(NodeDemo, SceneLandsOnItsPixelsAndLeavesTheStencilStateAsItFoundIt) {
    const nodedemo::DemoNodes nodes = nodedemo::addDemoNodes(scene);
    ASSERT_NE(nodes.bar, nullptr);
    const std::string stencilBefore = stencilState();
    drawFrame();
    EXPECT_EQ(stencilState(), stencilBefore);
    EXPECT_GE(recorder.count("glStencilFunc"), 3u) << "the spotlight clipped";
    // Every later frame leaves the whole state as the first one left it.
    const rendertest::GLStateSnapshot before = rendertest::GLStateSnapshot::take();
    EXPECT_EQ(StencilStateManager::getStencilLayer(), -1);
    for (const nodedemo::Probe& p : nodedemo::probes()) {
        SCOPED_TRACE(p.what);
        expectPixel(p.x, p.y, rgba(p.colour), p.tolerance);
    }

    // The bar grows to 75 % over 0.3 s; the other nodes stay as they were.
    nodes.bar->runAction(ProgressTo::create(0.3f, 75));
    const struct {
        float dt, percent;
    } steps[] = {{0, 25}, {0.15f, 50}, {0.15f, 75}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.percent);
        director->runFrameWithDelta(step.dt);
        EXPECT_NEAR(nodes.bar->getProgressPercent(), step.percent, 0.01f);
        const int end = int(nodedemo::BAR_X + nodedemo::BAR_W * step.percent / 100);
        expectPixel(end - 2, int(nodedemo::BAR_Y + 10), rgba(nodedemo::BAR_GREEN));
        expectPixel(end + 2, int(nodedemo::BAR_Y + 10), rgba(Color4B::BLACK));
        EXPECT_EQ(rendertest::GLStateSnapshot::take(), before);
    }
    for (const nodedemo::Probe& p : nodedemo::probes()) {
        if (std::string(p.what).find("bar") != std::string::npos) continue;
        SCOPED_TRACE(p.what);
        expectPixel(p.x, p.y, rgba(p.colour), p.tolerance);
    }
}

}  // namespace
