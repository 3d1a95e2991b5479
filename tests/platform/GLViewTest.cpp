// The GL view's design resolution for every policy and frame size (scales,
// viewport, visible rectangle, the director's window size), the design
// fitted above an inset along the frame's bottom, and the touch slots: conversion to design points, slot reuse, the fifteen-finger limit,
// cancels, unknown and never-begun ids, and the life of the touches.
#include "platform/GLView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerTouchAllAtOnce.h"
#include "core/Touch.h"
#include "support/DirectorTestSupport.h"

using mosaic::EventTouch;
using mosaic::GLView;
using mosaic::Rect;
using mosaic::ResolutionPolicy;
using mosaic::Size;
using mosaic::Touch;

namespace {

// A GL view with a frame size and nothing behind it.
class FrameView : public GLView {
public:
    // Setting the frame size also fills the design size while that is still unset, so a new view
    // starts with a design as large as its frame.
    explicit FrameView(float width, float height) { setFrameSize(width, height); }
    void end() override {}
    // Answers yes although there is no GL context, so code that asks before it works with the view
    // carries on.
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

// An absolute tolerance, used alike for pixels, design points and scales. Expected values such as
// 106.6667 are rounded to four decimals, so an exact comparison would fail.
constexpr float kTolerance = 1e-3f;

// The four values are checked without stopping at the first wrong one, so a failure shows the
// whole rectangle. The text says which table row it belongs to, since the rows share these lines.
void expectRect(const Rect& actual, float x, float y, float w, float h, const std::string& what) {
    EXPECT_NEAR(actual.origin.x, x, kTolerance) << what;
    EXPECT_NEAR(actual.origin.y, y, kTolerance) << what;
    EXPECT_NEAR(actual.size.width, w, kTolerance) << what;
    EXPECT_NEAR(actual.size.height, h, kTolerance) << what;
}

// Scales are pixels per design point, the viewport is in pixels and the visible rectangle in
// design points. For the 1125 x 2436 frame at fixed width the scale is 1125 / 800 = 1.40625. The
// height 2436 / 1.40625 = 1732.27 is rounded up to 1733, which is 2437.03125 pixels, so the
// centred viewport starts at (2436 - 2437.03125) / 2 = -0.515625.
struct ResolutionCase {
    const char* name;
    float frameWidth, frameHeight;
    ResolutionPolicy policy;
    float scaleX, scaleY;
    float designWidth, designHeight;  // after the policy adjusted it
    Rect viewport;
    Rect visible;
};

// Design 800 x 1280, as the game sets it.
const ResolutionCase kResolutionCases[] = {
    // The game's fixed width on phones and tablets.
    {"fixed width, 1125 x 2436", 1125, 2436, ResolutionPolicy::FIXED_WIDTH, 1.40625f, 1.40625f, 800, 1733,
     Rect(0, -0.515625f, 1125, 2437.03125f), Rect(0, 0, 800, 1733)},
    {"fixed width, 1242 x 2688", 1242, 2688, ResolutionPolicy::FIXED_WIDTH, 1.5525f, 1.5525f, 800, 1732,
     Rect(0, -0.465f, 1242, 2688.93f), Rect(0, 0, 800, 1732)},
    {"fixed width, 750 x 1334", 750, 1334, ResolutionPolicy::FIXED_WIDTH, 0.9375f, 0.9375f, 800, 1423,
     Rect(0, -0.03125f, 750, 1334.0625f), Rect(0, 0, 800, 1423)},
    {"fixed width, 1536 x 2048", 1536, 2048, ResolutionPolicy::FIXED_WIDTH, 1.92f, 1.92f, 800, 1067,
     Rect(0, -0.32f, 1536, 2048.64f), Rect(0, 0, 800, 1067)},
    {"fixed width, 400 x 640 (the desktop window)", 400, 640, ResolutionPolicy::FIXED_WIDTH, 0.5f, 0.5f, 800, 1280,
     Rect(0, 0, 400, 640), Rect(0, 0, 800, 1280)},
    // Every other policy on one tablet frame.
    {"stretch", 1536, 2048, ResolutionPolicy::STRETCH, 1.92f, 1.6f, 800, 1280, Rect(0, 0, 1536, 2048),
     Rect(0, 0, 800, 1280)},
    {"cover", 1536, 2048, ResolutionPolicy::COVER, 1.92f, 1.92f, 800, 1280, Rect(0, -204.8f, 1536, 2457.6f),
     Rect(0, 106.6667f, 800, 1066.6667f)},
    {"contain", 1536, 2048, ResolutionPolicy::CONTAIN, 1.6f, 1.6f, 800, 1280, Rect(128, 0, 1280, 2048),
     Rect(0, 0, 800, 1280)},
    {"fixed height", 1536, 2048, ResolutionPolicy::FIXED_HEIGHT, 1.6f, 1.6f, 960, 1280, Rect(0, 0, 1536, 2048),
     Rect(0, 0, 960, 1280)},
    {"unset keeps the scales apart", 1536, 2048, ResolutionPolicy::UNSET, 1.92f, 1.6f, 800, 1280,
     Rect(0, 0, 1536, 2048), Rect(0, 0, 800, 1280)},
};

class GLViewResolution : public testsupport::DirectorTest {};

TEST_F(GLViewResolution, EveryPolicyGivesItsScalesViewportAndVisibleRect) {
    for (const ResolutionCase& c : kResolutionCases) {
        // Views are reference counted: new brings one reference, and the release at the end of the
        // round gives it back.
        FrameView& view = *new FrameView(c.frameWidth, c.frameHeight);
        view.setDesignResolutionSize(800, 1280, c.policy);
        // On the 1536 x 2048 frame the sides ask for 1536 / 800 = 1.92 and 2048 / 1280 = 1.6.
        // COVER takes the larger for both axes, CONTAIN the smaller, while STRETCH and UNSET keep
        // the two apart.
        EXPECT_NEAR(view.getScaleX(), c.scaleX, kTolerance) << c.name;
        EXPECT_NEAR(view.getScaleY(), c.scaleY, kTolerance) << c.name;
        EXPECT_FLOAT_EQ(view.getDesignResolutionSize().width, c.designWidth) << c.name;
        EXPECT_FLOAT_EQ(view.getDesignResolutionSize().height, c.designHeight) << c.name;
        expectRect(view.getViewPortRect(), c.viewport.origin.x, c.viewport.origin.y, c.viewport.size.width,
                   c.viewport.size.height, std::string(c.name) + ": viewport");
        // In this table only COVER shows less than the whole design. Its 2457.6 pixel height
        // overhangs the frame by 204.8 at each end, and 204.8 / 1.92 = 106.6667 design points are
        // hidden at the bottom and again at the top.
        expectRect(view.getVisibleRect(), c.visible.origin.x, c.visible.origin.y, c.visible.size.width,
                   c.visible.size.height, std::string(c.name) + ": visible rectangle");
        // The director lays its scenes out in the adjusted design size.
        EXPECT_TRUE(director->getWindowSize().equals(view.getDesignResolutionSize())) << c.name;
        view.release();
    }
}

TEST_F(GLViewResolution, ZeroSideChangesNothingNotEvenThePolicy) {
    FrameView& view = *new FrameView(1536, 2048);
    view.setDesignResolutionSize(800, 1280, ResolutionPolicy::CONTAIN);
    // The refused calls name another policy on purpose. Had any part of them been applied, the
    // policy would read COVER and the scale 1.92 instead of CONTAIN and 1.6.
    view.setDesignResolutionSize(0, 1280, ResolutionPolicy::COVER);
    view.setDesignResolutionSize(800, 0, ResolutionPolicy::COVER);
    EXPECT_EQ(view.getResolutionPolicy(), ResolutionPolicy::CONTAIN);
    EXPECT_FLOAT_EQ(view.getScaleX(), 1.6f);
    expectRect(view.getViewPortRect(), 128, 0, 1280, 2048, "viewport");
    view.release();
}

TEST_F(GLViewResolution, FrameSizeFillsOnlyAnUnsetDesignSizeAndKeepsTheViewport) {
    FrameView& view = *new FrameView(640, 960);
    EXPECT_TRUE(view.getDesignResolutionSize().equals(Size(640, 960)));
    view.setDesignResolutionSize(800, 1280, ResolutionPolicy::FIXED_WIDTH);
    // A copy, so that it still holds the old viewport if the view's own one changes.
    const Rect viewport = view.getViewPortRect();
    // Fitting the design to this frame would give a scale of 1.25 and a height of 800. Instead the
    // design stays at 800 x 1200, from 960 / 0.8, with the old viewport: after a change of frame
    // the design has to be set again to be refitted.
    view.setFrameSize(1000, 1000);
    EXPECT_TRUE(view.getFrameSize().equals(Size(1000, 1000)));
    EXPECT_TRUE(view.getDesignResolutionSize().equals(Size(800, 1200)));
    EXPECT_TRUE(view.getViewPortRect().equals(viewport));
    view.release();
}

TEST_F(GLViewResolution, ViewportInPointsBecomesTheCamerasDefaultInPixels) {
    FrameView& view = *new FrameView(1536, 2048);
    view.setDesignResolutionSize(800, 1280, ResolutionPolicy::CONTAIN);
    // Position and size are scaled by 1.6 and the position is also moved by the viewport's origin:
    // x is 10 x 1.6 + 128 = 144 and y is 20 x 1.6 = 32, with a size of 160 x 80. The result lands
    // in a static of the camera, not in the view.
    view.setViewPortInPoints(10, 20, 100, 50);
    expectRect(mosaic::Camera::getDefaultViewport(), 10 * 1.6f + 128, 20 * 1.6f, 160, 80, "camera viewport");
    view.release();
}

// --- The frame's bottom inset ---

struct InsetCase {
    const char* name;
    float frameWidth, frameHeight;
    float designWidth, designHeight;
    ResolutionPolicy policy;
    float inset;
    float scaleX, scaleY;
    Rect viewport;
};

// The design keeps its size and is fitted whole, at one scale for the
// uniform policies, into the frame above the inset, centred across and in
// the room above the inset.
const InsetCase kInsetCases[] = {
    {"fixed width, portrait: narrower, bars at the sides", 400, 640, 800, 1280, ResolutionPolicy::FIXED_WIDTH, 53,
     587.0f / 1280, 587.0f / 1280, Rect(16.5625f, 53, 366.875f, 587)},
    {"contain, landscape: lower", 1024, 600, 800, 1067, ResolutionPolicy::CONTAIN, 53, 547.0f / 1067,
     547.0f / 1067, Rect(306.9391f, 53, 410.1218f, 547)},
    {"contain, room to spare: as wide, centred above the inset", 400, 1000, 800, 1067, ResolutionPolicy::CONTAIN, 53,
     0.5f, 0.5f, Rect(0, 259.75f, 400, 533.5f)},
    {"stretch: lower only", 1536, 2048, 800, 1280, ResolutionPolicy::STRETCH, 48, 1.92f, 1.5625f,
     Rect(0, 48, 1536, 2000)},
    {"no inset", 400, 640, 800, 1280, ResolutionPolicy::FIXED_WIDTH, 0, 0.5f, 0.5f, Rect(0, 0, 400, 640)},
    {"an inset as high as the frame is not kept out", 400, 640, 800, 1280, ResolutionPolicy::FIXED_WIDTH, 640, 0.5f,
     0.5f, Rect(0, 0, 400, 640)},
};

TEST_F(GLViewResolution, BottomInsetFitsTheDesignWholeAboveIt) {
    for (const InsetCase& c : kInsetCases) {
        FrameView& view = *new FrameView(c.frameWidth, c.frameHeight);
        view.setDesignResolutionSize(c.designWidth, c.designHeight, c.policy);
        // Taken before the inset is set, so the comparison shows that the inset changes the scale
        // and the viewport and leaves the design size alone.
        const Size design = view.getDesignResolutionSize();
        // Setting the inset refits the design at once; the checks below come before the design is
        // set again.
        view.setFrameBottomInset(c.inset);
        // The getter returns what was set even where the fit does not use it: in the last case it
        // gives 640 while the design fills the frame as with no inset.
        EXPECT_FLOAT_EQ(view.getFrameBottomInset(), c.inset) << c.name;
        EXPECT_TRUE(view.getDesignResolutionSize().equals(design)) << c.name << ": the scenes keep their size";
        EXPECT_TRUE(director->getWindowSize().equals(design)) << c.name;
        EXPECT_NEAR(view.getScaleX(), c.scaleX, kTolerance) << c.name;
        EXPECT_NEAR(view.getScaleY(), c.scaleY, kTolerance) << c.name;
        expectRect(view.getViewPortRect(), c.viewport.origin.x, c.viewport.origin.y, c.viewport.size.width,
                   c.viewport.size.height, std::string(c.name) + ": viewport");
        // The inset stays with the view when the design is set again.
        view.setDesignResolutionSize(c.designWidth, c.designHeight, c.policy);
        expectRect(view.getViewPortRect(), c.viewport.origin.x, c.viewport.origin.y, c.viewport.size.width,
                   c.viewport.size.height, std::string(c.name) + ": viewport set again");
        view.release();
    }
}

TEST_F(GLViewResolution, NegativeOrNotANumberInsetIsRefused) {
    FrameView& view = *new FrameView(400, 640);
    view.setDesignResolutionSize(800, 1280, ResolutionPolicy::FIXED_WIDTH);
    // Begins from a valid inset, so that the first refusal shows that a bad value does not keep
    // the 53 but puts the inset back to zero.
    view.setFrameBottomInset(53);
    // Not-a-number compares false with everything, so a check for less than zero would let it
    // through; it needs a round of its own.
    for (float bad : {-10.0f, std::nanf("")}) {
        view.setFrameBottomInset(bad);
        EXPECT_FLOAT_EQ(view.getFrameBottomInset(), 0.0f);
        expectRect(view.getViewPortRect(), 0, 0, 400, 640, "viewport");
    }
    view.release();
}

// --- Touches ---

struct Dispatched {
    EventTouch::EventCode code;
    std::vector<int> ids;
    std::vector<mosaic::Vec2> points;
};

// A view with margins and one recorder for all four kinds of touch event. The helpers turn
// platform ids into pixel positions, so a test can name fingers by id alone.
class GLViewTouches : public testsupport::DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        // The slots are static, shared by every GL view. The tests count on slot 0 being the first
        // one given out, so they must start empty.
        GLView::resetTouches();
        view = new FrameView(1536, 2048);
        view->setDesignResolutionSize(800, 1280, ResolutionPolicy::CONTAIN);  // scale 1.6, 128 px margins
        auto* listener = mosaic::EventListenerTouchAllAtOnce::create();
        // Makes one handler for each kind of event. They all append to the same list, so order
        // across the kinds is kept. The code is captured by value because the handler outlives the
        // call that made it.
        auto record = [this](EventTouch::EventCode code) {
            return [this, code](const std::vector<Touch*>& touches, mosaic::Event*) {
                Dispatched d{code, {}, {}};
                for (Touch* touch : touches) {
                    // The id of a touch is its slot number, not the platform's id that was passed
                    // in.
                    d.ids.push_back(touch->getId());
                    d.points.push_back(touch->getLocationInView());
                }
                events.push_back(d);
            };
        };
        listener->onTouchesBegan = record(EventTouch::EventCode::BEGAN);
        listener->onTouchesMoved = record(EventTouch::EventCode::MOVED);
        listener->onTouchesEnded = record(EventTouch::EventCode::ENDED);
        listener->onTouchesCancelled = record(EventTouch::EventCode::CANCELLED);
        director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }

