// Widgets taking touches sent through the GL view into a running scene: tap
// sequences and their callbacks, a second finger, the passing of phases to
// enclosing widgets, touches declined by disabled, invisible and covered
// widgets, clipping layouts, callbacks that remove their widget or turn its
// touch off, and focus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "core/EventDispatcher.h"
#include "core/EventFocus.h"
#include "core/EventListener.h"
#include "ui/Layout.h"

using namespace mosaic;
using ui::Widget;
using widgettest::WidgetSceneTest;

namespace {

using WidgetTouch = WidgetSceneTest;

// One step of a touch sequence: 'b'egin, 'm'ove, 'e'nd or 'c'ancel at (x, y).
struct Step {
    char kind;
    float x, y;
};

// One row: the steps of a single finger, and the log they must leave, with entries joined by
// spaces.
struct TapCase {
    const char* what;
    std::vector<Step> steps;
    const char* log;
};

// The widget covers (100, 100) to (300, 200). Whether a release counts as a click is settled by
// the last move or begin, not by the release point. Dragging to x = 400 passes the right edge at
// 300 and ends in a cancel, and moving back to (160, 160) restores the click. After a move to
// (160, 150), a release at (600, 600) still clicks.
TEST_F(WidgetTouch, TapSequencesGiveTheirCallbacks) {
    const TapCase cases[] = {
        {"tap inside", {{'b', 150, 150}, {'e', 150, 150}}, "w.began w.ended w.click"},
        {"tap on the lower-left corner", {{'b', 100, 100}, {'e', 100, 100}}, "w.began w.ended w.click"},
        {"drag out and release outside", {{'b', 150, 150}, {'m', 400, 150}, {'e', 400, 150}},
         "w.began w.moved w.cancelled"},
        {"drag out, back in, release", {{'b', 150, 150}, {'m', 400, 150}, {'m', 160, 160}, {'e', 160, 160}},
         "w.began w.moved w.moved w.ended w.click"},
        {"the end point itself is not tested", {{'b', 150, 150}, {'m', 160, 150}, {'e', 600, 600}},
         "w.began w.moved w.ended w.click"},
        {"begin outside, end inside", {{'b', 50, 50}, {'m', 150, 150}, {'e', 150, 150}}, ""},
        {"cancelled by the system", {{'b', 150, 150}, {'c', 150, 150}}, "w.began w.cancelled"},
    };
    // All rows share this widget, so each sequence must leave it ready for the next; the state
    // checks at the end of the loop see to that.
    Widget* widget = addWidget(scene, "w", 100, 100, 200, 100);
    for (const TapCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Step& step : c.steps) {
            switch (step.kind) {
                case 'b': begin(step.x, step.y); break;
                case 'm': move(step.x, step.y); break;
                case 'e': end(step.x, step.y); break;
                case 'c': cancel(step.x, step.y); break;
            }
        }
        // takeLog() also empties the log, so no entry leaks into the next row.
        EXPECT_EQ(takeLog(), c.log);
        EXPECT_FALSE(widget->isHighlighted());
        EXPECT_EQ(widget->getBrightState(), Widget::BrightState::NORMAL);
    }
}

// Each move tests the point again and sets the highlight to match: off at x = 400, beyond the edge
// at 300, and on again at (150, 120). The end clears it even though the finger is still inside.
TEST_F(WidgetTouch, HighlightFollowsTheTouchWhileItIsHeld) {
    Widget* widget = addWidget(scene, "w", 100, 100, 200, 100);
    begin(150, 150);
    EXPECT_TRUE(widget->isHighlighted());
    EXPECT_EQ(widget->getBrightState(), Widget::BrightState::HIGHLIGHT);
    // The point was turned into frame pixels with y downwards and back again, so a little float
    // rounding is allowed for.
    EXPECT_NEAR(widget->getTouchBeganPosition().x, 150.0f, 1e-3f);
    EXPECT_NEAR(widget->getTouchBeganPosition().y, 150.0f, 1e-3f);
    move(400, 150);
    EXPECT_FALSE(widget->isHighlighted());
    EXPECT_EQ(widget->getBrightState(), Widget::BrightState::NORMAL);
    move(150, 120);
    EXPECT_TRUE(widget->isHighlighted());
    end(150, 120);
    EXPECT_FALSE(widget->isHighlighted());
}

