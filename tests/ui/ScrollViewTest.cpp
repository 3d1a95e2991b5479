// The scroll view driven frame by frame with a hand-set clock: a view 300 x
// 400 at (100, 100) over a container 1,000 high. Jumps and percent scrolls
// (percents past the ends or not numbers, jumps from a lost position),
// drags with bounce off and on and their event sequences, inertia gliding to
// its distance or stopping at the edge, releases after a pause, a child's tap
// against a drag past the cancel distance, a child that stops hearing its
// drag, a clock set back during a flick, and the scroll bar's length,
// position and fading.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ScrollTestSupport.h"
#include "core/Director.h"
#include "ui/ScrollView.h"
#include "ui/ScrollViewBar.h"

using namespace mosaic;
using ui::ScrollView;
using ui::ScrollViewBar;

namespace {

class ScrollViewTest : public scrolltest::ScrollSceneTest {
protected:
    ScrollView* makeView(float contentHeight = 1000.0f) {
        ScrollView* view = ScrollView::create();
        view->setContentSize(Size(300, 400));
        view->setPosition(Vec2(100, 100));
        view->setInnerContainerSize(Size(300, contentHeight));
        scene->addChild(view);
        frame(0.0f);
        return view;
    }

    float y(ScrollView* view) const { return view->getInnerContainerPosition().y; }
};

TEST_F(ScrollViewTest, StartsAtTheTopAndJumpsOrAnimatesToItsEnds) {
    ScrollView* view = makeView();
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -600));
    EXPECT_FLOAT_EQ(view->getInnerContainerSize().height, 1000.0f);

    view->jumpToBottom();
    EXPECT_FLOAT_EQ(y(view), 0.0f);
    view->jumpToPercentVertical(25.0f);
    EXPECT_FLOAT_EQ(y(view), -450.0f);
    view->jumpToTop();
    EXPECT_FLOAT_EQ(y(view), -600.0f);

    recordEvents(view);
    view->scrollToPercentVertical(50.0f, 1.0f, true);
    frame(0.5f);
    // Quintic ease-out: half the time covers 1 - 0.5^5 of the way.
    EXPECT_NEAR(y(view), -600.0f + 300.0f * 0.96875f, 1e-3);
    EXPECT_EQ(takeLog(), "");
    frame(0.5f);
    EXPECT_FLOAT_EQ(y(view), -300.0f);
    EXPECT_EQ(takeLog(), "autoEnded");
    EXPECT_FALSE(view->isAutoScrolling());

    // Corners and two-axis percents belong to views scrolling both ways.
    view->scrollToTopLeft(1.0f, true);
    view->jumpToBottomRight();
    view->jumpToPercentBothDirection(Vec2(100, 100));
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_FLOAT_EQ(y(view), -300.0f);
}

TEST_F(ScrollViewTest, WithoutBounceTheContentStopsAtItsBoundary) {
    ScrollView* view = makeView();
    recordEvents(view, true);
    // Dragging down at the top moves nothing and tells nobody.
    begin(200, 300);
    advanceClock(10);
    move(200, 290);
    EXPECT_FLOAT_EQ(y(view), -600.0f);
    EXPECT_EQ(takeLog(), "");
    advanceClock(10);
    move(200, 340);
    EXPECT_FLOAT_EQ(y(view), -550.0f);
    EXPECT_EQ(takeLog(), "moved began scrolling");
    advanceClock(600);  // a pause: no glide
    end(200, 340);
    EXPECT_EQ(takeLog(), "ended");
    EXPECT_FALSE(view->isAutoScrolling());

    // A drag past the bottom stops exactly there.
    view->jumpToPercentVertical(90.0f);
    EXPECT_FLOAT_EQ(y(view), -60.0f);
    takeLog();
    begin(200, 200);
    advanceClock(10);
    move(200, 300);
    EXPECT_FLOAT_EQ(y(view), 0.0f);
    EXPECT_EQ(takeLog(), "moved began scrolling toBottom");
    advanceClock(10);
    move(200, 320);
    EXPECT_EQ(takeLog(), "");
    advanceClock(600);
    end(200, 320);
    EXPECT_EQ(takeLog(), "ended");
}