    void TearDown() override {
        // Tests may end with fingers still down; without this their slots would stay taken for the
        // next test.
        GLView::resetTouches();
        view->release();
        DirectorTest::TearDown();
    }

    // Platform ids with points (x, y) = (128 + 16 * id, 32 * id) pixels,
    // which are (10 * id, 20 * id) design points.
    void call(void (GLView::*handler)(int, intptr_t[], float[], float[]), std::vector<intptr_t> ids) {
        // For id 7 the pixels are (240, 224). Less the 128 pixel margin and divided by 1.6, they
        // give the design point (70, 140). The ids come by value because the handlers take a
        // pointer to changeable data.
        std::vector<float> xs;
        std::vector<float> ys;
        for (intptr_t id : ids) {
            xs.push_back(128.0f + 16.0f * float(id));
            ys.push_back(32.0f * float(id));
        }
        (view->*handler)(int(ids.size()), ids.data(), xs.data(), ys.data());
    }
    void begin(std::vector<intptr_t> ids) { call(&GLView::handleTouchesBegin, std::move(ids)); }
    void move(std::vector<intptr_t> ids) { call(&GLView::handleTouchesMove, std::move(ids)); }
    void end(std::vector<intptr_t> ids) { call(&GLView::handleTouchesEnd, std::move(ids)); }
    void cancel(std::vector<intptr_t> ids) { call(&GLView::handleTouchesCancel, std::move(ids)); }

