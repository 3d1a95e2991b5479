// Scroll views drawn into the headless surface: the scroll demonstration (a
// clipping list read back before and after a drag played through the GL
// view) and a scissor-clipping scroll view that shows only its window.
#include <gtest/gtest.h>

#include "renderer/SpriteTestSupport.h"
#include "tools/ScrollDemoScene.h"
#include "ui/ScrollView.h"

using namespace mosaic;
using testsupport::Rgba;

namespace {

class ScrollRender : public spritetest::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        if (IsSkipped()) return;
        director->setProjection(Director::Projection::TWO_D);
        GLView::resetTouches();
    }
    void TearDown() override {
        GLView::resetTouches();
        ui::ScrollView::setClock(nullptr);
        SpriteTest::TearDown();
    }

    void expectProbes(const std::vector<spritedemo::Probe>& probes) {
        for (const spritedemo::Probe& p : probes) {
            SCOPED_TRACE(p.what);
            expectPixel(p.x, p.y, Rgba{p.colour.r, p.colour.g, p.colour.b, p.colour.a}, p.tolerance);
        }
    }
};

TEST_F(ScrollRender, DemonstrationListIsClippedToItsWindowBeforeAndAfterADrag) {
    ui::ListView* list = scrolldemo::addDemoList(scene);
    ASSERT_NE(list, nullptr);
    drawFrame();
    expectProbes(scrolldemo::probesBefore());
    scrolldemo::playDrag(director->getGLView());
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, -40.0f);
    EXPECT_FALSE(list->isAutoScrolling());
    drawFrame();
    expectProbes(scrolldemo::probesAfter());
}

TEST_F(ScrollRender, AScissorClippedViewShowsOnlyItsWindowOfTheContent) {
    ui::ScrollView* view = ui::ScrollView::create();
    ASSERT_NE(view, nullptr);
    view->setClippingType(ui::Layout::ClippingType::SCISSOR);
    view->setScrollBarEnabled(false);
    view->setContentSize(Size(100, 100));
    view->setPosition(Vec2(50, 50));
    view->setInnerContainerSize(Size(100, 300));
    // Blocks 50 high at the container's top (red), 150 up (green) and its
    // bottom (blue).
    const struct {
        Color3B colour;
        float y;
    } blocks[] = {{Color3B::RED, 250}, {Color3B::GREEN, 150}, {Color3B::BLUE, 0}};
    for (const auto& b : blocks) {
        ui::Layout* block = ui::Layout::create();
        block->setContentSize(Size(100, 50));
        block->setPosition(Vec2(0, b.y));
        block->setBackgroundColorType(ui::Layout::BackgroundColorType::SOLID);
        block->setBackgroundColor(b.colour);
        view->addChild(block);
    }
    scene->addChild(view);
    // At the top the window (screen y 50 to 150) shows the container's top.
    drawFrame();
    expectPixel(100, 125, Rgba{255, 0, 0, 255});
    expectPixel(100, 75, Rgba{0, 0, 0, 255});
    expectPixel(100, 25, Rgba{0, 0, 0, 255});  // green, clipped below the window
    view->jumpToBottom();
    drawFrame();
    expectPixel(100, 75, Rgba{0, 0, 255, 255});
    expectPixel(100, 125, Rgba{0, 0, 0, 255});
    expectPixel(100, 225, Rgba{0, 0, 0, 255});  // green, clipped above the window
}

}  // namespace