TEST_F(ScrollViewTest, WithBounceADragPastTheTopFollowsAtHalfSpeedAndSpringsBack) {
    ScrollView* view = makeView();
    view->setBounceEnabled(true);
    recordEvents(view);
    begin(200, 300);
    const float expected[] = {-610.0f, -615.0f, -620.0f};
    for (int step = 0; step < 3; ++step) {
        advanceClock(10);
        move(200, 290.0f - 10.0f * step);
        EXPECT_FLOAT_EQ(y(view), expected[step]) << "step " << step;
    }
    EXPECT_EQ(takeLog(),
              "bounceTop began scrolling toTop bounceTop scrolling toTop bounceTop scrolling toTop");
    EXPECT_TRUE(view->isOutOfBoundary(0));
    advanceClock(600);
    end(200, 270);
    EXPECT_EQ(takeLog(), "ended");
    ASSERT_TRUE(view->isAutoScrolling());
    frame(0.5f);
    EXPECT_NEAR(y(view), -620.0f + 20.0f * 0.96875f, 1e-3);
    EXPECT_EQ(takeLog(), "bounceTop");
    frame(0.5f);
    EXPECT_FLOAT_EQ(y(view), -600.0f);
    EXPECT_EQ(takeLog(), "autoEnded");
    EXPECT_FALSE(view->isOutOfBoundary(0));
}

// Four steps of 20 points 10 ms apart: 2,000 points per second.
TEST_F(ScrollViewTest, AFlickGlidesSeventyPercentOfItsVelocity) {
    ScrollView* view = makeView(3000.0f);
    recordEvents(view);
    begin(200, 150);
    for (int step = 1; step <= 4; ++step) {
        advanceClock(10);
        move(200, 150.0f + 20.0f * step);
    }
    end(200, 230);
    EXPECT_FLOAT_EQ(y(view), -2520.0f);
    EXPECT_EQ(takeLog(), "began scrolling scrolling scrolling scrolling ended");
    ASSERT_TRUE(view->isAutoScrolling());
    // 1,400 points over the fourth root of 400 seconds (about 4.47 s).
    for (int i = 0; i < 8; ++i) frame(0.5f);
    EXPECT_TRUE(view->isAutoScrolling());
    EXPECT_LT(y(view), -1120.0f);
    frame(0.5f);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_NEAR(y(view), -1120.0f, 0.01f);
    EXPECT_EQ(takeLog(), "autoEnded");
}

TEST_F(ScrollViewTest, WithoutBounceAGlideStopsAtTheEdge) {
    ScrollView* view = makeView();
    recordEvents(view, true);
    begin(200, 150);
    for (int step = 1; step <= 4; ++step) {
        advanceClock(10);
        move(200, 150.0f + 20.0f * step);
    }
    end(200, 230);
    EXPECT_FLOAT_EQ(y(view), -520.0f);
    takeLog();
    frame(0.5f);
    EXPECT_FLOAT_EQ(y(view), 0.0f);
    EXPECT_EQ(takeLog(), "autoEnded moved");
    EXPECT_FALSE(view->isAutoScrolling());
}

TEST_F(ScrollViewTest, AReleaseAfterAPauseOrWithoutMovesDoesNotGlide) {
    ScrollView* view = makeView();
    begin(200, 150);
    end(200, 150);
    EXPECT_FALSE(view->isAutoScrolling());
    begin(200, 150);
    advanceClock(10);
    move(200, 200);
    advanceClock(500);
    end(200, 200);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_FLOAT_EQ(y(view), -550.0f);
}

