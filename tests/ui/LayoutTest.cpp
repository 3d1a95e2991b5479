// Layouts apart from drawing: the placements of the vertical, horizontal and
// relative managers (margins, gravity, anchors, scaled children, relative
// rules listed before their targets, mutual references), the lazy layout
// pass, parameters and their clones, clipping state and rectangles,
// backgrounds, and focus moves in linear layouts with and without loop focus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "nodes/DrawNode.h"
#include "nodes/LayerColor.h"
#include "nodes/LayerGradient.h"
#include "ui/Layout.h"
#include "ui/LinearLayoutParameter.h"
#include "ui/ObjectFactory.h"
#include "ui/RelativeLayoutParameter.h"

using namespace mosaic;
using ui::Layout;
using ui::LinearLayoutParameter;
using ui::Margin;
using ui::RelativeLayoutParameter;
using ui::Widget;
using Gravity = LinearLayoutParameter::Gravity;
using Align = RelativeLayoutParameter::Align;
using Direction = Widget::FocusDirection;

namespace {

using LayoutTest = widgettest::WidgetSceneTest;

// Makes a bare widget for the managers to place. The content size is given unscaled, so a widget
// of 50 with scale 2 should take up 100 in a layout.
Widget* sized(float w, float h, Vec2 anchor, float scale = 1.0f) {
    Widget* widget = Widget::create();
    widget->setContentSize(Size(w, h));
    widget->setAnchorPoint(anchor);
    widget->setScale(scale);
    return widget;
}

// Compares the position of the anchor point, not of the lower left corner, so expected values
// depend on the anchor the widget was made with. The small tolerance absorbs float rounding.
void expectAt(const Widget* widget, Vec2 expected) {
    EXPECT_NEAR(widget->getPosition().x, expected.x, 1e-3f);
    EXPECT_NEAR(widget->getPosition().y, expected.y, 1e-3f);
}

// --- Linear managers ---

struct LinearChild {
    // One child of a linear layout, with what it is given and where its anchor point must end up.
    // Coordinates are the layout's own, with y growing upwards.
    Size size;
    Vec2 anchor;
    float scale;
    Gravity gravity;
    // The four numbers are left, top, right and bottom, in that order.
    Margin margin;
    Vec2 expected;
};

struct LinearCase {
    const char* name;
    Layout::Type type;
    Size layoutSize;
    std::vector<LinearChild> children;
};

// A vertical layout fills from its top edge down, a horizontal one from the left. In the first
// case the first child's centre is at 300 - 50 = 250, and the second's at 300 - 100 - 10 - 50 =
// 140, where 10 is its top margin.
TEST_F(LayoutTest, LinearPlacements) {
    const Vec2 half(0.5f, 0.5f);
    const Vec2 zero(0.0f, 0.0f);
    // Margins along the stacking direction add up: in the horizontal top case the second centre is
    // at 10 + 40 + 5 + 30 = 85. Across it not all of them count. A bottom-aligned child ignores
    // its bottom margin of 9, while a top margin of 5 pushes it down to -5.
    const std::vector<LinearCase> cases = {
        {"vertical, centred, top margin on the second", Layout::Type::VERTICAL, Size(200, 300),
         {{Size(50, 100), half, 1, Gravity::CENTER_HORIZONTAL, Margin(), Vec2(100, 250)},
          {Size(50, 100), half, 1, Gravity::CENTER_HORIZONTAL, Margin(0, 10, 0, 0), Vec2(100, 140)}}},
        {"vertical, left with left and bottom margins", Layout::Type::VERTICAL, Size(200, 300),
         {{Size(50, 100), zero, 1, Gravity::LEFT, Margin(5, 0, 0, 7), Vec2(5, 200)},
          {Size(50, 50), zero, 1, Gravity::NONE, Margin(), Vec2(0, 143)}}},
        {"vertical, right ignores the right margin", Layout::Type::VERTICAL, Size(200, 300),
         {{Size(50, 100), half, 1, Gravity::RIGHT, Margin(0, 0, 20, 0), Vec2(175, 250)}}},
        {"vertical, a scaled child takes its scaled height", Layout::Type::VERTICAL, Size(200, 300),
         {{Size(50, 50), zero, 2, Gravity::LEFT, Margin(), Vec2(0, 200)},
          {Size(50, 50), zero, 1, Gravity::LEFT, Margin(), Vec2(0, 150)}}},
        {"horizontal, bottom ignores the bottom margin", Layout::Type::HORIZONTAL, Size(300, 100),
         {{Size(40, 30), zero, 1, Gravity::BOTTOM, Margin(0, 0, 0, 9), Vec2(0, 0)},
          {Size(60, 20), zero, 1, Gravity::BOTTOM, Margin(0, 5, 0, 0), Vec2(40, -5)}}},
        {"horizontal, top with left and right margins", Layout::Type::HORIZONTAL, Size(300, 100),
         {{Size(40, 30), half, 1, Gravity::NONE, Margin(10, 0, 5, 0), Vec2(30, 85)},
          {Size(60, 20), half, 1, Gravity::TOP, Margin(), Vec2(85, 90)}}},
        {"horizontal, centred vertically", Layout::Type::HORIZONTAL, Size(300, 100),
         {{Size(40, 30), zero, 1, Gravity::CENTER_VERTICAL, Margin(), Vec2(0, 35)}}},
        {"horizontal, a scaled child takes its scaled width", Layout::Type::HORIZONTAL, Size(300, 100),
         {{Size(40, 30), zero, 2, Gravity::BOTTOM, Margin(), Vec2(0, 0)},
          {Size(40, 30), zero, 1, Gravity::BOTTOM, Margin(), Vec2(80, 0)}}},
    };
    for (const LinearCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The layout is never added to a scene. The placements depend on nothing but its size, its
        // type and its children.
        Layout* layout = Layout::create();
        layout->setContentSize(c.layoutSize);
        layout->setLayoutType(c.type);
        std::vector<Widget*> widgets;
        for (const LinearChild& child : c.children) {
            Widget* widget = sized(child.size.width, child.size.height, child.anchor, child.scale);
            LinearLayoutParameter* parameter = LinearLayoutParameter::create();
            parameter->setGravity(child.gravity);
            parameter->setMargin(child.margin);
            // The parameter goes on before the child is added, since a linear layout supplies one
            // of its own to a widget that arrives without any.
            widget->setLayoutParameter(parameter);
            layout->addChild(widget);
            widgets.push_back(widget);
        }
        // Runs the pass now, as no frame is drawn here to trigger it.
        layout->forceDoLayout();
        for (size_t i = 0; i < widgets.size(); ++i) {
            // Adds the child's index to the case name in a failure message, since the children of
            // a case have no names.
            SCOPED_TRACE(i);
            expectAt(widgets[i], c.children[i].expected);
        }
    }
}

// --- Relative manager ---

struct RelativeChild {
    // The name under which siblings can refer to this child. The target is the name it is aligned
    // against, left empty when it is aligned to the parent.
    const char* name;
    const char* target;
    Align align;
    Size size;
    Vec2 anchor;
    Margin margin;
    Vec2 expected;
};

struct RelativeCase {
    const char* name;
    std::vector<RelativeChild> children;
};

// Each child states a rule against the parent or a named sibling. The cases cover the rules one by
// one, then orders of listing in which a target comes after the children that need it, and finally
// rules that cannot be met as written.
TEST_F(LayoutTest, RelativePlacements) {
    const Vec2 zero(0.0f, 0.0f);
    const Vec2 half(0.5f, 0.5f);
    const Size s(40, 20);
    // Four different margins show which side was used. Bottom right gives x = 200 - 3 - 40 = 157
    // and y = 4, top left gives x = 1 and y = 300 - 2 - 20 = 278. A centred axis takes no margin:
    // (200 - 40) / 2 = 80.
    const Margin m(1, 2, 3, 4);
    // The layout is 200 x 300; A sits at (80, 140) with edges 80, 140, 120,
    // 160 for the alignments against a sibling.
    const RelativeChild a = {"A", "", Align::PARENT_CENTER, s, zero, Margin(), Vec2(80, 140)};
    // Builds a 10 x 10 child with its anchor at the lower left, aligned to A. Above the centre,
    // for example, x is 80 + 20 - 5 = 95 and y is A's top edge, 160.
    auto against = [&](Align align, Vec2 expected) {
        return RelativeChild{"", "A", align, Size(10, 10), zero, Margin(), expected};
    };
    // In the backward chain C waits for B and B for A, so a single sweep in list order cannot
    // place them. A goes to (0, 290), then B to (10, 290), then C to (20, 290). A target that
    // matches nobody leaves the child at its left and bottom margins, here (5, 7).
    const std::vector<RelativeCase> cases = {
        {"against the parent, each with margins (1, 2, 3, 4)",
         {{"", "", Align::NONE, s, zero, m, Vec2(1, 278)},
          {"", "", Align::PARENT_TOP_LEFT, s, zero, m, Vec2(1, 278)},
          {"", "", Align::PARENT_TOP_CENTER, s, zero, m, Vec2(80, 278)},
          {"", "", Align::PARENT_TOP_RIGHT, s, zero, m, Vec2(157, 278)},
          {"", "", Align::PARENT_LEFT_CENTER, s, zero, m, Vec2(1, 140)},
          {"", "", Align::PARENT_CENTER, s, zero, m, Vec2(80, 140)},
          {"", "", Align::PARENT_RIGHT_CENTER, s, zero, m, Vec2(157, 140)},
          {"", "", Align::PARENT_BOTTOM_LEFT, s, zero, m, Vec2(1, 4)},
          {"", "", Align::PARENT_BOTTOM_CENTER, s, zero, m, Vec2(80, 4)},
          {"", "", Align::PARENT_BOTTOM_RIGHT, s, zero, m, Vec2(157, 4)},
          {"", "", Align::PARENT_CENTER, Size(50, 50), half, Margin(), Vec2(100, 150)}}},
        {"against a sibling, each listed before it",
         {against(Align::ABOVE_LEFT, Vec2(80, 160)), against(Align::ABOVE_CENTER, Vec2(95, 160)),
          against(Align::ABOVE_RIGHT, Vec2(110, 160)), against(Align::LEFT_OF_TOP, Vec2(70, 150)),
          against(Align::LEFT_OF_CENTER, Vec2(70, 145)), against(Align::LEFT_OF_BOTTOM, Vec2(70, 140)),
          against(Align::RIGHT_OF_TOP, Vec2(120, 150)), against(Align::RIGHT_OF_CENTER, Vec2(120, 145)),
          against(Align::RIGHT_OF_BOTTOM, Vec2(120, 140)), against(Align::BELOW_LEFT, Vec2(80, 130)),
          against(Align::BELOW_CENTER, Vec2(95, 130)), against(Align::BELOW_RIGHT, Vec2(110, 130)), a}},
        {"below the centre of a centred sibling listed after it",
         {{"B", "A", Align::BELOW_CENTER, Size(20, 10), half, Margin(), Vec2(100, 120)},
          {"A", "", Align::PARENT_CENTER, Size(50, 50), half, Margin(), Vec2(100, 150)}}},
        {"a chain listed backwards",
         {{"C", "B", Align::RIGHT_OF_TOP, Size(10, 10), zero, Margin(), Vec2(20, 290)},
          {"B", "A", Align::RIGHT_OF_TOP, Size(10, 10), zero, Margin(), Vec2(10, 290)},
          {"A", "", Align::PARENT_TOP_LEFT, Size(10, 10), zero, Margin(), Vec2(0, 290)}}},
        {"a name that matches nobody",
         {{"", "nobody", Align::ABOVE_LEFT, Size(10, 10), zero, Margin(5, 0, 0, 7), Vec2(5, 7)}}},
        {"an alignment past the last",
         {{"", "", static_cast<Align>(22), Size(10, 10), zero, Margin(5, 5, 5, 5), Vec2(0, 0)}}},
    };
    for (const RelativeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Layout* layout = Layout::create();
        layout->setContentSize(Size(200, 300));
        layout->setLayoutType(Layout::Type::RELATIVE);
        std::vector<Widget*> widgets;
        for (const RelativeChild& child : c.children) {
            Widget* widget = sized(child.size.width, child.size.height, child.anchor);
            // Starting off the origin tells a child that was placed at (0, 0) from one that was
            // never touched. The alignment past the last relies on this: it ends at (0, 0), so a
            // position was written and its margins of 5 were not used.
            widget->setPosition(Vec2(-1, -1));
            RelativeLayoutParameter* parameter = RelativeLayoutParameter::create();
            parameter->setAlign(child.align);
            parameter->setRelativeName(child.name);
            // The empty string stands for no sibling, as in all the rows aligned to the parent.
            parameter->setRelativeToWidgetName(child.target);
            parameter->setMargin(child.margin);
            widget->setLayoutParameter(parameter);
            layout->addChild(widget);
            widgets.push_back(widget);
        }
        layout->forceDoLayout();
        for (size_t i = 0; i < widgets.size(); ++i) {
            SCOPED_TRACE(i);
            expectAt(widgets[i], c.children[i].expected);
        }
    }
}

// X is to go above Y and Y below X, so neither can be placed first. The pass has to give up on
// both instead of waiting forever, and must leave their positions alone.
TEST_F(LayoutTest, MutualReferencesLeaveBothWhereTheyWere) {
    Layout* layout = Layout::create();
    layout->setContentSize(Size(200, 300));
    layout->setLayoutType(Layout::Type::RELATIVE);
    const char* names[2] = {"X", "Y"};
    std::vector<Widget*> widgets;
    for (int i = 0; i < 2; ++i) {
        Widget* widget = sized(10, 10, Vec2::ZERO);
        // The two start at different points, (33, 44) and (34, 45), so a swap or a shared fallback
        // position would show.
        widget->setPosition(Vec2(33.0f + i, 44.0f + i));
        RelativeLayoutParameter* parameter = RelativeLayoutParameter::create();
        parameter->setAlign(i ? Align::BELOW_LEFT : Align::ABOVE_LEFT);
        parameter->setRelativeName(names[i]);
        // The index 1 - i picks the other name, which closes the circle.
        parameter->setRelativeToWidgetName(names[1 - i]);
        widget->setLayoutParameter(parameter);
        layout->addChild(widget);
        widgets.push_back(widget);
    }
    layout->forceDoLayout();
    expectAt(widgets[0], Vec2(33, 44));
    expectAt(widgets[1], Vec2(34, 45));
}

// --- The lazy pass and parameters ---

TEST_F(LayoutTest, ChildrenArePlacedOnTheNextVisitNotWhenAdded) {
    Layout* layout = Layout::create();
    // A new layout has its anchor at the lower left and no size, so the size must be set before
    // there is room to place anything.
    EXPECT_EQ(layout->getAnchorPoint(), Vec2::ZERO);
    EXPECT_EQ(layout->getContentSize(), Size::ZERO);
    layout->setContentSize(Size(100, 100));
    layout->setLayoutType(Layout::Type::VERTICAL);
    scene->addChild(layout);
    Widget* widget = sized(20, 20, Vec2::ZERO);
    widget->setPosition(Vec2(7, 7));
    layout->addChild(widget);
    // The type was already vertical when the widget was added, so adding it was enough to supply a
    // linear parameter, though not to move it.
    EXPECT_NE(dynamic_cast<LinearLayoutParameter*>(widget->getLayoutParameter()), nullptr);
    expectAt(widget, Vec2(7, 7));
    // The visit during the frame runs the pending pass. The widget goes to the top of the layout,
    // 100 - 20 = 80, and to the left edge.
    director->runFrameWithDelta(1.0f / 60.0f);
    expectAt(widget, Vec2(0, 80));
    // Moved by hand, it stays until something asks for a new pass.
    widget->setPosition(Vec2(7, 7));
    director->runFrameWithDelta(1.0f / 60.0f);
    expectAt(widget, Vec2(7, 7));
    // Resizing the layout marks it for another pass, and the next frame puts the widget at 50 - 20
    // = 30.
    layout->setContentSize(Size(100, 50));
    director->runFrameWithDelta(1.0f / 60.0f);
    expectAt(widget, Vec2(0, 30));
}

// A fresh layout hands out no parameters and its pass moves nothing. Setting a type has to catch
// up with the children that are already there.
TEST_F(LayoutTest, ChangingTheTypeSuppliesParametersOfTheNewKind) {
    Layout* layout = Layout::create();
    layout->setContentSize(Size(100, 100));
    Widget* widget = sized(20, 20, Vec2::ZERO);
    widget->setPosition(Vec2(7, 7));
    layout->addChild(widget);
    // A child that is no widget cannot carry a layout parameter. It is here so that changing the
    // type and running the pass both meet one and step over it.
    layout->addChild(Node::create());
    EXPECT_EQ(widget->getLayoutParameter(), nullptr);
    layout->forceDoLayout();
    expectAt(widget, Vec2(7, 7));
    layout->setLayoutType(Layout::Type::RELATIVE);
    EXPECT_NE(dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter()), nullptr);
    // The supplied relative parameter has no alignment and no margins, which places the widget at
    // the top left: (0, 100 - 20).
    layout->forceDoLayout();
    expectAt(widget, Vec2(0, 80));
    // Back to linear: a linear parameter joins the relative one.
    layout->setLayoutType(Layout::Type::HORIZONTAL);
    EXPECT_NE(dynamic_cast<LinearLayoutParameter*>(widget->getLayoutParameter()), nullptr);
}

