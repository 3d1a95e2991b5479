// The game tests' harness itself: tap lands on a node's centre through the
// GL view wherever the node sits in the tree, and a touch beside it misses;
// frames move the director and the game clock in fixed steps; the frame is
// drawn into the 800 x 1280 offscreen surface, and after a step of many
// frames the pixels are those of its last; the random engine repeats.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/EventDispatcher.h"
#include "core/EventListenerTouchOneByOne.h"
#include "core/Scheduler.h"
#include "core/Touch.h"
#include "renderer/GL.h"
#include "renderer/Renderer.h"
#include "support/GameTestSupport.h"
#include "ui/Widget.h"

namespace {

using mosaic::Vec2;

// Checks the shared test fixture by driving it and reading back what came out: touches recorded by
// listeners, frame and clock counts, and pixels of the drawn surface. Tests put a scene in place
// with runScene before they step frames or send touches, because both act on the running scene.
// Nodes made by touchable write into one list kept by the fixture, so a test that taps repeatedly
// has to empty it in between. Callbacks scheduled with the fixture as their key are unscheduled
// under that same key before the test ends.
class GameHarness : public testsupport::GameTest {
protected:
    // A 100 x 50 node taking touches that begin inside it, as widgets do;
    // writes "began x,y" and "ended" (x, y in its own space).
    mosaic::Node* touchable(mosaic::Node* parent) {
        mosaic::Node* node = mosaic::Node::create();
        node->setContentSize(mosaic::Size(100, 50));
        parent->addChild(node);
        auto* listener = mosaic::EventListenerTouchOneByOne::create();
        // The touch is converted into the node's own space, which undoes the position, scale and
        // rotation of the node and its parents. The bounds therefore stay 0 to 100 and 0 to 50
        // however the node is drawn.
        listener->onTouchBegan = [this, node](mosaic::Touch* touch, mosaic::Event*) {
            const Vec2 local = node->convertToNodeSpace(touch->getLocation());
            if (local.x < 0 || local.y < 0 || local.x > 100 || local.y > 50) return false;
            touches.push_back("began " + std::to_string(std::lround(local.x)) + "," +
                              std::to_string(std::lround(local.y)));
            // Returning true claims the touch, and only then does the listener get its end. A miss
            // returns false above and so leaves neither entry in the list.
            return true;
        };
        listener->onTouchEnded = [this](mosaic::Touch*, mosaic::Event*) { touches.push_back("ended"); };
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
        return node;
    }

    // Shared by the listeners of every node that touchable makes, in order of arrival.
    std::vector<std::string> touches;
};

TEST_F(GameHarness, TapHitsTheNodesCentreWhereverItIsDrawn) {
    const struct {
        const char* what;
        Vec2 parentPosition;
        float parentScale;
        float parentRotation;
        Vec2 position;
        Vec2 anchor;
        float scale;
    } cases[] = {
        {"at the origin", Vec2(0, 0), 1, 0, Vec2(0, 0), Vec2(0, 0), 1},
        {"centred", Vec2(0, 0), 1, 0, Vec2(400, 640), Vec2(0.5f, 0.5f), 1},
        {"near the top right", Vec2(0, 0), 1, 0, Vec2(790, 1270), Vec2(1, 1), 1},
        {"under a moved parent", Vec2(300, 200), 1, 0, Vec2(50, 900), Vec2(0, 0), 1},
        {"scaled", Vec2(100, 100), 2, 0, Vec2(100, 100), Vec2(0.5f, 0.5f), 0.5f},
        {"rotated parent", Vec2(400, 640), 1, 90, Vec2(-200, 0), Vec2(0.5f, 0.5f), 1},
    };
    mosaic::Scene* scene = mosaic::Scene::create();
    runScene(scene);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The node of the case before must leave the tree, or its listener could claim a tap meant
        // for the new one.
        scene->removeAllChildren();
        mosaic::Node* parent = mosaic::Node::create();
        parent->setPosition(c.parentPosition);
        parent->setScale(c.parentScale);
        parent->setRotation(c.parentRotation);
        scene->addChild(parent);
        mosaic::Node* node = touchable(parent);
        node->setAnchorPoint(c.anchor);
        node->setPosition(c.position);
        node->setScale(c.scale);
        step();

        touches.clear();
        tap(node);
        // Half of 100 x 50 in the node's own space, so one expected value serves all the cases.
        // The list is compared whole, which also rules out a second claim.
        EXPECT_EQ(touches, (std::vector<std::string>{"began 50,25", "ended"}));
    }
}

TEST_F(GameHarness, TouchBesideTheNodeMissesIt) {
    mosaic::Scene* scene = mosaic::Scene::create();
    runScene(scene);
    mosaic::Node* node = touchable(scene);
    node->setPosition(Vec2(200, 300));
    step();
    const Vec2 centre = viewPixelsOf(node);
    // Pixels run down the screen: the node's centre is 1280 - 325 from the top.
    EXPECT_NEAR(centre.x, 250, 0.01);
    EXPECT_NEAR(centre.y, 1280 - 325, 0.01);
    // In the scene this is y = 325 - 40 = 285, which is 15 below the node's lower edge at 300.
    touchDown(centre + Vec2(0, 40));  // 40 pixels lower on the screen
    touchUp(centre + Vec2(0, 40));
    EXPECT_TRUE(touches.empty());
}