    FrameView* view = nullptr;
    std::vector<Dispatched> events;
};

TEST_F(GLViewTouches, BeganTouchesGetSlotIdsAndDesignPoints) {
    // The slots follow the order within the call, not the size of the ids: 1000 comes first and
    // gets 0, then 7 gets 1.
    begin({1000, 7});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, EventTouch::EventCode::BEGAN);
    EXPECT_EQ(events[0].ids, (std::vector<int>{0, 1}));
    // 16128 pixels less 128, divided by 1.6. At this size neighbouring floats lie about 0.001
    // apart, so the tolerance leaves room for hardly more than one step.
    EXPECT_NEAR(events[0].points[0].x, 10000.0f, kTolerance);
    EXPECT_NEAR(events[0].points[1].x, 70.0f, kTolerance);
    EXPECT_NEAR(events[0].points[1].y, 140.0f, kTolerance);
}

TEST_F(GLViewTouches, SixteenthFingerIsIgnoredAndAFreedSlotIsTakenLowestFirst) {
    std::vector<intptr_t> fifteen;
    // Begun in this order on empty slots, id 100 + n gets slot n, which is why 104 and 102 end as
    // 4 and 2 below.
    for (intptr_t id = 100; id < 115; ++id) fifteen.push_back(id);
    begin(fifteen);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].ids.size(), 15u);
    EXPECT_EQ(GLView::touchesInUse(), 15);

    begin({200});
    EXPECT_EQ(events.size(), 1u) << "a sixteenth finger makes no event";

    // Named with the higher slot first: the event keeps the order of the call, while the slots are
    // later handed out from the lowest up, so 200 gets 2 and 201 gets 4.
    end({104, 102});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].ids, (std::vector<int>{4, 2}));
    // Id 200 was dropped while the slots were full and left no mapping behind, so it can begin now
    // like a new finger.
    begin({200, 201});
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].ids, (std::vector<int>{2, 4}));
}