TEST_F(LayoutTest, ParametersCloneTheirOwnFieldsOnly) {
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    relative->setAlign(Align::BELOW_RIGHT);
    relative->setRelativeName("me");
    relative->setRelativeToWidgetName("you");
    relative->setMargin(Margin(1, 2, 3, 4));
    // The clone comes back as the base type, so the cast also proves that it kept its kind.
    auto* relativeCopy = dynamic_cast<RelativeLayoutParameter*>(relative->clone());
    ASSERT_NE(relativeCopy, nullptr);
    EXPECT_EQ(relativeCopy->getAlign(), Align::BELOW_RIGHT);
    EXPECT_EQ(relativeCopy->getRelativeName(), "me");
    EXPECT_EQ(relativeCopy->getRelativeToWidgetName(), "you");
    EXPECT_TRUE(relativeCopy->getMargin().equals(Margin(1, 2, 3, 4)));
    EXPECT_EQ(relativeCopy->getParameterKind(), ui::LayoutParameter::Kind::RELATIVE);

    LinearLayoutParameter* linear = LinearLayoutParameter::create();
    linear->setGravity(Gravity::RIGHT);
    // Copying between different kinds carries over just what they share. The margin arrives from
    // the relative parameter, while the gravity of the linear one stays as set.
    linear->copyProperties(relative);
    EXPECT_EQ(linear->getGravity(), Gravity::RIGHT);
    EXPECT_TRUE(linear->getMargin().equals(Margin(1, 2, 3, 4)));
    auto* linearCopy = dynamic_cast<LinearLayoutParameter*>(linear->clone());
    ASSERT_NE(linearCopy, nullptr);
    EXPECT_EQ(linearCopy->getGravity(), Gravity::RIGHT);
    EXPECT_EQ(linearCopy->getParameterKind(), ui::LayoutParameter::Kind::LINEAR);
}