TEST_F(GameHarness, TapClicksAWidgetUnderAMovedScaledParent) {
    mosaic::Scene* scene = mosaic::Scene::create();
    mosaic::Node* parent = mosaic::Node::create();
    parent->setPosition(Vec2(150, 700));
    parent->setScale(1.5f);
    scene->addChild(parent);
    mosaic::ui::Widget* button = mosaic::ui::Widget::create();
    button->setContentSize(mosaic::Size(120, 60));
    button->setPosition(Vec2(100, 100));
    button->setName("coins");
    button->setTouchEnabled(true);
    std::vector<std::string> clicks;
    button->setClickCallback([&](mosaic::Ref* sender) {
        clicks.push_back(static_cast<mosaic::ui::Widget*>(sender)->getName());
    });
    parent->addChild(button);
    runScene(scene);

    tap(button);
    EXPECT_EQ(clicks, std::vector<std::string>{"coins"});

    // 60 pixels to the side of the centre is outside the 180 x 90 button.
    const Vec2 beside = viewPixelsOf(button) + Vec2(100, 0);
    // The parent's scale makes the button 120 * 1.5 = 180 wide, so its edge is 90 from the centre
    // and an offset of 100 falls outside. The count then stays at the one click made by the tap.
    touchDown(beside);
    touchUp(beside);
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(GameHarness, FramesMoveTheDirectorAndTheGameClockInFixedSteps) {
    runScene(mosaic::Scene::create());
    const unsigned frames = director->getTotalFrames();
    const int64_t start = GameClock::nowMilliseconds();
    float scheduled = 0;
    director->getScheduler()->schedulePerFrame([&](float dt) { scheduled += dt; }, this, 0, false);
    advance(10.0);
    EXPECT_EQ(director->getTotalFrames(), frames + 600);
    // A frame lasts 16.67 ms, which whole milliseconds can't hold: 600 frames of 16 ms would give
    // 9600 and of 17 ms 10200. The exact 10000 shows that the fractions are carried from frame to
    // frame.
    EXPECT_EQ(GameClock::nowMilliseconds() - start, 10000) << "no drift over many frames";
    EXPECT_NEAR(scheduled, 10.0f, 1e-3f);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 1.0f / 60.0f);
    // The callback refers to the local sum, so it must not outlive this test.
    director->getScheduler()->unscheduleUpdate(this);

    // The clock can be set by hand and frames go on from there.
    GameClock::setMilliseconds(5000);
    step(3);
    EXPECT_EQ(GameClock::nowMilliseconds(), 5050);
}

TEST_F(GameHarness, FrameIsDrawnIntoTheFullSizeSurface) {
    director->getRenderer()->setClearColor(mosaic::Color4F(0, 1, 0, 1));
    runScene(mosaic::Scene::create());
    const testsupport::Rgba green{0, 255, 0, 255};
    EXPECT_EQ(testsupport::readPixel(0, 0), green);
    // Together with 0, 0 this is the opposite corner, so a surface smaller than 800 x 1280 would
    // not pass.
    EXPECT_EQ(testsupport::readPixel(799, 1279), green);
}

TEST_F(GameHarness, PixelsReadAfterAStepOfManyFramesAreThoseOfItsLastFrame) {
    runScene(mosaic::Scene::create());
    const mosaic::Color4F red(1, 0, 0, 1), blue(0, 0, 1, 1);
    int frames = 0;
    // Blue is chosen in the 30th update alone. A red pixel after the step would therefore come
    // from an earlier frame, or from a clear colour applied too late to be drawn.
    director->getScheduler()->schedulePerFrame(
        [&](float) { director->getRenderer()->setClearColor(++frames == 30 ? blue : red); }, this, 0, false);
    step(30);
    EXPECT_EQ(frames, 30) << "every frame ran its updates";
    EXPECT_EQ(testsupport::readPixel(400, 640), (testsupport::Rgba{0, 0, 255, 255}));
    director->getRenderer()->setClearColor(red);
    step();
    EXPECT_EQ(testsupport::readPixel(400, 640), (testsupport::Rgba{255, 0, 0, 255})) << "a one-frame step is drawn";
    director->getScheduler()->unscheduleUpdate(this);
}

TEST_F(GameHarness, WhileGLCallsAreRecordedEveryFrameReachesTheDriver) {
    runScene(mosaic::Scene::create());
    // Created after runScene, so that frames run while the scene was put in place are not among
    // the five counted.
    mosaic::gl::CallRecorder recorder;
    step(5);
    EXPECT_EQ(recorder.count("glClear"), 5u);
}

TEST_F(GameHarness, EveryTestStartsFromTheSameRandomNumbersAndClock) {
    std::mt19937 expected(kRandomSeed);
    // Comparing the first number drawn also shows that nothing took a number from the shared
    // engine during the set-up, since one earlier draw would shift the sequence.
    EXPECT_EQ(mosaic::RandomEngine::shared()(), expected());
    EXPECT_EQ(GameClock::nowSeconds(), kStartMilliseconds / 1000);
    EXPECT_EQ(mosaic::UserDefault::getInstance()->getIntegerForKey("coins", -1), -1) << "an empty store";
    EXPECT_EQ(mosaic::UserDefault::getInstance()->getStringForKey("pos", "none"), "none");
}

}  // namespace