// The touch ids 1 and 2 keep the fingers apart. Widget b may finish its whole tap while a is still
// held, and a's later end must still give a click.
TEST_F(WidgetTouch, SecondFingerWorksOnAnotherWidgetMeanwhile) {
    addWidget(scene, "a", 0, 0, 100, 100);
    addWidget(scene, "b", 200, 0, 100, 100);
    begin(50, 50, 1);
    begin(250, 50, 2);
    move(60, 60, 1);
    end(250, 50, 2);
    end(60, 60, 1);
    EXPECT_EQ(takeLog(), "a.began b.began a.moved b.ended b.click a.ended a.click");
}

TEST_F(WidgetTouch, ScaledAndRotatedWidgetIsHitThroughItsTransform) {
    // The anchor is the lower-left corner, so scaling grows the widget up and right from (100,
    // 100). Unscaled it ends at (200, 150), so a hit at (290, 190) proves that the scale is taken
    // into account.
    Widget* widget = addWidget(scene, "w", 100, 100, 100, 50);
    widget->setScale(2.0f);  // covers (100, 100) to (300, 200)
    begin(290, 190);
    end(290, 190);
    EXPECT_EQ(takeLog(), "w.began w.ended w.click");
    widget->setFlippedX(true);  // mirrored about x = 100: (-100, 100) to (100, 200)
    EXPECT_FLOAT_EQ(widget->getScaleX(), 2.0f);
    begin(290, 190);
    end(290, 190);
    EXPECT_EQ(takeLog(), "");
    // This point is hit only because of the flip, as the unflipped widget starts at x = 100.
    begin(50, 150);
    end(50, 150);
    EXPECT_EQ(takeLog(), "w.began w.ended w.click");
}

// A container that logs the phases its children pass up.
class ParentWidget : public Widget {
public:
    // The log is borrowed, not owned, and must outlive the widget; the tests pass the fixture's
    // own.
    static ParentWidget* create(const std::string& name, std::vector<std::string>* log) {
        auto* widget = new ParentWidget();
        widget->init();
        widget->setName(name);
        widget->_log = log;
        widget->autorelease();
        return widget;
    }
    // Writes its entry before calling the base method, which hands the phase to the next enclosing
    // widget. That order puts inner ahead of outer in the log, and without the base call outer
    // would hear nothing.
    void handleChildTouchEvent(TouchPhase phase, Widget* sender, Touch* touch) override {
        _log->push_back(getName() + ".child." + widgettest::phaseName(phase) + "(" + sender->getName() + ")");
        Widget::handleChildTouchEvent(phase, sender, touch);
    }

private:
    std::vector<std::string>* _log = nullptr;
};

// Neither container is touch enabled, so what they log can only have come up from the child. In
// each phase the climb runs from the nearest parent outwards and finishes before the child's own
// touch callback, and the click comes last of all.
TEST_F(WidgetTouch, PhasesClimbToEveryEnclosingWidgetBeforeTheChildsCallbacks) {
    ParentWidget* outer = ParentWidget::create("outer", &log);
    outer->setContentSize(Size(400, 400));
    outer->setAnchorPoint(Vec2::ZERO);
    scene->addChild(outer);
    ParentWidget* inner = ParentWidget::create("inner", &log);
    inner->setContentSize(Size(300, 300));
    inner->setAnchorPoint(Vec2::ZERO);
    outer->addChild(inner);
    // All the containers start at the origin, so the child covers (10, 10) to (60, 60) in the
    // scene and every point used below lies inside it.
    addWidget(inner, "c", 10, 10, 50, 50);

    begin(20, 20);
    move(30, 30);
    end(30, 30);
    EXPECT_EQ(takeLog(),
              "inner.child.began(c) outer.child.began(c) c.began "
              "inner.child.moved(c) outer.child.moved(c) c.moved "
              "inner.child.ended(c) outer.child.ended(c) c.ended c.click");
}