TEST_F(LayoutTest, CloneKeepsTypeClippingAndChildren) {
    Layout* layout = Layout::create();
    layout->setContentSize(Size(60, 40));
    layout->setLayoutType(Layout::Type::HORIZONTAL);
    layout->setClippingType(Layout::ClippingType::SCISSOR);
    layout->setClippingEnabled(true);
    layout->setLoopFocus(true);
    // Gives the original a colour layer, so the copy can be checked for one of its own.
    layout->setBackgroundColorType(Layout::BackgroundColorType::SOLID);
    layout->addChild(sized(10, 10, Vec2::ZERO));
    auto* copy = dynamic_cast<Layout*>(layout->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getLayoutType(), Layout::Type::HORIZONTAL);
    EXPECT_EQ(copy->getClippingType(), Layout::ClippingType::SCISSOR);
    EXPECT_TRUE(copy->isClippingEnabled());
    EXPECT_TRUE(copy->isLoopFocus());
    EXPECT_NE(copy->getColorLayer(), nullptr);
    // Counts ordinary children alone. Background layers are held among the protected children, so
    // the colour layer does not add to the 1.
    EXPECT_EQ(copy->getChildrenCount(), 1u);
    EXPECT_EQ(copy->getContentSize(), Size(60, 40));
    ObjectFactory* factory = ObjectFactory::getInstance();
    // The factory makes a layout from its class name. If there were no factory or it made nothing,
    // the cast below would yield null and the test would fail without crashing.
    Ref* made = factory ? factory->createObject("Layout") : nullptr;
    EXPECT_NE(dynamic_cast<Layout*>(made), nullptr);
}