TEST_F(GLViewTouches, MappedIdsBeginOnlyOnce) {
    begin({1, 2});
    // Both ids are already down, so nothing is left to report and no event is sent at all, not
    // even an empty one.
    begin({1, 2});
    EXPECT_EQ(events.size(), 1u);
    // A mixed call is filtered: 2 is still down and is left out, and 3 takes the next free slot,
    // number 2.
    begin({2, 3});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].ids, (std::vector<int>{2}));
}

TEST_F(GLViewTouches, MovesAndEndsOfUnknownIdsAreSkipped) {
    move({5});
    end({5});
    cancel({5});
    EXPECT_TRUE(events.empty()) << "a touch that never began makes no event";

    begin({1});
    // An unknown id does not spoil the call. It is left out, and the event carries just id 1 under
    // its slot 0.
    move({5, 1});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].code, EventTouch::EventCode::MOVED);
    EXPECT_EQ(events[1].ids, (std::vector<int>{0}));
}

TEST_F(GLViewTouches, CancelFreesTheSlotLikeAnEnd) {
    begin({1, 2});
    cancel({2});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].code, EventTouch::EventCode::CANCELLED);
    EXPECT_EQ(events[1].ids, (std::vector<int>{1}));
    // The count drops with the cancel itself, so the slot is free without an end for the same
    // finger.
    EXPECT_EQ(GLView::touchesInUse(), 1);
    move({2});
    EXPECT_EQ(events.size(), 2u) << "a cancelled touch does not move";
    begin({2});
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].ids, (std::vector<int>{1})) << "the same platform id begins again in the freed slot";
}