// The climb goes through direct parents and stops at the first that is not a widget, so a plain
// node hides the child from outer although outer is further up.
TEST_F(WidgetTouch, PlainNodeOrTurnedOffPropagationEndsTheClimb) {
    ParentWidget* outer = ParentWidget::create("outer", &log);
    outer->setContentSize(Size(400, 400));
    outer->setAnchorPoint(Vec2::ZERO);
    scene->addChild(outer);
    Node* plain = Node::create();
    outer->addChild(plain);
    addWidget(plain, "c", 10, 10, 50, 50);
    begin(20, 20);
    end(20, 20);
    EXPECT_EQ(takeLog(), "c.began c.ended c.click");

    // This one is a direct child of outer, so only the flag can keep its phases from climbing.
    Widget* direct = addWidget(outer, "d", 200, 200, 50, 50);
    direct->setPropagateTouchEvents(false);
    begin(210, 210);
    end(210, 210);
    EXPECT_EQ(takeLog(), "d.began d.ended d.click");
}

struct DeclineCase {
    const char* what;
    // A plain function pointer, so the lambdas in the table may capture nothing and must reach
    // everything through their arguments. The enclosing widget is found as the holder's parent,
    // which the test always builds as a Widget.
    void (*arrange)(Widget* front, Node* holder);
};

// The widget behind fills the view, so a touch that front declines has somewhere to land and shows
// up under its name. Each row taps twice in the same tree, before and after the change, so that
// the change alone explains the different receiver.
TEST_F(WidgetTouch, DeclinedTouchGoesOnToTheWidgetBehind) {
    const DeclineCase cases[] = {
        {"disabled", [](Widget* front, Node*) { front->setEnabled(false); }},
        {"invisible", [](Widget* front, Node*) { front->setVisible(false); }},
        {"not touch enabled", [](Widget* front, Node*) { front->setTouchEnabled(false); }},
        {"under an invisible plain node", [](Widget*, Node* holder) { holder->setVisible(false); }},
        {"under a disabled enclosing widget",
         [](Widget*, Node* holder) { static_cast<Widget*>(holder->getParent())->setEnabled(false); }},
    };
    for (const DeclineCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The arrangements are never undone, so each row builds its tree anew.
        scene->removeAllChildren();
        addWidget(scene, "back", 0, 0, 800, 1280);
        // front sits in a plain node inside a widget that takes no touches.
        Widget* enclosing = Widget::create();
        enclosing->setContentSize(Size(800, 1280));
        enclosing->setAnchorPoint(Vec2::ZERO);
        scene->addChild(enclosing);
        Node* holder = Node::create();
        enclosing->addChild(holder);
        Widget* front = addWidget(holder, "front", 100, 100, 100, 100);

        begin(150, 150);
        end(150, 150);
        EXPECT_EQ(takeLog(), "front.began front.ended front.click") << "arranged as it is, front claims";
        c.arrange(front, holder);
        begin(150, 150);
        end(150, 150);
        EXPECT_EQ(takeLog(), "back.began back.ended back.click");
    }
}

// The first tap is inside both widgets and must reach front alone. The second, at (300, 300), is
// past front's edge at 200 but inside back, which shows that front swallows only what it claims.
TEST_F(WidgetTouch, SwallowingWidgetInFrontKeepsTheTouchFromTheOneBehind) {
    Widget* back = addWidget(scene, "back", 0, 0, 400, 400);
    Widget* front = addWidget(scene, "front", 100, 100, 100, 100);
    EXPECT_TRUE(front->isSwallowTouches());
    begin(150, 150);
    end(150, 150);
    begin(300, 300);
    end(300, 300);
    EXPECT_EQ(takeLog(), "front.began front.ended front.click back.began back.ended back.click");

    // Drawn later wins: bring the back one to the front.
    back->setLocalZOrder(5);
    begin(150, 150);
    end(150, 150);
    EXPECT_EQ(takeLog(), "back.began back.ended back.click");
}