// --- Clipping state and rectangles ---

TEST_F(LayoutTest, StencilFollowsTheClippingStateAndSize) {
    Layout* layout = Layout::create();
    layout->setContentSize(Size(30, 20));
    scene->addChild(layout);
    EXPECT_EQ(layout->getClippingStencil(), nullptr);
    // The layout is already in the scene, so the stencil is made too late to be started along with
    // it and has to be set running separately.
    layout->setClippingEnabled(true);
    DrawNode* stencil = layout->getClippingStencil();
    ASSERT_NE(stencil, nullptr);
    EXPECT_TRUE(stencil->isRunning());
    layout->setContentSize(Size(60, 40));
    // Changing the type in the middle of clipping gives up the stencil but leaves clipping
    // enabled. Going back to the stencil type therefore makes one again with no further call.
    layout->setClippingType(Layout::ClippingType::SCISSOR);
    EXPECT_EQ(layout->getClippingStencil(), nullptr);
    EXPECT_TRUE(layout->isClippingEnabled());
    layout->setClippingType(Layout::ClippingType::STENCIL);
    EXPECT_NE(layout->getClippingStencil(), nullptr);
    layout->setClippingEnabled(false);
    EXPECT_EQ(layout->getClippingStencil(), nullptr);
}

// Makes a layout that clips by scissor and adds it to the parent, which from then on keeps it
// alive for the caller.
Layout* scissorLayout(Node* parent, Vec2 position, Size size) {
    Layout* layout = Layout::create();
    layout->setContentSize(size);
    layout->setPosition(position);
    layout->setClippingType(Layout::ClippingType::SCISSOR);
    layout->setClippingEnabled(true);
    parent->addChild(layout);
    return layout;
}