// The begin puts finger 1 at design point (10, 20). The move goes to pixel x 288, which is 160 /
// 1.6 = 100 in the design, and the earlier 10 must survive as the previous point.
TEST_F(GLViewTouches, MoveCarriesForceAndPreviousPoint) {
    begin({1});
    intptr_t ids[] = {1};
    float xs[] = {128.0f + 160.0f};
    float ys[] = {320.0f};
    float forces[] = {0.5f};
    float maxForces[] = {6.0f};
    // Read after the handler has returned, which works because the finger is still down and its
    // slot keeps the touch alive.
    Touch* seen = nullptr;
    // A second listener beside the fixture's, as the recorded events hold neither force nor
    // previous point.
    auto* listener = mosaic::EventListenerTouchAllAtOnce::create();
    listener->onTouchesMoved = [&seen](const std::vector<Touch*>& touches, mosaic::Event*) { seen = touches[0]; };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 2);
    view->handleTouchesMoveWithForce(1, ids, xs, ys, forces, maxForces);
    ASSERT_NE(seen, nullptr);
    EXPECT_FLOAT_EQ(seen->getCurrentForce(), 0.5f);
    EXPECT_FLOAT_EQ(seen->getMaxForce(), 6.0f);
    EXPECT_NEAR(seen->getLocationInView().x, 100.0f, kTolerance);
    EXPECT_NEAR(seen->getPreviousLocationInView().x, 10.0f, kTolerance);
}