TEST_F(ScrollViewTest, AChildKeepsItsTapUntilTheDragPassesTheCancelDistance) {
    ScrollView* view = makeView();
    recordEvents(view);
    // At (50, 800) in the container: (150, 300) on the screen.
    ui::Widget* button = ui::Widget::create();
    button->setName("b");
    button->setContentSize(Size(100, 50));
    button->setAnchorPoint(Vec2::ZERO);
    button->setPosition(Vec2(50, 800));
    button->setTouchEnabled(true);
    record(button);
    view->addChild(button);
    frame(0.0f);

    begin(200, 320);
    advanceClock(10);
    move(200, 326);  // 6 points: 0.0375 inch
    end(200, 326);
    EXPECT_EQ(takeLog(), "b.began b.moved b.ended b.click");
    EXPECT_FLOAT_EQ(y(view), -600.0f);

    begin(200, 320);
    advanceClock(10);
    move(200, 326);
    advanceClock(10);
    move(200, 328);  // 8 points: 0.05 inch
    EXPECT_FLOAT_EQ(y(view), -598.0f);
    advanceClock(600);
    end(200, 328);
    // The view hears each phase before the button's own callback runs.
    EXPECT_EQ(takeLog(), "b.began b.moved began scrolling b.moved ended b.cancelled");
}

