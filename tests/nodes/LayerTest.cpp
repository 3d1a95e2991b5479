// The plain layer: its size and placement, the bookkeeping of its touch
// listener over switches, mode and swallow changes, a swallowing layer
// hiding touches from the layer behind it, and its keyboard and
// accelerometer listeners.
#include "nodes/Layer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/EventAcceleration.h"
#include "core/EventKeyboard.h"
#include "core/EventListener.h"
#include "core/EventListenerTouchAllAtOnce.h"
#include "core/EventListenerTouchOneByOne.h"
#include "core/EventTouch.h"
#include "core/Touch.h"
#include "kit/MotionSource.h"
#include "support/DirectorTestSupport.h"

using namespace mosaic;
using testsupport::CallLog;
using testsupport::joined;

namespace {

// Writes every handler call as "<name>.<handler>" and shows its listeners.
class RecordingLayer : public Layer {
public:
    // The caller does not own the result; the pool's reference goes later, so a layer that must
    // last has to be added to a parent or retained. The log is borrowed and must outlive the
    // layer. It is set after init(), so no handler may run before then, as note() uses it
    // unchecked.
    static RecordingLayer* create(const std::string& name, CallLog* log) {
        RecordingLayer* layer = new RecordingLayer();
        layer->init();
        layer->setName(name);
        layer->_log = log;
        layer->autorelease();
        return layer;
    }

    // The base class's answer is passed on, so the layer's real claim decides what follows: in
    // one-by-one mode touchEnded comes only for a touch that was claimed here.
    bool onTouchBegan(Touch* t, Event* e) override {
        note("touchBegan");
        return Layer::onTouchBegan(t, e);
    }
    void onTouchEnded(Touch*, Event*) override { note("touchEnded"); }
    // The all-at-once end is not recorded, which is why the expected strings hold a
    // front.touchesBegan with no matching end.
    void onTouchesBegan(const std::vector<Touch*>&, Event*) override { note("touchesBegan"); }
    // The reading is cut to a whole number to keep the log text simple: an x of 2.0 is written as
    // "acceleration2".
    void onAcceleration(Acceleration* a, Event*) override { note("acceleration" + std::to_string(int(a->x))); }
    void onKeyPressed(EventKeyboard::KeyCode key, Event*) override { note("keyPressed" + std::to_string(int(key))); }
    void onKeyReleased(EventKeyboard::KeyCode key, Event*) override { note("keyReleased" + std::to_string(int(key))); }

    // These three show the base class's listener pointers without retaining them. Null means the
    // layer holds no listener of that kind.
    EventListener* touchListener() const { return _touchListener; }
    EventListener* keyboardListener() const { return _keyboardListener; }
    EventListener* accelerationListener() const { return _accelerationListener; }

private:
    // The name in front lets several layers write to one log, so a single string shows both who
    // was called and in which order.
    void note(const std::string& what) { _log->push_back(getName() + "." + what); }
    CallLog* _log = nullptr;
};

class LayerTest : public testsupport::DirectorTest {
protected:
    // The base fixture has to run first, since it provides the director. Switching at once makes
    // the scene the running one without drawing a frame, so layers added by a test enter a live
    // scene and their listeners receive events.
    void SetUp() override {
        DirectorTest::SetUp();
        scene = Scene::create();
        director->startWithScene(scene);
        director->switchToNextScene();
        touch.setTouchInfo(0, 100.0f, 100.0f);
    }

    // The scene keeps the layer alive; the returned pointer is good while the layer stays in it. A
    // higher z is drawn in front and is asked for touches first.
    RecordingLayer* addLayer(const std::string& name, int z) {
        RecordingLayer* layer = RecordingLayer::create(name, &log);
        scene->addChildWithZOrder(layer, z);
        return layer;
    }

    // Dispatch finishes before this returns, so the event can live on the stack and the log can be
    // read straight afterwards. The same Touch object serves both the begin and the end, which
    // lets a claim made at the begin be found again at the end.
    void sendTouch(EventTouch::EventCode code) {
        EventTouch event;
        event.setEventCode(code);
        event.setTouches({&touch});
        director->getEventDispatcher()->dispatchEvent(&event);
    }