// The child covers (50, 50) to (150, 150) and sticks out of the 100 x 100 layout. The point (120,
// 120) is therefore in the child alone and (75, 75) is in both, so only the first depends on
// clipping.
TEST_F(WidgetTouch, ClippingLayoutKeepsTouchesOutsideItFromItsChildren) {
    ui::Layout* layout = ui::Layout::create();
    layout->setContentSize(Size(100, 100));
    layout->setClippingEnabled(true);
    scene->addChild(layout);
    addWidget(layout, "c", 50, 50, 100, 100);
    begin(120, 120);  // inside the child, outside the layout
    end(120, 120);
    EXPECT_EQ(takeLog(), "");
    begin(75, 75);
    end(75, 75);
    EXPECT_EQ(takeLog(), "c.began c.ended c.click");

    // The same outside point must work once clipping is off, which rules out the child's own area
    // as the reason for the earlier miss.
    layout->setClippingEnabled(false);
    begin(120, 120);
    end(120, 120);
    EXPECT_EQ(takeLog(), "c.began c.ended c.click");
}

TEST_F(WidgetTouch, ClickCallbackMayRemoveAndFreeItsWidget) {
    Widget* widget = addWidget(scene, "w", 0, 0, 100, 100);
    // Replaces the logging click callback from addWidget(), so the expected log ends in "removed"
    // where "w.click" would stand.
    widget->setClickCallback([&](Ref* sender) {
        static_cast<Node*>(sender)->removeFromParent();
        log.push_back("removed");
    });
    // Without this the pool's reference would keep the widget alive past its removal, and the case
    // of a widget freed during its own click would not arise.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();  // only the scene holds it now
    begin(50, 50);
    end(50, 50);
    EXPECT_EQ(takeLog(), "w.began w.ended removed");
    EXPECT_EQ(scene->getChildByName("w"), nullptr);
    // The next touch reaches no freed listener.
    begin(50, 50);
    end(50, 50);
    EXPECT_EQ(takeLog(), "");
}

// The touch is still down when the widget stops listening, so no later phase can clear the
// highlight; turning touch off has to do it.
TEST_F(WidgetTouch, TurningTouchOffInItsOwnCallbackEndsTheHighlight) {
    const struct {
        const char* what;
        Widget::TouchPhase phase;
    } cases[] = {{"on began", Widget::TouchPhase::BEGAN}, {"on moved", Widget::TouchPhase::MOVED}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new widget for each row, since the previous one was left with touch turned off.
        Widget* widget = addWidget(scene, "w", 100, 100, 200, 100);
        const Widget::TouchPhase phase = c.phase;
        // Takes the place of the logging callback and acts at the row's phase alone. In the second
        // row the began phase therefore passes normally and the widget is highlighted when the
        // move turns it off.
        widget->setTouchCallback([widget, phase](Ref*, Widget::TouchPhase seen) {
            if (seen == phase) widget->setTouchEnabled(false);
        });
        begin(150, 150);
        // In the first row the widget has already stopped listening, so this move changes nothing;
        // in the second it is the move that triggers the callback. Both rows must arrive at the
        // same state.
        move(160, 150);
        EXPECT_FALSE(widget->isTouchEnabled());
        EXPECT_FALSE(widget->isHighlighted());
        EXPECT_EQ(widget->getBrightState(), Widget::BrightState::NORMAL);
        end(160, 150);  // reaches nobody
        EXPECT_FALSE(widget->isHighlighted());
        widget->removeFromParent();
    }
}

// Hears the focus events the dispatcher delivers under the focus listener id.
class FocusProbe : public EventListener {
public:
    // The probe keeps only the pointer to the log, which must outlive its registration with the
    // dispatcher.
    static FocusProbe* create(std::vector<std::string>* log) {
        auto* probe = new FocusProbe();
        // The id string is what ties the listener to focus events. The cast in the callback relies
        // on it, since it is not checked at run time.
        probe->init(EventListener::Type::UNKNOWN, "__mo_focus_event", [log](Event* event) {
            auto* focus = static_cast<EventFocus*>(event);
            Widget* lost = focus->getWidgetLoseFocus();
            Widget* gained = focus->getWidgetGetFocus();
            // Either side may be null and is then written as "-", so a change from nobody to a
            // reads "focus:->a".
            log->push_back("focus:" + (lost ? lost->getName() : "-") + ">" + (gained ? gained->getName() : "-"));
        });
        probe->autorelease();
        return probe;
    }
    // The listener counts as usable as long as it holds a callback.
    bool isAvailable() const override { return static_cast<bool>(_onEvent); }
    EventListener* clone() override { return nullptr; }
};