// Window pixels are counted from the top: with the design fitted above an
// inset its margins differ at the top and the bottom, and a touch still lands
// on the design point drawn under it.
TEST_F(GLViewTouches, TouchesLandOnTheDesignFittedAboveAnInset) {
    // The height left is 2048 - 48 = 2000 pixels, so the scale is 2000 / 1280 = 1.5625, the width
    // 800 x 1.5625 = 1250, and each side margin (1536 - 1250) / 2 = 143.
    view->setFrameBottomInset(48);  // scale 1.5625: 143-pixel margins at the sides, none at the top
    expectRect(view->getViewPortRect(), 143, 48, 1250, 2000, "viewport");
    intptr_t ids[] = {1, 2, 3};
    // Two opposite corners and the centre of the design. The top edge is at window y 0, although
    // the viewport's own y is 48 from the bottom. Taking that 48 off a touch would miss by 48 /
    // 1.5625 = 30.72 design points.
    float xs[] = {143, 143 + 1250, 143 + 625};
    float ys[] = {0, 2000, 1000};
    view->handleTouchesBegin(3, ids, xs, ys);
    ASSERT_EQ(events.size(), 1u);
    const mosaic::Vec2 expected[] = {{0, 0}, {800, 1280}, {400, 640}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(events[0].points[i].x, expected[i].x, kTolerance) << i;
        EXPECT_NEAR(events[0].points[i].y, expected[i].y, kTolerance) << i;
        // The way back must give the same window pixels, so the two conversions have to treat the
        // margins alike.
        const mosaic::Vec2 back = view->convertUIToFrame(expected[i]);
        EXPECT_NEAR(back.x, xs[i], kTolerance) << i;
        EXPECT_NEAR(back.y, ys[i], kTolerance) << i;
    }
}

TEST_F(GLViewTouches, EndedTouchLivesOnOnlyWhereAListenerKeptIt) {
    Touch* kept = nullptr;
    auto* listener = mosaic::EventListenerTouchAllAtOnce::create();
    listener->onTouchesEnded = [&kept](const std::vector<Touch*>& touches, mosaic::Event*) {
        kept = touches[0];
        // Without this reference the touch would be destroyed when its slot is freed after the
        // event, and the pointer kept outside would dangle.
        kept->retain();
    };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 2);
    // Counted after the listener is made and before the first finger, so later differences come
    // from the touches alone.
    const unsigned liveBefore = mosaic::Ref::getLiveObjectCount();
    begin({1, 2});
    EXPECT_EQ(mosaic::Ref::getLiveObjectCount(), liveBefore + 2);
    end({1, 2});
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getReferenceCount(), 1u) << "only the listener's reference is left";
    // Two touches were added and the one for id 2, which nobody kept, is gone again, leaving one
    // above the starting count.
    EXPECT_EQ(mosaic::Ref::getLiveObjectCount(), liveBefore + 1);
    // Destroys the touch, as this was its last reference; the pointer must not be used after this.
    kept->release();
    EXPECT_EQ(mosaic::Ref::getLiveObjectCount(), liveBefore);
}

}  // namespace