    Scene* scene = nullptr;
    Touch touch;
};

}  // namespace

TEST_F(LayerTest, LayerIsWindowSizedPlacedByItsCornerAndDescribesItself) {
    Layer* layer = Layer::create();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getContentSize(), Size(800.0f, 1280.0f));
    EXPECT_TRUE(layer->isOriginPositioning());
    // The anchor stays at the centre although the position means the lower-left corner: it still
    // serves as the pivot for scaling.
    EXPECT_EQ(layer->getAnchorPoint(), Vec2(0.5f, 0.5f));
    layer->setTag(7);
    EXPECT_EQ(layer->describe(), "<Layer | Tag = 7>");
    EXPECT_FALSE(layer->isTouchEnabled());
    EXPECT_EQ(layer->getTouchMode(), Layer::ALL_AT_ONCE);
    EXPECT_TRUE(layer->isSwallowTouches());
    EXPECT_FALSE(layer->isKeyboardEnabled());
    EXPECT_FALSE(layer->isAccelerometerEnabled());

    // Placed by its lower-left corner: the scaled layer still starts at its
    // position, scaled about its centre.
    layer->setContentSize(Size(100.0f, 50.0f));
    layer->setPosition(Vec2(10.0f, 20.0f));
    EXPECT_EQ(layer->convertToWorldSpace(Vec2(0.0f, 0.0f)), Vec2(10.0f, 20.0f));
    layer->setScale(2.0f);
    // (50, 25) is the centre of the 100 by 50 layer, the one point that scaling leaves in place:
    // 10 + 50 and 20 + 25.
    EXPECT_EQ(layer->convertToWorldSpace(Vec2(50.0f, 25.0f)), Vec2(60.0f, 45.0f));
}

