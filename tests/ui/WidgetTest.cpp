// The widget apart from touches: custom and renderer sizes, size and position
// kinds against the parent, flips kept as negative scales, enabled and bright
// states, layout parameters, edges, and clones that keep their properties.
#include <gtest/gtest.h>

#include <string>

#include "WidgetTestSupport.h"
#include "ui/LayoutComponent.h"

using namespace mosaic;
using ui::Widget;

namespace {

// A widget whose renderer has a natural size of 50 x 20.
class SizedWidget : public Widget {
public:
    // init() runs before autorelease(), and the returned pointer then belongs to the autorelease
    // pool. A caller that wants the widget to outlive the pool's next clear must retain it or add
    // it to a parent.
    static SizedWidget* create() {
        auto* widget = new SizedWidget();
        widget->init();
        widget->autorelease();
        return widget;
    }
    // A fixed answer that no test sets as a custom size, so reading 50 x 20 back proves that the
    // renderer size is in force.
    Size getRendererSize() const override { return Size(50, 20); }
    // Gives clone() an object of this same type to fill; the dynamic_cast in the clone test rests
    // on it.
    Widget* createCloneInstance() override { return create(); }
};

using WidgetTest = widgettest::WidgetSceneTest;

// While the renderer size is followed, setContentSize() only records the custom size: 200 x 100 is
// stored, yet the content stays 50 x 20. Turning the flag off brings the stored size back without
// another set, and turning it on again returns to 50 x 20.
TEST_F(WidgetTest, FollowingTheRendererKeepsTheCustomSizeForLater) {
    SizedWidget* widget = SizedWidget::create();
    EXPECT_TRUE(widget->isUsingRendererSize());
    EXPECT_EQ(widget->getContentSize(), Size(50, 20));
    EXPECT_EQ(widget->getAnchorPoint(), Vec2(0.5f, 0.5f));
    widget->setContentSize(Size(200, 100));
    EXPECT_EQ(widget->getContentSize(), Size(50, 20));
    EXPECT_EQ(widget->getCustomSize(), Size(200, 100));
    widget->setUseRendererSize(false);
    EXPECT_EQ(widget->getContentSize(), Size(200, 100));
    widget->setUseRendererSize(true);
    EXPECT_EQ(widget->getContentSize(), Size(50, 20));
    // Handing over the size the renderer already has must leave a following widget as it is.
    widget->adaptContentSizeToRenderer(Size(50, 20));
    EXPECT_EQ(widget->getContentSize(), Size(50, 20));
}

// The Node:: prefix bypasses the widget's own getters and reads the signed scale that is stored,
// while the plain call gives the scale as the caller set it. Comparing the two shows both sides of
// the same value.
TEST_F(WidgetTest, FlipsAreNegativeScalesThatCallersNeverSee) {
    Widget* widget = Widget::create();
    widget->setScale(2.0f);
    widget->setFlippedX(true);
    EXPECT_FLOAT_EQ(widget->Node::getScaleX(), -2.0f);
    EXPECT_FLOAT_EQ(widget->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(widget->getScale(), 2.0f);
    // A new scale must not undo a flip that is in place. Only x is flipped here, so 3 is stored as
    // -3 while 4 stays 4.
    widget->setScaleXY(3.0f, 4.0f);
    EXPECT_FLOAT_EQ(widget->Node::getScaleX(), -3.0f);
    EXPECT_FLOAT_EQ(widget->Node::getScaleY(), 4.0f);
    widget->setFlippedY(true);
    EXPECT_FLOAT_EQ(widget->Node::getScaleY(), -4.0f);
    EXPECT_FLOAT_EQ(widget->getScaleY(), 4.0f);
    // Unflipping turns the stored -3 into 3, so the caller need not set the scale again.
    widget->setFlippedX(false);
    EXPECT_FLOAT_EQ(widget->Node::getScaleX(), 3.0f);
}

// One row: the parent's size, the two kinds, and what the child must report after entering. For an
// absolute kind the expected percentages are worked out from points; for a percent kind they are
// the values that were put in.
struct KindCase {
    const char* what;
    Size parent;
    Widget::SizeKind sizeKind;
    Widget::PositionKind positionKind;
    Size expectedSize;
    Vec2 expectedPosition;
    Vec2 expectedSizePercent;
    Vec2 expectedPositionPercent;
};

// The child is configured while nothing is running, so its final values are settled when the
// parent enters the scene. With absolute kinds in 400 x 200, size 100 x 50 gives 100/400 and
// 50/200, both 0.25, and position (40, 20) gives 0.1 and 0.1. With percent kinds, 0.5 of 400 and
// 0.25 of 200 give 200 and 50 for size and position alike.
TEST_F(WidgetTest, EnteringAppliesSizeAndPositionKindsAgainstTheParent) {
    using SK = Widget::SizeKind;
    using PK = Widget::PositionKind;
    // The 0 x 0 rows cover division by the parent's size. A percent size collapses to 0 x 0, while
    // an absolute size keeps its 100 x 50 and reports percentages of 0, not an infinity or NaN.
    const KindCase cases[] = {
        {"absolute in 400 x 200", Size(400, 200), SK::ABSOLUTE, PK::ABSOLUTE, Size(100, 50), Vec2(40, 20),
         Vec2(0.25f, 0.25f), Vec2(0.1f, 0.1f)},
        {"percent in 400 x 200", Size(400, 200), SK::PERCENT, PK::PERCENT, Size(200, 50), Vec2(200, 50),
         Vec2(0.5f, 0.25f), Vec2(0.5f, 0.25f)},
        {"percent in 0 x 0", Size(0, 0), SK::PERCENT, PK::ABSOLUTE, Size(0, 0), Vec2(40, 20), Vec2(0.5f, 0.25f),
         Vec2(0, 0)},
        {"absolute in 0 x 0", Size(0, 0), SK::ABSOLUTE, PK::ABSOLUTE, Size(100, 50), Vec2(40, 20), Vec2(0, 0),
         Vec2(0, 0)},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.what);
        Widget* parent = Widget::create();
        // Makes the parent take the row's size as its own custom size, so the fractions are
        // measured against a known number.
        parent->setUseRendererSize(false);
        parent->setContentSize(c.parent);
        Widget* widget = Widget::create();
        widget->setUseRendererSize(false);
        widget->setContentSize(Size(100, 50));
        widget->setPosition(Vec2(40, 20));
        widget->setSizeKind(c.sizeKind);
        widget->setPositionKind(c.positionKind);
        // Percentages are set in the absolute rows too. There the position must stay at (40, 20),
        // and its percentage must be replaced by the computed one.
        widget->setSizePercent(Vec2(0.5f, 0.25f));
        widget->setPositionPercent(Vec2(0.5f, 0.25f));
        // Writes the points again after the percentages, so that in absolute rows the 100 x 50 is
        // the last size given.
        if (c.sizeKind == SK::ABSOLUTE) widget->setContentSize(Size(100, 50));
        // The parent is still outside the scene here; the next call makes both enter together.
        parent->addChild(widget);
        scene->addChild(parent);
        EXPECT_EQ(widget->getContentSize(), c.expectedSize);
        EXPECT_EQ(widget->getPosition(), c.expectedPosition);
        // Computed percentages come from a float division, hence a tolerance and not an exact
        // comparison.
        EXPECT_NEAR(widget->getSizePercent().x, c.expectedSizePercent.x, 1e-6f);
        EXPECT_NEAR(widget->getSizePercent().y, c.expectedSizePercent.y, 1e-6f);
        EXPECT_NEAR(widget->getPositionPercent().x, c.expectedPositionPercent.x, 1e-6f);
        EXPECT_NEAR(widget->getPositionPercent().y, c.expectedPositionPercent.y, 1e-6f);
        parent->removeFromParent();
    }
}

// The parent is already running when the child joins, so setSizePercent() takes effect at once:
// half of 400 x 200 is 200 x 100. Afterwards only the parent is touched, and the child must follow
// to 50 x 50.
TEST_F(WidgetTest, ResizingAParentResizesItsPercentChildren) {
    Widget* parent = Widget::create();
    parent->setUseRendererSize(false);
    parent->setContentSize(Size(400, 200));
    scene->addChild(parent);
    Widget* widget = Widget::create();
    widget->setUseRendererSize(false);
    widget->setSizeKind(Widget::SizeKind::PERCENT);
    parent->addChild(widget);
    widget->setSizePercent(Vec2(0.5f, 0.5f));
    EXPECT_EQ(widget->getContentSize(), Size(200, 100));
    parent->setContentSize(Size(100, 100));
    EXPECT_EQ(widget->getContentSize(), Size(50, 50));

    // A running widget's position becomes a fraction of its parent widget.
    widget->setPosition(Vec2(25, 75));
    // The parent is 100 x 100 by now, so (25, 75) becomes 25/100 and 75/100. Both fractions are
    // exact in binary, which allows the exact comparison.
    EXPECT_EQ(widget->getPositionPercent(), Vec2(0.25f, 0.75f));
}

TEST_F(WidgetTest, SizePercentThroughTheLayoutComponentWhenAsked) {
    Widget* parent = Widget::create();
    parent->setUseRendererSize(false);
    parent->setContentSize(Size(400, 200));
    scene->addChild(parent);
    Widget* widget = Widget::create();
    widget->setUseRendererSize(false);
    parent->addChild(widget);
    // Has to come before setSizePercent(), because it decides whether the component or the widget
    // takes the percentages. In the component's hands, 0.25 of 400 and 0.5 of 200 give 100 x 100.
    widget->setUsingLayoutComponent(true);
    widget->setSizePercent(Vec2(0.25f, 0.5f));
    EXPECT_EQ(widget->getContentSize(), Size(100, 100));
    ui::LayoutComponent* component = widget->getOrCreateLayoutComponent();
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component, widget->getOrCreateLayoutComponent()) << "one component, made once";
    // Nothing in the test switches the component to percent sizes, so setSizePercent() must have
    // done it.
    EXPECT_TRUE(component->isUsingPercentContentSize());
    EXPECT_EQ(widget->getSizePercent(), Vec2(0, 0)) << "the widget's own fields stay untouched";
}

