// The slide as the game uses it, drawn headless: scene A (a colour layer) is
// replaced by TransitionSlideInR, 0.3 s, with scene B (a gradient). Pixels
// read back at the start, the middle and the end show B sliding in from the
// right over A; a custom event sent in the middle reaches no listener; the
// enter, exit and cleanup calls come in the transition's order.
#include <gtest/gtest.h>

#include <cmath>

#include "LayerRenderSupport.h"
#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "nodes/LayerColor.h"
#include "nodes/LayerGradient.h"
#include "nodes/TransitionSlideInL.h"
#include "nodes/TransitionSlideInR.h"
#include "support/DirectorTestSupport.h"

using namespace mosaic;
using testsupport::joined;
using testsupport::RecordingScene;
using testsupport::Rgba;

namespace {

class TransitionSlideRender : public layertest::LayerRenderTest {
protected:
    // A: plain red, running. B: green at the top to blue at the bottom, so
    // every row of B has one colour and a row shows where A ends and B
    // begins; made after A's first frame, which empties the release pool.
    void startWithA() {
        sceneA = RecordingScene::create("A", &log);
        sceneA->addChild(LayerColor::createFilled(Color4B(255, 0, 0, 255)));
        director->startWithScene(sceneA);
        drawFrame();
        sceneB = RecordingScene::create("B", &log);
        LayerGradient* gradient = LayerGradient::create();
        gradient->initWithColors(Color4B(0, 255, 0, 255), Color4B(0, 0, 255, 255), Vec2(0, -1));
        sceneB->addChild(gradient);
    }

    // Which scene row 128 shows at x: 'A', 'B' or '?'.
    char sceneAt(int x) {
        const Rgba pixel = testsupport::readPixel(x, 128);
        if (testsupport::nearlyEqual(pixel, RED, 2)) return 'A';
        if (testsupport::nearlyEqual(pixel, MIDDLE_OF_B, 2)) return 'B';
        return '?';
    }

    static constexpr Rgba RED{255, 0, 0, 255};
    // Row 128 of B, halfway down the gradient.
    static constexpr Rgba MIDDLE_OF_B{0, 127, 128, 255};

    testsupport::CallLog log;
    RecordingScene* sceneA = nullptr;
    RecordingScene* sceneB = nullptr;
};

}  // namespace

TEST_F(TransitionSlideRender, SlideInRightShowsBSlidingOverAAndBlocksEventsUntilItEnds) {
    startWithA();
    EXPECT_EQ(sceneAt(128), 'A');

    int received = 0;
    director->getEventDispatcher()->addCustomEventListener("custom_event", [&received](EventCustom*) { ++received; });
    director->replaceScene(TransitionSlideInR::create(0.3f, sceneB));
    log.clear();

    // Start: B waits one window width (less half a point) to the right.
    drawFrame(1.0f / 60.0f);
    EXPECT_EQ(joined(log), "A.exitStart B.enter");
    log.clear();
    for (int x : {0, 128, 254}) EXPECT_EQ(sceneAt(x), 'A') << "x " << x;
    drawFrame(1.0f / 60.0f);  // the motion's first step, one millionth of a second

    // Middle: half the time, and EaseOut at rate 2 has covered sqrt(0.5) of
    // the way: B's left edge is at 255.5 * (1 - 0.7071) = 74.8.
    drawFrame(0.15f);
    const int edge = int(std::lround(255.5f * (1.0f - std::sqrt(0.5f))));
    EXPECT_EQ(edge, 75);
    EXPECT_EQ(sceneAt(0), 'A');
    EXPECT_EQ(sceneAt(edge - 2), 'A');
    EXPECT_EQ(sceneAt(edge + 2), 'B');
    EXPECT_EQ(sceneAt(255), 'B');
    director->getEventDispatcher()->dispatchCustomEvent("custom_event");
    EXPECT_EQ(received, 0) << "events sent during the transition are lost";
    EXPECT_TRUE(log.empty());

    // End: the motion is over, and B alone is drawn from the next switch on.
    drawFrame(0.15f);
    for (int x : {0, 128, 255}) EXPECT_EQ(sceneAt(x), 'B') << "x " << x;
    drawFrame(1.0f / 60.0f);
    EXPECT_EQ(director->getRunningScene(), sceneB);
    EXPECT_EQ(joined(log), "A.exit B.enterDone A.cleanup A.deleted");
    for (int x : {0, 128, 255}) EXPECT_EQ(sceneAt(x), 'B') << "x " << x;
    director->getEventDispatcher()->dispatchCustomEvent("custom_event");
    EXPECT_EQ(received, 1);
    if (HasFailure()) testsupport::saveFrameForTest("-end");
}

TEST_F(TransitionSlideRender, SlideInLeftDrawsTheOutgoingSceneOverTheIncoming) {
    startWithA();
    director->replaceScene(TransitionSlideInL::create(0.3f, sceneB));
    drawFrame();
    drawFrame();
    drawFrame(0.15f);
    // B comes from the left, under A: its right edge, where A now begins,
    // is at 255.5 * 0.7071 = 180.7, the mirror image of the right slide.
    const int edge = 256 - 75;
    EXPECT_EQ(sceneAt(0), 'B');
    EXPECT_EQ(sceneAt(edge - 2), 'B');
    EXPECT_EQ(sceneAt(edge + 2), 'A');
    EXPECT_EQ(sceneAt(255), 'A');
    if (HasFailure()) testsupport::saveFrameForTest("-middle");
}