// Focus moves when a touch begins, not when it is released, and a touch on the widget that already
// has it reports nothing. Two channels are watched: each widget's onFocusChanged handler and the
// event sent through the dispatcher.
TEST_F(WidgetTouch, FirstClickTakesTheFocusAndLaterClicksMoveIt) {
    Widget* a = addWidget(scene, "a", 0, 0, 100, 100);
    Widget* b = addWidget(scene, "b", 200, 0, 100, 100);
    ASSERT_EQ(Widget::getFocusedWidget(), nullptr);
    std::vector<std::string> changes;
    auto note = [&](Widget* lost, Widget* gained) {
        changes.push_back((lost ? lost->getName() : "-") + ">" + (gained ? gained->getName() : "-"));
    };
    // Notes the change and then passes it on to applyFocusChange(), so that watching does not take
    // that step away.
    a->onFocusChanged = [&, a](Widget* lost, Widget* gained) {
        note(lost, gained);
        a->applyFocusChange(lost, gained);
    };
    b->onFocusChanged = [&, b](Widget* lost, Widget* gained) {
        note(lost, gained);
        b->applyFocusChange(lost, gained);
    };

    // The probe writes to the same log as the touch callbacks, which makes the order between focus
    // events and touch phases visible.
    director->getEventDispatcher()->addEventListenerWithFixedPriority(FocusProbe::create(&log), 1);

    begin(50, 50);  // nothing had the focus: the losing side is null
    end(50, 50);
    EXPECT_EQ(takeLog(), "a.began focus:->a a.ended a.click") << "focus moves before the callbacks";
    EXPECT_EQ(Widget::getFocusedWidget(), a);
    EXPECT_TRUE(a->isFocused());
    begin(250, 50);
    end(250, 50);
    EXPECT_EQ(Widget::getFocusedWidget(), b);
    EXPECT_FALSE(a->isFocused());
    EXPECT_TRUE(b->isFocused());
    // The first change has no loser, so only a's handler runs. The second runs the handlers of
    // both a and b with the same arguments, hence "a>b" twice.
    EXPECT_EQ(testsupport::joined(changes), "->a a>b a>b");
    EXPECT_EQ(takeLog(), "b.began focus:a>b b.ended b.click");
    begin(250, 50);
    end(250, 50);
    EXPECT_EQ(takeLog(), "b.began b.ended b.click") << "the focused widget keeps it quietly";

    b->removeFromParent();
    // Removal dropped the scene's reference and this drops the pool's, so b is really destroyed
    // before the focused widget is read.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(Widget::getFocusedWidget(), nullptr) << "a destroyed focused widget is forgotten";
}

TEST_F(WidgetTouch, NextFocusCallbackIsAskedOncePerSearch) {
    Widget* a = addWidget(scene, "a", 0, 0, 100, 100);
    Widget* b = addWidget(scene, "b", 200, 0, 100, 100);
    int asked = 0;
    // Counts its calls, because a search that asked again on the way would still return b and hide
    // the repetition.
    a->onNextFocusedWidget = [&](Widget::FocusDirection) {
        ++asked;
        return b;
    };
    // The call does more than search: it returns the callback's answer and also moves the focus
    // there, as the check of the focused widget shows.
    EXPECT_EQ(a->findNextFocusedWidget(Widget::FocusDirection::RIGHT, a), b);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Widget::getFocusedWidget(), b);

    // The focus is on b by now, so a is asked while unfocused and returns the current widget it
    // was given, not the callback's null.
    a->onNextFocusedWidget = [](Widget::FocusDirection) -> Widget* { return nullptr; };
    EXPECT_EQ(a->findNextFocusedWidget(Widget::FocusDirection::LEFT, a), a) << "not focused: current stays";
}

}  // namespace
