// Event and listener kinds: availability, clones, the routing callbacks and
// the touch record.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/EventAcceleration.h"
#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "core/EventFocus.h"
#include "core/EventKeyboard.h"
#include "core/EventListenerAcceleration.h"
#include "core/EventListenerCustom.h"
#include "core/EventListenerKeyboard.h"
#include "core/EventListenerTouchAllAtOnce.h"
#include "core/EventListenerTouchOneByOne.h"
#include "core/EventTouch.h"
#include "core/Touch.h"

using namespace mosaic;

namespace {

// Checks how the listener kinds, the events and the touch record behave on their own, using a
// dispatcher private to each test instead of the director's. Most tests build a listener, pass it
// and an event to deliver, and compare what the callbacks recorded in a local counter or list. The
// pool must outlive the dispatcher: it is declared first, and TearDown releases the dispatcher
// while the fixture's members still exist. The last test needs none of this and runs without the
// fixture.
class EventListenerTest : public ::testing::Test {
protected:
    // Enabled explicitly, so that no test depends on the state a new dispatcher starts in.
    void SetUp() override { _dispatcher->setEnabled(true); }
    // Gives back the reference obtained with new below. A listener that is still registered at
    // this point remains owned by the pool as well.
    void TearDown() override { _dispatcher->release(); }

    // Delivers the event to this one listener through a dispatcher of its
    // own, as a fixed-priority listener.
    void deliver(EventListener* listener, Event* event) {
        _dispatcher->addEventListenerWithFixedPriority(listener, 1);
        _dispatcher->dispatchEvent(event);
        // Removing the listener lets a test deliver to it a second time, and keeps it from hearing
        // events meant for a later listener.
        _dispatcher->removeEventListener(listener);
    }