// Each row switches things in order, then one touch begins and ends; the
// row gives what the layer and a claiming listener behind it receive
// (one-by-one listeners are asked before all-at-once ones), and whether the
// listener the layer holds at the end is the one it registered in the first
// step (false when the first step registered none).
TEST_F(LayerTest, TouchListenerBookkeepingFollowsSwitchesModeAndSwallowing) {
    // Two steps share their names with the layer's touch modes, so the switch below spells the
    // modes with Layer:: in front.
    enum Step { ON, OFF, ONE_BY_ONE, ALL_AT_ONCE, SWALLOW, NO_SWALLOW };
    const struct {
        const char* what;
        std::vector<Step> steps;
        const char* received;
        bool sameListener;
    } cases[] = {
        {"on", {ON}, "behind.began front.touchesBegan behind.ended", true},
        {"on twice is one listener", {ON, ON}, "behind.began front.touchesBegan behind.ended", true},
        {"off", {ON, OFF}, "behind.began behind.ended", false},
        {"off and on again is a new listener", {ON, OFF, ON}, "behind.began front.touchesBegan behind.ended", false},
        {"mode while off is only stored", {ONE_BY_ONE}, "behind.began behind.ended", false},
        {"mode while off, then on", {ONE_BY_ONE, ON}, "front.touchBegan front.touchEnded", false},
        {"swallow cleared while off, then one by one", {NO_SWALLOW, ONE_BY_ONE, ON},
         "front.touchBegan behind.began front.touchEnded behind.ended", false},
        {"mode changed while on rebuilds", {ON, ONE_BY_ONE}, "front.touchBegan front.touchEnded", false},
        {"same mode again keeps the listener", {ON, ALL_AT_ONCE}, "behind.began front.touchesBegan behind.ended", true},
        {"swallow cleared while on all at once rebuilds", {ON, NO_SWALLOW},
         "behind.began front.touchesBegan behind.ended", false},
        {"swallow unchanged keeps the listener", {ON, SWALLOW}, "behind.began front.touchesBegan behind.ended", true},
        {"swallow cleared while on one by one", {ONE_BY_ONE, ON, NO_SWALLOW},
         "front.touchBegan behind.began front.touchEnded behind.ended", false},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingLayer* front = addLayer("front", 1);
        // Fixed priorities above zero come after every scene-graph listener.
        auto* behind = EventListenerTouchOneByOne::create();
        // Returning true claims the touch, without which behind.ended would not follow. This
        // listener does not swallow; a missing behind.began therefore means that the front layer
        // swallowed the touch.
        behind->onTouchBegan = [this](Touch*, Event*) {
            log.push_back("behind.began");
            return true;
        };
        behind->onTouchEnded = [this](Touch*, Event*) { log.push_back("behind.ended"); };
        director->getEventDispatcher()->addEventListenerWithFixedPriority(behind, 1);

        EventListener* first = nullptr;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            switch (c.steps[i]) {
            case ON: front->setTouchEnabled(true); break;
            case OFF: front->setTouchEnabled(false); break;
            case ONE_BY_ONE: front->setTouchMode(Layer::ONE_BY_ONE); break;
            case ALL_AT_ONCE: front->setTouchMode(Layer::ALL_AT_ONCE); break;
            case SWALLOW: front->setSwallowTouches(true); break;
            case NO_SWALLOW: front->setSwallowTouches(false); break;
            }
            if (i == 0) {
                // Null when the first step leaves touch off, as in the row {ONE_BY_ONE, ON}. Such
                // a row expects false below even though the layer ends up with a listener.
                first = front->touchListener();
                // Kept alive so that a new listener cannot take its address.
                if (first) first->retain();
            }
        }
        // The rule behind all rows: the layer holds a touch listener exactly while touch is
        // enabled, and a held one is registered and tied to the layer.
        EXPECT_EQ(front->touchListener() != nullptr, front->isTouchEnabled());
        if (front->touchListener()) {
            EXPECT_TRUE(front->touchListener()->isRegistered());
            EXPECT_EQ(front->touchListener()->getAssociatedNode(), front);
        }
        EXPECT_EQ(first != nullptr && front->touchListener() == first, c.sameListener);
        // A listener that was dropped or replaced must also have left the dispatcher, or the layer
        // would be called through it as well as through the new one.
        if (first && front->touchListener() != first) {
            EXPECT_FALSE(first->isRegistered());
        }

        // In {NO_SWALLOW, ONE_BY_ONE, ON} the front layer claims the touch without swallowing it,
        // so both receive the begin and the end, front first. Left at all-at-once, the front layer
        // comes after the one-by-one listener and cannot hide the touch from it.
        sendTouch(EventTouch::EventCode::BEGAN);
        sendTouch(EventTouch::EventCode::ENDED);
        EXPECT_EQ(joined(log), c.received);

        if (first) first->release();
        front->removeFromParent();
        // A fixed-priority listener belongs to no node, so removing the front layer does not take
        // it away. Left in place, it would log a second behind.began in the next row.
        director->getEventDispatcher()->removeEventListener(behind);
        log.clear();
    }
}

TEST_F(LayerTest, SwallowingLayerHidesTheTouchFromTheLayerBehindIt) {
    RecordingLayer* back = addLayer("back", 0);
    RecordingLayer* front = addLayer("front", 1);
    for (RecordingLayer* layer : {back, front}) {
        // The mode is set while touch is off, so it is merely stored, and the one listener made by
        // the next call is already one-by-one.
        layer->setTouchMode(Layer::ONE_BY_ONE);
        layer->setTouchEnabled(true);
    }

    sendTouch(EventTouch::EventCode::BEGAN);
    sendTouch(EventTouch::EventCode::ENDED);
    // Both layers would claim the touch, but the front one is asked first and swallows by default,
    // so the back one hears of neither the begin nor the end.
    EXPECT_EQ(joined(log), "front.touchBegan front.touchEnded");
    log.clear();

    // Not swallowing, the front layer shares the touch.
    front->setSwallowTouches(false);
    sendTouch(EventTouch::EventCode::BEGAN);
    sendTouch(EventTouch::EventCode::ENDED);
    // Both claims hold until the end, which reaches the layers in the same order as the begin.
    EXPECT_EQ(joined(log), "front.touchBegan back.touchBegan front.touchEnded back.touchEnded");
    log.clear();

    // Drawn in front now: the back layer swallows, whatever its z said before.
    back->setLocalZOrder(2);
    // At z 2 against 1 the back layer is asked first. Its swallowing was never cleared, so it now
    // keeps the touch from the front layer.
    sendTouch(EventTouch::EventCode::BEGAN);
    sendTouch(EventTouch::EventCode::ENDED);
    EXPECT_EQ(joined(log), "back.touchBegan back.touchEnded");
    log.clear();

    // Off the running scene, the layer's listener is paused.
    back->retain();
    // The extra reference keeps the layer alive once its parent lets go, and passing false skips
    // the cleanup. Since the front layer does not swallow, the missing back entries below come
    // from the pause alone.
    back->removeFromParentAndCleanup(false);
    sendTouch(EventTouch::EventCode::BEGAN);
    sendTouch(EventTouch::EventCode::ENDED);
    EXPECT_EQ(joined(log), "front.touchBegan front.touchEnded");
    back->release();
}