TEST_F(LayoutTest, NestedScissorRectanglesIntersect) {
    struct Case {
        const char* name;
        Vec2 innerPosition;
        Rect expected;
    };
    // The outer layout covers x 10 to 110 and y 20 to 120. An inner one at (50, 60) starts at (60,
    // 80) in the scene, leaving 110 - 60 = 50 by 120 - 80 = 40. When they lie apart the width is
    // held at 0, but the origin stays at 510 and the height is still 120 - 30 = 90.
    const std::vector<Case> cases = {
        {"overlapping the top right", Vec2(50, 60), Rect(60, 80, 50, 40)},
        {"overlapping the bottom left", Vec2(-30, -10), Rect(10, 20, 70, 90)},
        {"covering exactly", Vec2(0, 0), Rect(10, 20, 100, 100)},
        {"apart: nothing of the inner one shows", Vec2(500, 10), Rect(510, 30, 0, 90)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout* outer = scissorLayout(scene, Vec2(10, 20), Size(100, 100));
        // A plain layout in between passes the search on.
        Layout* middle = Layout::create();
        // It has no size and sits at the origin, so it neither shifts the inner layout nor cuts
        // it. The outer rectangle must still be found through it.
        outer->addChild(middle);
        Layout* inner = scissorLayout(middle, c.innerPosition, Size(100, 100));
        const Rect rect = inner->getClippingRect();
        EXPECT_EQ(rect.origin, c.expected.origin);
        EXPECT_EQ(rect.size, c.expected.size);
        // Clears the scene for the next case, whose outer layout takes the same place.
        outer->removeFromParent();
    }
}

TEST_F(LayoutTest, ScaledParentScalesTheScissorRectangle) {
    Node* scaled = Node::create();
    scaled->setPosition(Vec2(100, 50));
    // Unequal scales catch mixed-up axes. The origin is 100 + 10 * 0.5 = 105 and 50 + 10 * 2 = 70,
    // the size 100 * 0.5 = 50 and 40 * 2 = 80.
    scaled->setScaleX(0.5f);
    scaled->setScaleY(2.0f);
    scene->addChild(scaled);
    Layout* layout = scissorLayout(scaled, Vec2(10, 10), Size(100, 40));
    const Rect rect = layout->getClippingRect();
    EXPECT_EQ(rect.origin, Vec2(105, 70));
    EXPECT_EQ(rect.size, Size(50, 80));
}

// --- Backgrounds ---

TEST_F(LayoutTest, OneColourLayerAtATime) {
    Layout* layout = Layout::create();
    layout->setContentSize(Size(30, 20));
    layout->setBackgroundColorType(Layout::BackgroundColorType::SOLID);
    ASSERT_NE(layout->getColorLayer(), nullptr);
    EXPECT_EQ(layout->getColorLayer()->getContentSize(), Size(30, 20));
    layout->setBackgroundColorType(Layout::BackgroundColorType::GRADIENT);
    EXPECT_EQ(layout->getColorLayer(), nullptr);
    ASSERT_NE(layout->getGradientLayer(), nullptr);
    EXPECT_EQ(layout->getGradientLayer()->getLocalZOrder(), -2);
    // A count of one shows that the solid layer was really removed when the gradient came, not
    // merely forgotten by its getter.
    EXPECT_EQ(layout->getProtectedChildren().size(), 1u);
    // The present colour layer has to follow the layout's size, or the background would stop short
    // of the new edges.
    layout->setContentSize(Size(60, 40));
    EXPECT_EQ(layout->getGradientLayer()->getContentSize(), Size(60, 40));
    layout->setBackgroundColorType(Layout::BackgroundColorType::NONE);
    EXPECT_EQ(layout->getProtectedChildren().size(), 0u);
    // An empty file name means no image, so no node is made for it.
    layout->setBackgroundImage("");
    EXPECT_EQ(layout->getBackgroundImage(), nullptr);
}

// --- Focus ---

// Three focus-enabled widgets in a linear layout directly in the scene.
struct FocusRow {
    // Plain pointers to nodes that the parent owns. They stay good until the layout is removed
    // from it.
    Layout* layout;
    std::vector<Widget*> widgets;
};

// Builds the row and places it at once, because focus searches may depend on positions. In a
// horizontal layout the widgets stand at x 0, 50 and 100, in a vertical one at y 250, 200 and 150.
FocusRow focusRow(Node* parent, Layout::Type type, bool loop) {
    FocusRow row;
    row.layout = Layout::create();
    row.layout->setContentSize(Size(300, 300));
    row.layout->setLayoutType(type);
    row.layout->setLoopFocus(loop);
    for (int i = 0; i < 3; ++i) {
        Widget* widget = sized(50, 50, Vec2::ZERO);
        row.layout->addChild(widget);
        row.widgets.push_back(widget);
    }
    parent->addChild(row.layout);
    row.layout->forceDoLayout();
    return row;
}

// Moves one step along the layout's direction. At an end the focus stays put, or goes round to the
// other end when looping. Directions across the layout leave it where it is, even with looping on.
TEST_F(LayoutTest, FocusMovesAlongLinearLayouts) {
    struct Case {
        Layout::Type type;
        bool loop;
        int from;
        Direction direction;
        // Index of the widget that must hold the focus afterwards. It equals the starting index
        // where no move is possible.
        int expected;
    };
    const auto H = Layout::Type::HORIZONTAL;
    const auto V = Layout::Type::VERTICAL;
    const std::vector<Case> cases = {
        {H, false, 0, Direction::RIGHT, 1}, {H, false, 1, Direction::LEFT, 0},
        {H, false, 2, Direction::RIGHT, 2}, {H, true, 2, Direction::RIGHT, 0},
        {H, false, 0, Direction::LEFT, 0},  {H, true, 0, Direction::LEFT, 2},
        {H, false, 1, Direction::UP, 1},    {H, true, 1, Direction::DOWN, 1},
        {V, false, 0, Direction::DOWN, 1},  {V, false, 2, Direction::UP, 1},
        {V, false, 2, Direction::DOWN, 2},  {V, true, 2, Direction::DOWN, 0},
        {V, false, 0, Direction::UP, 0},    {V, true, 0, Direction::UP, 2},
        {V, true, 1, Direction::LEFT, 1},   {V, false, 1, Direction::RIGHT, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type == H ? "horizontal" : "vertical") + (c.loop ? " looping" : "") +
                     " from " + std::to_string(c.from) + " towards " +
                     std::to_string(static_cast<int>(c.direction)));
        FocusRow row = focusRow(scene, c.type, c.loop);
        // Gives the focus to the starting widget. The null first argument says that no other
        // widget loses it.
        row.layout->dispatchFocusChange(nullptr, row.widgets[c.from]);
        // The search does more than name the next widget: it also moves the focus, which is why
        // the static getter and the flags of all three widgets are checked after it.
        Widget* next = row.layout->findNextFocusedWidget(c.direction, row.widgets[c.from]);
        EXPECT_EQ(next, row.widgets[c.expected]);
        EXPECT_EQ(Widget::getFocusedWidget(), row.widgets[c.expected]);
        EXPECT_TRUE(row.widgets[c.expected]->isFocused());
        for (int i = 0; i < 3; ++i) {
            if (i != c.expected) {
                EXPECT_FALSE(row.widgets[i]->isFocused()) << i;
            }
        }
        // Takes the row out, so the next case has the scene to itself.
        row.layout->removeFromParent();
    }
}