// Enabled, bright and highlighted are separate flags with one-way effects: disabling also dims and
// enabling brightens again, while the highlighted flag may be set on a dim widget without changing
// its bright state.
TEST_F(WidgetTest, EnabledAndBrightStates) {
    Widget* widget = Widget::create();
    EXPECT_EQ(widget->getBrightState(), Widget::BrightState::NORMAL);
    widget->setEnabled(false);
    EXPECT_FALSE(widget->isEnabled());
    EXPECT_FALSE(widget->isBright());
    widget->setHighlighted(true);
    EXPECT_TRUE(widget->isHighlighted());
    EXPECT_EQ(widget->getBrightState(), Widget::BrightState::NORMAL) << "not bright: no highlight state";
    widget->setEnabled(true);
    EXPECT_TRUE(widget->isBright());
    // Goes through false first, so that the next call really changes the flag, whatever was left
    // over from the dim phase.
    widget->setHighlighted(false);
    widget->setHighlighted(true);
    EXPECT_EQ(widget->getBrightState(), Widget::BrightState::HIGHLIGHT);
}

// Both parameters come from the same create() and so share a kind, which makes the second replace
// the first and not sit beside it.
TEST_F(WidgetTest, LayoutParametersAreFiledByKindAndRetained) {
    Widget* widget = Widget::create();
    EXPECT_EQ(widget->getLayoutParameter(), nullptr);
    // Passing null when nothing is set must be harmless.
    widget->setLayoutParameter(nullptr);
    ui::LayoutParameter* first = ui::LayoutParameter::create();
    // The test's own reference keeps the object readable after the widget drops it. The count goes
    // from 1 at creation to 2 here and 3 once the widget holds it, then back to 2 on replacement.
    first->retain();
    widget->setLayoutParameter(first);
    EXPECT_EQ(widget->getLayoutParameter(), first);
    EXPECT_EQ(first->getReferenceCount(), 3u) << "ours, the pool's, the widget's";
    ui::LayoutParameter* second = ui::LayoutParameter::create();
    widget->setLayoutParameter(second);
    EXPECT_EQ(widget->getLayoutParameter(), second);
    EXPECT_EQ(first->getReferenceCount(), 2u) << "the replaced one is released";
    first->release();
}