TEST_F(ScrollViewTest, AChildThatStopsHearingItsDragLeavesTheViewFreeForTheNextOne) {
    const struct {
        const char* what;
        void (*leave)(ui::Widget*);
    } ways[] = {
        {"removed from its parent", [](ui::Widget* child) { child->removeFromParent(); }},
        {"its touches turned off", [](ui::Widget* child) { child->setTouchEnabled(false); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        ScrollView* view = makeView();
        // At (50, 800) in the container: (150, 300) on the screen.
        ui::Widget* button = ui::Widget::create();
        button->setContentSize(Size(100, 50));
        button->setAnchorPoint(Vec2::ZERO);
        button->setPosition(Vec2(50, 800));
        button->setTouchEnabled(true);
        view->addChild(button);
        frame(0.0f);
        recordEvents(view);

        begin(200, 320);
        advanceClock(10);
        move(200, 340);
        EXPECT_FLOAT_EQ(y(view), -580.0f);
        way.leave(button);
        advanceClock(600);
        end(200, 340);  // the button no longer hears it, nor does the view
        EXPECT_EQ(takeLog(), "began scrolling");

        // The next drag, on the view itself, scrolls it; the one before ends.
        begin(200, 200);
        advanceClock(10);
        move(200, 250);
        EXPECT_FLOAT_EQ(y(view), -530.0f);
        advanceClock(600);
        end(200, 250);
        EXPECT_EQ(takeLog(), "ended began scrolling ended");
        view->removeFromParent();
    }
}

TEST_F(ScrollViewTest, AClockSteppingBackDoesNotTurnAFlickAround) {
    ScrollView* view = makeView(3000.0f);
    begin(200, 150);
    for (int step = 1; step <= 3; ++step) {
        advanceClock(10);
        move(200, 150.0f + 20.0f * step);
    }
    advanceClock(-100);  // the clock is set back between two steps
    move(200, 230);
    end(200, 230);
    const float released = y(view);
    EXPECT_FLOAT_EQ(released, -2520.0f);
    for (int i = 0; i < 20 && view->isAutoScrolling(); ++i) frame(0.5f);
    // Pushed up, the content glides on upwards.
    EXPECT_GE(y(view), released);
}

TEST_F(ScrollViewTest, DragVelocitiesReadAMonotonicClock) {
    ScrollView::setClock(nullptr);
    using namespace std::chrono;
    const std::int64_t steady = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    EXPECT_NEAR(static_cast<double>(ScrollView::now()), static_cast<double>(steady), 1000.0);
    ScrollView::setClock(&scrolltest::handClock);
}

TEST_F(ScrollViewTest, TheBarShowsHowMuchIsVisibleAndWhere) {
    ScrollView* view = makeView();
    ScrollViewBar* bar = view->getVerticalScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(view->getHorizontalScrollBar(), nullptr);
    // 400 / 1000 x (400 - 2 x 20); at the top its lower end is 236 up.
    EXPECT_NEAR(bar->getLength(), 144.0f, 1e-3);
    EXPECT_NEAR(bar->getPositionY(), 236.0f, 1e-3);
    EXPECT_NEAR(bar->getPositionX(), 280.0f, 1e-3);
    view->jumpToBottom();
    EXPECT_NEAR(bar->getPositionY(), 20.0f, 1e-3);

    // Pulled 50 points beyond the top, it shrinks to half.
    view->setBounceEnabled(true);
    view->setInnerContainerPosition(Vec2(0, -650));
    bar->onScrolled(view->getHowMuchOutOfBoundary(Vec2::ZERO));
    EXPECT_NEAR(bar->getLength(), 72.0f, 1e-3);

    // No taller than the view: the bar sits at its length margin.
    ScrollView* small = makeView(300.0f);
    EXPECT_NEAR(small->getVerticalScrollBar()->getPositionY(), 20.0f, 1e-3);
    EXPECT_NEAR(small->getVerticalScrollBar()->getLength(), 360.0f, 1e-3);
}

TEST_F(ScrollViewTest, TheBarShowsWhileScrollingAndFadesAfterTheFingerLifts) {
    ScrollView* view = makeView();
    ScrollViewBar* bar = view->getVerticalScrollBar();
    frame(0.3f);
    EXPECT_EQ(bar->getDisplayedOpacity(), 0);
    EXPECT_EQ(bar->getOpacity(), 102);

    begin(200, 200);
    advanceClock(10);
    move(200, 250);
    EXPECT_EQ(bar->getDisplayedOpacity(), 102);
    frame(0.5f);  // the fade waits while the finger is down
    EXPECT_EQ(bar->getDisplayedOpacity(), 102);
    advanceClock(600);
    end(200, 250);
    frame(0.1f);
    EXPECT_NEAR(bar->getDisplayedOpacity(), 51, 1);
    frame(0.1f);
    EXPECT_EQ(bar->getDisplayedOpacity(), 0);

    // A horizontal view has only a horizontal bar, turned on its side.
    view->setDirection(ScrollView::Direction::HORIZONTAL);
    EXPECT_EQ(view->getVerticalScrollBar(), nullptr);
    ASSERT_NE(view->getHorizontalScrollBar(), nullptr);
    EXPECT_FLOAT_EQ(view->getHorizontalScrollBar()->getRotation(), 90.0f);
    view->setScrollBarEnabled(false);
    EXPECT_EQ(view->getHorizontalScrollBar(), nullptr);
}

struct DestinationCase {
    const char* what;
    void (*act)(ScrollView*);
    Vec2 expected;
};

TEST_F(ScrollViewTest, AViewScrollingBothWaysJumpsToCornersAndPercents) {
    const DestinationCase cases[] = {
        {"top left", [](ScrollView* v) { v->jumpToTopLeft(); }, Vec2(0, -600)},
        {"bottom right", [](ScrollView* v) { v->jumpToBottomRight(); }, Vec2(-600, 0)},
        {"top right", [](ScrollView* v) { v->jumpToTopRight(); }, Vec2(-600, -600)},
        {"bottom left", [](ScrollView* v) { v->jumpToBottomLeft(); }, Vec2(0, 0)},
        {"percent both", [](ScrollView* v) { v->jumpToPercentBothDirection(Vec2(50, 25)); }, Vec2(-300, -450)},
        {"percent horizontal keeps y", [](ScrollView* v) { v->jumpToPercentHorizontal(100); }, Vec2(-600, -450)},
        {"left keeps y", [](ScrollView* v) { v->jumpToLeft(); }, Vec2(0, -450)},
    };
    ScrollView* view = makeView();
    view->setDirection(ScrollView::Direction::BOTH);
    view->setInnerContainerSize(Size(900, 1000));
    EXPECT_NE(view->getVerticalScrollBar(), nullptr);
    EXPECT_NE(view->getHorizontalScrollBar(), nullptr);
    for (const DestinationCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.act(view);
        EXPECT_EQ(view->getInnerContainerPosition(), c.expected);
    }
    view->scrollToTopRight(1.0f, false);
    frame(0.5f);
    // Not eased: half the time, half the way.
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(-300, -525));
    frame(0.5f);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(-600, -600));
}