TEST_F(LayoutTest, FocusSkipsWidgetsThatCannotTakeIt) {
    FocusRow row = focusRow(scene, Layout::Type::HORIZONTAL, true);
    // With the middle widget out of play, both directions must step over it. The second search
    // starts at the last widget, where the first one left the focus.
    row.widgets[1]->setFocusEnabled(false);
    row.layout->dispatchFocusChange(nullptr, row.widgets[0]);
    EXPECT_EQ(row.layout->findNextFocusedWidget(Direction::RIGHT, row.widgets[0]), row.widgets[2]);
    EXPECT_EQ(row.layout->findNextFocusedWidget(Direction::LEFT, row.widgets[2]), row.widgets[0]);
}

// A vertical layout holding a button A (on the right) above a horizontal row
// of three buttons.
struct FocusColumn {
    Layout* column;
    Widget* top;
    FocusRow row;
};

// The column is 100 high and both its children 50, so the top widget lies at y = 50 and the row at
// y = 0. Gravity on the right puts the top widget at x = 300 - 50 = 250, straight above the row's
// last button.
FocusColumn focusColumn(Node* parent) {
    FocusColumn f;
    f.column = Layout::create();
    f.column->setContentSize(Size(300, 100));
    f.column->setLayoutType(Layout::Type::VERTICAL);
    f.top = sized(50, 50, Vec2::ZERO);
    LinearLayoutParameter* right = LinearLayoutParameter::create();
    right->setGravity(Gravity::RIGHT);
    f.top->setLayoutParameter(right);
    f.column->addChild(f.top);
    f.row.layout = Layout::create();
    f.row.layout->setContentSize(Size(300, 50));
    f.row.layout->setLayoutType(Layout::Type::HORIZONTAL);
    for (int i = 0; i < 3; ++i) {
        Widget* widget = sized(50, 50, Vec2::ZERO);
        LinearLayoutParameter* spaced = LinearLayoutParameter::create();
        // A left margin of 50 before each 50-wide button spreads them out: 50, then 50 + 50 + 50 =
        // 150, then 250.
        spaced->setMargin(Margin(50, 0, 0, 0));
        widget->setLayoutParameter(spaced);
        f.row.layout->addChild(widget);
        f.row.widgets.push_back(widget);
    }
    f.column->addChild(f.row.layout);
    parent->addChild(f.column);
    f.column->forceDoLayout();
    // The column's pass is asked for above and the row's own here, so that all positions are
    // settled before a test looks at them.
    f.row.layout->forceDoLayout();
    return f;
}

