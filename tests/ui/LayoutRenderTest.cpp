// Layouts drawn into the headless surface: the demonstration (clipping by
// stencil and scissor, nested and scaled scissor rectangles, placements, the
// plain clickable layout), and a scissor layout that moves after its
// rectangle was cached.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renderer/SpriteTestSupport.h"
#include "tools/LayoutDemoScene.h"

using namespace mosaic;
using testsupport::Rgba;
using ui::Layout;

namespace {

class LayoutRender : public spritetest::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        if (IsSkipped()) return;
        director->setProjection(Director::Projection::TWO_D);
        GLView::resetTouches();
    }
    void TearDown() override {
        GLView::resetTouches();
        SpriteTest::TearDown();
    }
    static Rgba rgba(const Color4B& c) { return Rgba{c.r, c.g, c.b, c.a}; }
};

TEST_F(LayoutRender, DemonstrationClipsPlacesAndClicks) {
    std::vector<std::string> log;
    ASSERT_TRUE(layoutdemo::addDemoLayouts(scene, &log));
    drawFrame();
    layoutdemo::playTouches(director->getGLView());
    EXPECT_EQ(layoutdemo::joined(log), layoutdemo::expectedLog());
    drawFrame();
    for (const spritedemo::Probe& p : layoutdemo::probes()) {
        SCOPED_TRACE(p.what);
        expectPixel(p.x, p.y, rgba(p.colour), p.tolerance);
    }
}

// Only the layout moves, not its parent: the scissor box must follow it.
TEST_F(LayoutRender, MovingTheScissorLayoutItselfMovesItsRectangle) {
    Layout* layout = layoutdemo::clipper(scene, Layout::ClippingType::SCISSOR, 10, 10, 40, 40, Color4B::GREEN, 30);
    drawFrame();
    expectPixel(30, 30, rgba(Color4B::GREEN), 2);
    expectPixel(130, 130, rgba(Color4B::BLACK), 2);
    layout->setPosition(Vec2(110, 110));
    drawFrame();
    expectPixel(130, 130, rgba(Color4B::GREEN), 2);
    expectPixel(30, 30, rgba(Color4B::BLACK), 2);
    expectPixel(155, 130, rgba(Color4B::BLACK), 2);
    const Rect& rect = layout->getClippingRect();
    EXPECT_EQ(rect.origin, Vec2(110, 110));
    EXPECT_EQ(rect.size, Size(40, 40));
}

// Switching from stencil to scissor while clipping leaves no gap: the child
// stays cut at the same edges.
TEST_F(LayoutRender, SwitchingTheClippingTypeKeepsTheCut) {
    Layout* layout = layoutdemo::clipper(scene, Layout::ClippingType::STENCIL, 20, 20, 40, 40, Color4B::BLUE, 30);
    drawFrame();
    expectPixel(40, 40, rgba(Color4B::BLUE), 2);
    expectPixel(70, 40, rgba(Color4B::BLACK), 2);
    layout->setClippingType(Layout::ClippingType::SCISSOR);
    EXPECT_EQ(layout->getClippingStencil(), nullptr);
    drawFrame();
    expectPixel(40, 40, rgba(Color4B::BLUE), 2);
    expectPixel(70, 40, rgba(Color4B::BLACK), 2);
    layout->setClippingEnabled(false);
    drawFrame();
    expectPixel(70, 40, rgba(Color4B::BLUE), 2);
}

// A background image shows at its own size in the middle of the layout,
// stretched over the whole layout once nine-slicing is on; a solid colour
// layer lies beneath it.
TEST_F(LayoutRender, BackgroundImageAndColour) {
    spritedemo::Canvas canvas(20, 20);
    canvas.fill(0, 0, 20, 20, Color4B::RED);
    const std::string file = writePng("background.png", canvas);
    Layout* layout = Layout::create();
    layout->setContentSize(Size(60, 40));
    layout->setPosition(Vec2(10, 10));
    layout->setBackgroundImage(file);
    scene->addChild(layout);
    EXPECT_EQ(layout->getBackgroundImageTextureSize(), Size(20, 20));
    drawFrame();
    expectPixel(40, 30, rgba(Color4B::RED), 2);
    expectPixel(15, 15, rgba(Color4B::BLACK), 2);
    layout->setBackgroundColorType(Layout::BackgroundColorType::SOLID);
    layout->setBackgroundColor(Color3B::BLUE);
    drawFrame();
    expectPixel(40, 30, rgba(Color4B::RED), 2);
    expectPixel(15, 15, rgba(Color4B::BLUE), 2);
    layout->setBackgroundImageScale9Enabled(true);
    drawFrame();
    expectPixel(15, 15, rgba(Color4B::RED), 2);
    expectPixel(66, 46, rgba(Color4B::RED), 2);
    expectPixel(75, 30, rgba(Color4B::BLACK), 2);
}

}  // namespace