    // Everything created here is autoreleased into this pool.
    AutoreleasePool _pool{"EventListenerTest"};
    EventDispatcher* _dispatcher = new EventDispatcher();
};

// Each row holds a factory, so its listener is created inside the loop. The rows show that the
// rule differs by kind: a one-by-one listener with just onTouchMoved is unavailable, an
// all-at-once listener with just onTouchesCancelled is available, and an empty callback is
// accepted for acceleration but not for custom.
TEST_F(EventListenerTest, AvailabilityFollowsTheCallbacksEachKindRequires) {
    struct Case {
        const char* name;
        // The factories return different listener classes; std::function converts each result to
        // the base pointer, so one table can hold them all.
        std::function<EventListener*()> make;
        bool available;
    };
    const std::vector<Case> cases = {
        {"one-by-one, nothing set", [] { return EventListenerTouchOneByOne::create(); }, false},
        {"one-by-one, only moved set",
         [] {
             auto* l = EventListenerTouchOneByOne::create();
             l->onTouchMoved = [](Touch*, Event*) {};
             return l;
         },
         false},
        {"one-by-one, began set",
         [] {
             auto* l = EventListenerTouchOneByOne::create();
             l->onTouchBegan = [](Touch*, Event*) { return true; };
             return l;
         },
         true},
        {"all-at-once, nothing set", [] { return EventListenerTouchAllAtOnce::create(); }, false},
        {"all-at-once, only cancelled set",
         [] {
             auto* l = EventListenerTouchAllAtOnce::create();
             l->onTouchesCancelled = [](const std::vector<Touch*>&, Event*) {};
             return l;
         },
         true},
        {"keyboard, nothing set", [] { return EventListenerKeyboard::create(); }, false},
        {"keyboard, only released set",
         [] {
             auto* l = EventListenerKeyboard::create();
             l->onKeyReleased = [](EventKeyboard::KeyCode, Event*) {};
             return l;
         },
         true},
        {"acceleration, empty callback", [] { return EventListenerAcceleration::create(nullptr); }, true},
        {"custom, empty callback", [] { return EventListenerCustom::create("x", nullptr); }, false},
        {"custom, callback set", [] { return EventListenerCustom::create("x", [](EventCustom*) {}); }, true},
    };
    for (const Case& c : cases) {
        EventListener* listener = c.make();
        // Stops the test before a null listener is dereferenced below; the row's name in the
        // message tells which case failed.
        ASSERT_NE(listener, nullptr) << c.name;
        EXPECT_EQ(listener->isAvailable(), c.available) << c.name;
    }
}

TEST_F(EventListenerTest, NewListenersStartUnregisteredEnabledWithoutNodeOrPriority) {
    // The four built-in kinds have a fixed id, while a custom listener takes the event name given
    // to create as its id. Two entries have empty callbacks, which does not affect the state
    // checked here.
    const std::vector<std::pair<EventListener*, std::string>> listeners = {
        {EventListenerTouchOneByOne::create(), "__mo_touch_one_by_one"},
        {EventListenerTouchAllAtOnce::create(), "__mo_touch_all_at_once"},
        {EventListenerKeyboard::create(), "__mo_keyboard"},
        {EventListenerAcceleration::create(nullptr), "__mo_acceleration"},
        {EventListenerCustom::create("game_event", nullptr), "game_event"},
    };
    for (const auto& [listener, id] : listeners) {
        EXPECT_EQ(listener->getListenerID(), id);
        EXPECT_FALSE(listener->isRegistered()) << id;
        EXPECT_FALSE(listener->isPaused()) << id;
        EXPECT_TRUE(listener->isEnabled()) << id;
        EXPECT_EQ(listener->getFixedPriority(), 0) << id;
        EXPECT_EQ(listener->getAssociatedNode(), nullptr) << id;
    }
}

// The callbacks are set on the originals but only the clones are run, so an entry in calls proves
// that the callback was carried over. The lambdas capture calls by reference, and their copies
// therefore write to the same list.
TEST_F(EventListenerTest, ClonesOfTheOtherKindsCallTheSameCallbacks) {
    std::vector<std::string> calls;

    auto* allAtOnce = EventListenerTouchAllAtOnce::create();
    allAtOnce->onTouchesEnded = [&calls](const std::vector<Touch*>& touches, Event*) {
        calls.push_back("ended " + std::to_string(touches.size()));
    };
    EventListenerTouchAllAtOnce* allCopy = allAtOnce->clone();
    ASSERT_NE(allCopy, nullptr);
    EXPECT_TRUE(allCopy->isAvailable());
    // Called directly, without a dispatcher. The null touches are harmless because the callback
    // reads just the size of the vector, giving "ended 2".
    allCopy->onTouchesEnded({nullptr, nullptr}, nullptr);

    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [&calls](EventKeyboard::KeyCode code, Event*) {
        calls.push_back("pressed " + std::to_string(static_cast<int>(code)));
    };
    EventKeyboard back(EventKeyboard::KeyCode::KEY_BACK, true);
    deliver(keyboard->clone(), &back);

    auto* custom = EventListenerCustom::create("game_event", [&calls](EventCustom* e) {
        calls.push_back("custom " + e->getEventName());
    });
    EventListenerCustom* customCopy = custom->clone();
    EXPECT_EQ(customCopy->getListenerID(), "game_event");
    // A clone must start unregistered, since deliver registers it itself.
    EXPECT_FALSE(customCopy->isRegistered());
    EventCustom event("game_event");
    deliver(customCopy, &event);

    Acceleration sample;
    sample.x = 0.5;
    auto* acceleration = EventListenerAcceleration::create([&calls](Acceleration* a, Event*) {
        calls.push_back("acceleration " + std::to_string(a->x));
    });
    EventAcceleration accelerationEvent(sample);
    deliver(acceleration->clone(), &accelerationEvent);

    // The entries follow the order of the calls above. KEY_BACK casts to 6, and std::to_string
    // prints a double with six decimals, so 0.5 becomes "0.500000".
    EXPECT_EQ(calls, (std::vector<std::string>{"ended 2", "pressed 6", "custom game_event", "acceleration 0.500000"}));
}

// The second constructor argument of the event is the pressed state, and it selects the callback.
// The press finds onKeyPressed unset and must be passed over quietly; the release then reaches the
// same listener, which deliver had removed in between.
TEST_F(EventListenerTest, KeyboardListenerCallsTheCallbackOfTheKeyState) {
    std::vector<std::string> calls;
    auto* listener = EventListenerKeyboard::create();
    listener->onKeyReleased = [&calls](EventKeyboard::KeyCode, Event*) { calls.push_back("released"); };

    EventKeyboard press(EventKeyboard::KeyCode::KEY_BACK, true);
    deliver(listener, &press);  // only the released callback is set
    EXPECT_TRUE(calls.empty());

    EventKeyboard release(EventKeyboard::KeyCode::KEY_BACK, false);
    deliver(listener, &release);
    EXPECT_EQ(calls, std::vector<std::string>{"released"});
}

TEST_F(EventListenerTest, AccelerationListenerWithEmptyCallbackIgnoresEvents) {
    auto* listener = EventListenerAcceleration::create(nullptr);
    ASSERT_TRUE(listener->isAvailable());
    Acceleration sample;
    EventAcceleration event(sample);
    deliver(listener, &event);  // must not throw or abort

    // Nor when the owner clears the callback after registration.
    int calls = 0;
    auto* cleared = EventListenerAcceleration::create([&calls](Acceleration*, Event*) { ++calls; });
    // Registered by hand because deliver would add and dispatch in one go, leaving no moment to
    // clear the callback in between. The listener stays registered until TearDown.
    _dispatcher->addEventListenerWithFixedPriority(cleared, 1);
    cleared->onAccelerationEvent = nullptr;
    _dispatcher->dispatchEvent(&event);
    EXPECT_EQ(calls, 0);
}

TEST_F(EventListenerTest, RoutingCallbacksIgnoreEventsOfAnotherKind) {
    // A custom event may carry the name of a built-in id; the keyboard and
    // acceleration listeners must not read it as their own kind, nor a custom
    // listener read another kind as a custom event. Touch listeners, which
    // have no routing callback, must survive such an event too.
    int calls = 0;
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [&calls](EventKeyboard::KeyCode, Event*) { ++calls; };
    keyboard->onKeyReleased = [&calls](EventKeyboard::KeyCode, Event*) { ++calls; };
    auto* acceleration = EventListenerAcceleration::create([&calls](Acceleration*, Event*) { ++calls; });
    auto* custom = EventListenerCustom::create("__mo_focus_event", [&calls](EventCustom*) { ++calls; });

    auto* touch = EventListenerTouchOneByOne::create();
    // Counts the call and returns true in one expression, so a wrongly routed event would show up
    // in calls.
    touch->onTouchBegan = [&calls](Touch*, Event*) { return ++calls > 0; };

    EventCustom keyboardNamed("__mo_keyboard");
    deliver(keyboard, &keyboardNamed);
    EventCustom accelerationNamed("__mo_acceleration");
    deliver(acceleration, &accelerationNamed);
    EventFocus focus(nullptr, nullptr);
    deliver(custom, &focus);
    EventCustom touchNamed("__mo_touch_one_by_one");
    deliver(touch, &touchNamed);
    // The four listeners share one counter, so a single zero covers all the mismatched deliveries
    // above.
    EXPECT_EQ(calls, 0);

    // And a touch event does not reach a custom listener named after a touch id.
    auto* customTouch = EventListenerCustom::create("__mo_touch_one_by_one", [&calls](EventCustom*) { ++calls; });
    Touch finger;
    finger.setTouchInfo(0, 1.0f, 1.0f);
    EventTouch began;
    began.addTouch(&finger);
    deliver(customTouch, &began);
    EXPECT_EQ(calls, 0);
}

TEST_F(EventListenerTest, EventsStartUnstoppedWithoutTarget) {
    EventCustom custom("name");
    EXPECT_EQ(custom.getType(), Event::Type::CUSTOM);
    EXPECT_EQ(custom.getUserData(), nullptr);
    EXPECT_FALSE(custom.isStopped());
    EXPECT_EQ(custom.getCurrentTarget(), nullptr);
    custom.stopPropagation();
    EXPECT_TRUE(custom.isStopped());

    EventTouch touch;
    EXPECT_EQ(touch.getType(), Event::Type::TOUCH);
    EXPECT_TRUE(touch.getTouches().empty());
    // Room for 15 touches is expected up front, even though the list is still empty.
    EXPECT_GE(touch.getTouches().capacity(), 15u);

    // Two locals supply distinct non-null addresses to stand for widgets. The pointers are only
    // compared, never dereferenced, so no real widget is needed.
    int losing = 0, gaining = 0;
    auto* losingWidget = reinterpret_cast<ui::Widget*>(&losing);
    auto* gainingWidget = reinterpret_cast<ui::Widget*>(&gaining);
    EventFocus focus(losingWidget, gainingWidget);
    EXPECT_EQ(focus.getType(), Event::Type::FOCUS);
    EXPECT_EQ(focus.getWidgetLoseFocus(), losingWidget);
    EXPECT_EQ(focus.getWidgetGetFocus(), gainingWidget);

    Acceleration sample;
    sample.x = 1.0;
    sample.timestamp = 2.0;
    EventAcceleration acceleration(sample);
    sample.x = 3.0;  // the event holds its own copy
    EXPECT_EQ(acceleration.getAcceleration()->x, 1.0);
    EXPECT_EQ(acceleration.getAcceleration()->timestamp, 2.0);
}

// Every update moves the current point into the previous one, while the start point is fixed by
// the first update. After the second update previous and start are both (10, 20); it takes the
// third, where previous becomes (15, 25), to tell them apart.
TEST(Touch, FirstUpdateSetsEveryPointSecondUpdateKeepsTheStart) {
    Touch touch;
    touch.setTouchInfo(3, 10.0f, 20.0f);
    EXPECT_EQ(touch.getId(), 3);
    EXPECT_EQ(touch.getLocationInView(), Vec2(10.0f, 20.0f));
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(10.0f, 20.0f));
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(10.0f, 20.0f));

    touch.setTouchInfo(3, 15.0f, 25.0f, 0.5f, 1.0f);
    EXPECT_EQ(touch.getLocationInView(), Vec2(15.0f, 25.0f));
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(10.0f, 20.0f));
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(10.0f, 20.0f));
    // Exact comparison is fine here, as 0.5 and 1.0 are represented exactly in a float.
    EXPECT_EQ(touch.getCurrentForce(), 0.5f);
    EXPECT_EQ(touch.getMaxForce(), 1.0f);

    touch.setTouchInfo(3, 30.0f, 35.0f);
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(15.0f, 25.0f));
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(10.0f, 20.0f));
}

}  // namespace