TEST_F(LayoutTest, FocusLeavesARowForTheWidgetAbove) {
    FocusColumn f = focusColumn(scene);
    f.row.layout->dispatchFocusChange(nullptr, f.row.widgets[0]);
    // A horizontal row has no widget of its own in the upward direction. The search passes from
    // the row to the column, where the child before the row is the top widget.
    Widget* next = f.row.layout->findNextFocusedWidget(Direction::UP, f.row.widgets[0]);
    EXPECT_EQ(next, f.top);
    EXPECT_EQ(Widget::getFocusedWidget(), f.top);
    EXPECT_FALSE(f.row.widgets[0]->isFocused());
}

TEST_F(LayoutTest, FocusEnteringARowGoesToTheNearestChild) {
    FocusColumn f = focusColumn(scene);
    // The row's buttons sit at x 50, 150 and 250; A at x 250 above them.
    EXPECT_EQ(f.top->getPosition(), Vec2(250, 50));
    // Pins the geometry the test rests on. The last button is 50 away from A, the middle one about
    // 112 and the first about 206, so the nearest child is not the first one.
    EXPECT_EQ(f.row.widgets[2]->getPosition(), Vec2(250, 0));
    f.column->dispatchFocusChange(nullptr, f.top);
    // The next child of the column is the row, a layout, so the focus must go on into it and end
    // on a button, not on the row itself.
    Widget* next = f.column->findNextFocusedWidget(Direction::DOWN, f.top);
    EXPECT_EQ(next, f.row.widgets[2]);
    EXPECT_EQ(Widget::getFocusedWidget(), f.row.widgets[2]);
    EXPECT_FALSE(f.top->isFocused());
}