// A percent that is not a number (0/0 from a list with no items yet) or an
// infinity is refused with a log line and the view stays where it is; a
// finite one past either end goes to that end. Either way the container
// stays where it can be seen, and a later jump to the top lands there.
TEST_F(ScrollViewTest, PercentsPastTheEndsOrNotNumbersLeaveTheContainerInBounds) {
    struct Call {
        const char* what;
        void (*act)(ScrollView*, float);
        bool horizontal, vertical;  // the axes the percent moves
    };
    const Call calls[] = {
        {"jumpToPercentVertical", [](ScrollView* v, float p) { v->jumpToPercentVertical(p); }, false, true},
        {"jumpToPercentHorizontal", [](ScrollView* v, float p) { v->jumpToPercentHorizontal(p); }, true, false},
        {"jumpToPercentBothDirection", [](ScrollView* v, float p) { v->jumpToPercentBothDirection(Vec2(p, p)); },
         true, true},
        {"scrollToPercentVertical", [](ScrollView* v, float p) { v->scrollToPercentVertical(p, 0.5f, true); }, false,
         true},
        {"scrollToPercentHorizontal", [](ScrollView* v, float p) { v->scrollToPercentHorizontal(p, 0.5f, true); },
         true, false},
        {"scrollToPercentBothDirection",
         [](ScrollView* v, float p) { v->scrollToPercentBothDirection(Vec2(p, p), 0.5f, false); }, true, true},
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float percent;
        bool refused;
        float end;  // where the container goes on each moved axis, as a percent
    } percents[] = {{nan, true, 50}, {inf, true, 50}, {-inf, true, 50}, {1e9f, false, 100}, {-5, false, 0}};
    // A 300 x 400 view over a 900 x 1000 container: 0 % is the top (left),
    // 100 % the bottom (right), 600 points away on each axis.
    auto at = [](float percent) { return -6.0f * percent; };
    for (bool bounce : {false, true}) {
        for (const Call& call : calls) {
            for (const auto& p : percents) {
                SCOPED_TRACE(std::string(call.what) + "(" + std::to_string(p.percent) + ")" +
                             (bounce ? ", bounce on" : ""));
                scene->removeAllChildren();
                ScrollView* view = makeView();
                view->setDirection(ScrollView::Direction::BOTH);
                view->setInnerContainerSize(Size(900, 1000));
                view->setBounceEnabled(bounce);
                view->jumpToPercentBothDirection(Vec2(50, 50));
                ASSERT_EQ(view->getInnerContainerPosition(), Vec2(at(50), -300));

                testing::internal::CaptureStdout();
                call.act(view, p.percent);
                for (int i = 0; i < 120 && view->isAutoScrolling(); ++i) frame(1.0f / 30.0f);
                const std::string logged = testing::internal::GetCapturedStdout();
                EXPECT_FALSE(view->isAutoScrolling());

                const Vec2 position = view->getInnerContainerPosition();
                const float x = call.horizontal ? at(p.end) : at(50);
                const float y = call.vertical ? -600.0f - at(p.end) : -300.0f;
                EXPECT_NEAR(position.x, x, 1e-3f);
                EXPECT_NEAR(position.y, y, 1e-3f);
                if (p.refused) {
                    EXPECT_NE(logged.find(std::string("ScrollView::") + call.what), std::string::npos) << logged;
                } else {
                    EXPECT_EQ(logged, "");
                }

                view->jumpToTop();
                EXPECT_EQ(view->getInnerContainerPosition().y, -600.0f);
            }
        }
    }
}