TEST_F(LayerTest, KeyboardListenerCallsTheKeyHandlersWhileEnabled) {
    RecordingLayer* layer = addLayer("layer", 0);
    EventKeyboard pressed(EventKeyboard::KeyCode::KEY_BACK, true);
    EventKeyboard released(EventKeyboard::KeyCode::KEY_BACK, false);

    layer->setKeyboardEnabled(true);
    // A second switch-on under the other name must find the listener already there. A second
    // listener would log each key twice.
    layer->setKeyboardEnabledAlias(true);
    ASSERT_NE(layer->keyboardListener(), nullptr);
    EXPECT_TRUE(layer->isKeyboardEnabledAlias());
    director->getEventDispatcher()->dispatchEvent(&pressed);
    director->getEventDispatcher()->dispatchEvent(&released);
    EXPECT_EQ(joined(log), "layer.keyPressed6 layer.keyReleased6") << "one listener";
    log.clear();

    // Both names work on the same state, so switching off through the alias drops the listener
    // made through the first name.
    layer->setKeyboardEnabledAlias(false);
    EXPECT_EQ(layer->keyboardListener(), nullptr);
    director->getEventDispatcher()->dispatchEvent(&pressed);
    EXPECT_TRUE(log.empty());
}

TEST_F(LayerTest, AccelerometerSwitchesTheDeviceAndIntervalReachesItOnlyWhileOnAndRunning) {
    auto motion = std::make_shared<kit::InjectedMotionSource>();
    // The injected source replaces the installed one for the whole process. The test keeps its own
    // reference to read the interval and to feed in readings.
    kit::installMotionSource(motion);
    RecordingLayer* layer = addLayer("layer", 0);

    layer->setAccelerometerInterval(0.5);
    EXPECT_EQ(motion->interval, 0.0) << "ignored while off";

    // Enabling does two things: it starts the motion source and registers the listener that
    // carries readings to onAcceleration.
    layer->setAccelerometerEnabled(true);
    EXPECT_TRUE(motion->isRunning());
    ASSERT_NE(layer->accelerationListener(), nullptr);
    layer->setAccelerometerInterval(0.25);
    EXPECT_DOUBLE_EQ(motion->interval, 0.25);
    // The reading reaches the handler before inject returns, so the log can be checked at once.
    motion->inject({2.0, 0.0, 0.0, 1.0});
    EXPECT_EQ(joined(log), "layer.acceleration2");

    // Not running: the interval is dropped, not kept for later.
    layer->retain();
    // Without cleanup the layer stays enabled, so what blocks the 0.75 below is that it is no
    // longer running.
    layer->removeFromParentAndCleanup(false);
    layer->setAccelerometerInterval(0.75);
    EXPECT_DOUBLE_EQ(motion->interval, 0.25);
    scene->addChild(layer);
    layer->release();
    // Entering the scene again does not bring the 0.75 back: the source keeps 0.25, the last value
    // set while the layer was both on and running.
    EXPECT_DOUBLE_EQ(motion->interval, 0.25);

    layer->setAccelerometerEnabled(false);
    EXPECT_FALSE(motion->isRunning());
    EXPECT_EQ(layer->accelerationListener(), nullptr);
    log.clear();
    // Injected into the stopped source: with the listener gone, nothing may reach the layer.
    motion->inject({3.0, 0.0, 0.0, 2.0});
    EXPECT_TRUE(log.empty());
    // The source is shared by the process, so it is taken out again to keep later tests from
    // reading this one.
    kit::installMotionSource(nullptr);
}