TEST_F(LayoutTest, FocusStaysInALayoutOfNeitherLinearType) {
    // Loop focus is on, yet without a linear type there is no order to step or loop through, so
    // the search returns the widget it began with.
    FocusRow row = focusRow(scene, Layout::Type::ABSOLUTE, true);
    row.layout->dispatchFocusChange(nullptr, row.widgets[0]);
    EXPECT_EQ(row.layout->findNextFocusedWidget(Direction::RIGHT, row.widgets[0]), row.widgets[0]);
    EXPECT_EQ(Widget::getFocusedWidget(), row.widgets[0]);
}

// An empty child layout can take the focus but has nothing to pass it to,
// so it hands it back to its parent, which picks it again: the search must
// end instead of recursing until the stack runs out.
TEST_F(LayoutTest, FocusBouncingBetweenLayoutsEnds) {
    Layout* column = Layout::create();
    column->setLayoutType(Layout::Type::VERTICAL);
    Layout* empty = Layout::create();
    column->addChild(empty);
    scene->addChild(column);
    // Puts the column in the state of handing focus on to a child, and the search below starts
    // with no current widget.
    column->setFocusPassing(true);
    Widget* next = column->findNextFocusedWidget(Direction::DOWN, nullptr);
    // Which of the three comes back is left open. What matters is that the call returns at all.
    EXPECT_TRUE(next == nullptr || next == empty || next == column);
    // The two must not both be left passing focus, since each would then send the next search on
    // to the other.
    EXPECT_FALSE(column->isFocusPassing() && empty->isFocusPassing());
}

}  // namespace