// The edges follow from position, anchor and size: left is 200 - 0.5 * 100 = 150 and right is 150
// + 100 = 250, bottom is 100 - 0.5 * 40 = 80 and top is 80 + 40 = 120.
TEST_F(WidgetTest, EdgesComeFromTheBoundingBox) {
    Widget* widget = Widget::create();
    widget->setContentSize(Size(100, 40));
    widget->setPosition(Vec2(200, 100));  // anchor (0.5, 0.5)
    EXPECT_FLOAT_EQ(widget->getLeftEdge(), 150);
    EXPECT_FLOAT_EQ(widget->getRightEdge(), 250);
    EXPECT_FLOAT_EQ(widget->getBottomEdge(), 80);
    EXPECT_FLOAT_EQ(widget->getTopEdge(), 120);
    EXPECT_EQ(widget->describe(), "Widget");
}

// The source gets distinctive values, so that a property the clone misses shows up as a
// difference. A new property that clones must carry belongs in both halves of this test.
TEST_F(WidgetTest, CloneKeepsPropertiesCallbacksAndWidgetChildren) {
    SizedWidget* source = SizedWidget::create();
    source->setName("button");
    source->setTag(5);
    source->setUseRendererSize(false);
    source->setContentSize(Size(120, 60));
    source->setPosition(Vec2(30, 40));
    source->setAnchorPoint(Vec2(0, 1));
    source->setScaleXY(2.0f, 3.0f);
    source->setFlippedX(true);
    source->setRotation(15.0f);
    source->setColor(Color3B(10, 20, 30));
    source->setOpacity(99);
    source->setCascadeOpacityEnabled(true);
    source->setTouchEnabled(true);
    source->setPropagateTouchEvents(false);
    // Neither source nor copy is in a running scene yet, so the percent kind is carried along
    // without replacing the 120 x 60.
    source->setSizeKind(Widget::SizeKind::PERCENT);
    ui::LayoutParameter* parameter = ui::LayoutParameter::create();
    parameter->setMargin(ui::Margin(1, 2, 3, 4));
    source->setLayoutParameter(parameter);
    int clicks = 0;
    source->setClickCallback([&](Ref*) { ++clicks; });
    Widget* childWidget = Widget::create();
    childWidget->setName("child");
    source->addChild(childWidget);
    // A plain node beside the child widget, there to be left out of the copy.
    source->addChild(Node::create());

    Widget* copy = source->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(dynamic_cast<SizedWidget*>(copy), nullptr);
    EXPECT_EQ(copy->getName(), "button");
    EXPECT_EQ(copy->getTag(), 5);
    EXPECT_FALSE(copy->isUsingRendererSize());
    EXPECT_EQ(copy->getContentSize(), Size(120, 60));
    EXPECT_EQ(copy->getCustomSize(), Size(120, 60));
    EXPECT_EQ(copy->getPosition(), Vec2(30, 40));
    EXPECT_EQ(copy->getAnchorPoint(), Vec2(0, 1));
    EXPECT_FLOAT_EQ(copy->getScaleX(), 2.0f);
    // The signed scale is checked as well as the flag: a copy that lost the flip would store 2,
    // and one that applied it twice would too.
    EXPECT_FLOAT_EQ(copy->Node::getScaleX(), -2.0f);
    EXPECT_FLOAT_EQ(copy->getScaleY(), 3.0f);
    EXPECT_TRUE(copy->isFlippedX());
    EXPECT_FLOAT_EQ(copy->getRotation(), 15.0f);
    EXPECT_EQ(copy->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(copy->getOpacity(), 99);
    EXPECT_TRUE(copy->isCascadeOpacityEnabled());
    EXPECT_TRUE(copy->isTouchEnabled());
    EXPECT_TRUE(copy->isSwallowTouches());
    EXPECT_FALSE(copy->isPropagateTouchEvents());
    EXPECT_EQ(copy->getSizeKind(), Widget::SizeKind::PERCENT);
    ASSERT_NE(copy->getLayoutParameter(), nullptr);
    // The copy needs its own parameter object with equal margins, or a later change to one
    // widget's layout would reach the other.
    EXPECT_NE(copy->getLayoutParameter(), parameter);
    EXPECT_TRUE(copy->getLayoutParameter()->getMargin().equals(ui::Margin(1, 2, 3, 4)));
    ASSERT_EQ(copy->getChildrenCount(), 1u) << "only widget children are cloned";
    EXPECT_EQ(copy->getChildren().at(0)->getName(), "child");
    EXPECT_NE(copy->getChildren().at(0), childWidget);

    // The clone has its own listener: both take taps on their own.
    copy->setSizeKind(Widget::SizeKind::ABSOLUTE);
    scene->addChild(copy);
    // With these resets the copy covers (0, 0) to (120, 60), so the tap at (10, 10) falls inside
    // it.
    copy->setAnchorPoint(Vec2::ZERO);
    copy->setFlippedX(false);
    copy->setScale(1.0f);
    copy->setRotation(0.0f);
    copy->setPosition(Vec2(0, 0));
    begin(10, 10);
    end(10, 10);
    // The copied callback still refers to the same counter. The source was never added to the
    // scene, so this one click came through the copy.
    EXPECT_EQ(clicks, 1);
}

}  // namespace