// A jump places the container where it belongs on the axes it sets, so a
// position lost to a bad value is found again (a move by the difference
// from a lost position stays lost).
TEST_F(ScrollViewTest, AJumpFindsTheContainerAgainFromALostPosition) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const DestinationCase jumps[] = {
        {"top left", [](ScrollView* v) { v->jumpToTopLeft(); }, Vec2(0, -600)},
        {"bottom right", [](ScrollView* v) { v->jumpToBottomRight(); }, Vec2(-600, 0)},
        {"percent both", [](ScrollView* v) { v->jumpToPercentBothDirection(Vec2(50, 25)); }, Vec2(-300, -450)},
        {"top, then left", [](ScrollView* v) { v->jumpToTop(); v->jumpToLeft(); }, Vec2(0, -600)},
        {"percent vertical, then right",
         [](ScrollView* v) {
             v->jumpToPercentVertical(100);
             v->jumpToRight();
         },
         Vec2(-600, 0)},
    };
    for (const Vec2& lost : {Vec2(nan, nan), Vec2(inf, -inf)}) {
        for (const DestinationCase& c : jumps) {
            SCOPED_TRACE(std::string(c.what) + " from (" + std::to_string(lost.x) + ", " + std::to_string(lost.y) +
                         ")");
            scene->removeAllChildren();
            ScrollView* view = makeView();
            view->setDirection(ScrollView::Direction::BOTH);
            view->setInnerContainerSize(Size(900, 1000));
            view->setInnerContainerPosition(lost);
            c.act(view);
            EXPECT_EQ(view->getInnerContainerPosition(), c.expected);
        }
    }
}

TEST_F(ScrollViewTest, WithBounceAFlickPastTheEdgeIsBrakedAndComesBack) {
    ScrollView* view = makeView();
    view->setBounceEnabled(true);
    view->setInnerContainerPosition(Vec2(0, -200));
    recordEvents(view);
    begin(200, 150);
    for (int step = 1; step <= 4; ++step) {
        advanceClock(10);
        move(200, 150.0f + 20.0f * step);
    }
    end(200, 230);
    EXPECT_NEAR(y(view), -120.0f, 1e-3);
    float highest = y(view);
    int frames = 0;
    while (view->isAutoScrolling() && frames < 200) {
        frame(1.0f / 30.0f);
        highest = std::max(highest, y(view));
        ++frames;
    }
    EXPECT_LT(frames, 200);
    // A glide of 1,400 points, braked to a small overshoot, then sprung back.
    EXPECT_GT(highest, 0.0f);
    EXPECT_LT(highest, 100.0f);
    EXPECT_FLOAT_EQ(y(view), 0.0f);
    const std::string events = takeLog();
    EXPECT_NE(events.find("bounceBottom"), std::string::npos);
    EXPECT_EQ(events.substr(events.size() - 9), "autoEnded");
}

// Receives the older numbering through a member function.
class OlderListener : public Ref {
public:
    void onEvent(Ref*, int type) { received.push_back(type); }
    std::vector<int> received;
};

TEST_F(ScrollViewTest, TheOlderListenerHearsItsOwnNumberingButNoContainerMoves) {
    ScrollView* view = makeView();
    OlderListener listener;
    view->addEventListenerScrollView(&listener, static_cast<ScrollView::SEL_ScrollViewEvent>(&OlderListener::onEvent));
    std::vector<int> extra;
    view->setExtraEventCallback([&extra](Ref*, int type) { extra.push_back(type); });
    begin(200, 200);
    advanceClock(10);
    move(200, 250);
    advanceClock(600);
    end(200, 250);
    view->scrollToTop(0.5f, true);
    frame(0.5f);
    EXPECT_EQ(listener.received, (std::vector<int>{9, 4, 10, 11}));
    // The last step of an animation ends it, then places the container.
    EXPECT_EQ(extra, (std::vector<int>{9, 10, 4, 11, 12, 9}));
}

TEST_F(ScrollViewTest, ChildrenGoIntoTheContainerAndClonesKeepTheSettings) {
    ScrollView* view = makeView();
    ui::Widget* child = ui::Widget::create();
    child->setName("c");
    view->addChild(child);
    EXPECT_EQ(child->getParent(), view->getInnerContainer());
    EXPECT_EQ(view->getChildrenCount(), 1u);
    EXPECT_EQ(view->getChildByName("c"), child);
    view->setBounceEnabled(true);
    view->jumpToPercentVertical(50.0f);

    auto* copy = dynamic_cast<ScrollView*>(view->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isBounceEnabled());
    EXPECT_EQ(copy->getInnerContainerSize(), Size(300, 1000));
    EXPECT_EQ(copy->getChildrenCount(), 1u);
    EXPECT_EQ(copy->describe(), "ScrollView");

    view->removeAllChildren();
    EXPECT_EQ(view->getChildrenCount(), 0u);
}

}  // namespace
