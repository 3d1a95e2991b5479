// Placing a node by its layout component: edges, margins, percentages and
// stretching as a table, margins read from the present geometry, owners
// without a parent left alone, and children laid out with their parent.
#include <gtest/gtest.h>

#include "core/AutoreleasePool.h"
#include "core/Node.h"
#include "ui/LayoutComponent.h"

using namespace mosaic;
using ui::LayoutComponent;
using H = LayoutComponent::HorizontalEdge;
using V = LayoutComponent::VerticalEdge;

namespace {

// The tests never release what they create. Emptying the current autorelease pool after each test
// drops the references it holds, so the raw pointers used in a test are meant to last only until
// TearDown.
class LayoutComponentTest : public ::testing::Test {
protected:
    void TearDown() override { AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); }

    // A 100 x 50 owner at (0, 0), anchor (0.5, 0.5), in a 400 x 200 parent.
    Node* owner(LayoutComponent** component, Size parentSize = Size(400, 200)) {
        Node* parent = Node::create();
        parent->setContentSize(parentSize);
        Node* node = Node::create();
        node->setContentSize(Size(100, 50));
        // With the anchor in the middle, a position names the owner's centre. The left edge is x -
        // 50 and the bottom edge y - 25, and every expected position for this owner carries that
        // offset.
        node->setAnchorPoint(Vec2(0.5f, 0.5f));
        parent->addChild(node);
        *component = LayoutComponent::create();
        node->addComponent(*component);
        return node;
    }
};

// One row of the table. The arrange step takes no captures, so a lambda converts to a plain
// function pointer. It runs once the component is attached to an owner and before the layout is
// applied.
struct PlacementCase {
    const char* what;
    void (*arrange)(LayoutComponent*);
    Size parent;
    Vec2 position;
    Size size;
};

TEST_F(LayoutComponentTest, PlacementsByEdgeMarginAndPercentage) {
    const PlacementCase cases[] = {
        {"right edge, margin 10", [](LayoutComponent* c) {
             // The owner's right edge goes to 400 - 10 = 390, its left edge to 290, and the centre
             // to 290 + 50 = 340. No vertical edge is set, so y stays 0.
             c->setHorizontalEdge(H::RIGHT);
             c->setRightMargin(10);
         }, Size(400, 200), Vec2(340, 0), Size(100, 50)},
        {"left edge, margin 10", [](LayoutComponent* c) {
             c->setHorizontalEdge(H::LEFT);
             c->setLeftMargin(10);
         }, Size(400, 200), Vec2(60, 0), Size(100, 50)},
        {"top edge, margin 5", [](LayoutComponent* c) {
             // The top edge lands at 200 - 5 = 195, the bottom at 145, and the centre at 145 + 25
             // = 170.
             c->setVerticalEdge(V::TOP);
             c->setTopMargin(5);
         }, Size(400, 200), Vec2(0, 170), Size(100, 50)},
        {"bottom edge, margin 5", [](LayoutComponent* c) {
             c->setVerticalEdge(V::BOTTOM);
             c->setBottomMargin(5);
         }, Size(400, 200), Vec2(0, 30), Size(100, 50)},
        {"left edge with percent width 0.5", [](LayoutComponent* c) {
             c->setHorizontalEdge(H::LEFT);
             c->setPercentWidthEnabled(true);
             c->setPercentWidth(0.5f);  // resizes now and takes the margins anew
             // The margin has to follow the percentage. Widening to 200 about x = 0 puts the left
             // edge at -100, and the new measurement would replace a zero set earlier. With margin
             // 0 the centre ends at 200 / 2 = 100.
             c->setLeftMargin(0);
         }, Size(400, 200), Vec2(100, 0), Size(200, 50)},
        {"centre stretched between 20 and 30", [](LayoutComponent* c) {
             c->setHorizontalEdge(H::CENTER);
             c->setStretchWidthEnabled(true);
             // Stretching takes what the margins leave: 400 - 20 - 30 = 350. The left edge sits at
             // 20, so the centre is at 20 + 175 = 195.
             c->setLeftMargin(20);
             c->setRightMargin(30);
         }, Size(400, 200), Vec2(195, 0), Size(350, 50)},
        {"centre stretched in a parent too narrow", [](LayoutComponent* c) {
             c->setHorizontalEdge(H::CENTER);
             c->setStretchWidthEnabled(true);
             // Here the margins exceed the parent: 40 - 20 - 30 = -10. The width is held at 0
             // instead of going negative, and the owner collapses onto the left margin at x = 20.
             c->setLeftMargin(20);
             c->setRightMargin(30);
         }, Size(40, 200), Vec2(20, 0), Size(0, 50)},
        {"vertical centre stretched", [](LayoutComponent* c) {
             c->setVerticalEdge(V::CENTER);
             c->setStretchHeightEnabled(true);
             // The height is 200 - 10 - 30 = 160. Counting up from the bottom margin, the centre
             // is at 30 + 80 = 110.
             c->setTopMargin(10);
             c->setBottomMargin(30);
         }, Size(400, 200), Vec2(0, 110), Size(100, 160)},
        {"centre at position percentages", [](LayoutComponent* c) {
             c->setHorizontalEdge(H::CENTER);
             c->setVerticalEdge(V::CENTER);
             // A centred edge follows the position percentages without their enabling calls, which
             // the next row makes because it sets no edge. The result is 0.25 * 400 = 100 and 0.75
             // * 200 = 150.
             c->setPositionPercentX(0.25f);
             c->setPositionPercentY(0.75f);
         }, Size(400, 200), Vec2(100, 150), Size(100, 50)},
        {"no edge, position and size percentages", [](LayoutComponent* c) {
             c->setPositionPercentXEnabled(true);
             c->setPositionPercentX(0.5f);
             c->setPositionPercentYEnabled(true);
             c->setPositionPercentY(0.5f);
             c->setUsingPercentContentSize(true);
             c->setPercentContentSize(Vec2(0.1f, 0.1f));
         }, Size(400, 200), Vec2(200, 100), Size(40, 20)},
        {"percent only ignores edges", [](LayoutComponent* c) {
             c->setHorizontalEdge(H::RIGHT);
             c->setRightMargin(10);
             c->setVerticalEdge(V::TOP);
             // Without this switch the edges would move the owner. With it they count for nothing,
             // and as no percentage is in use either, position and size both stay as they began.
             c->setPercentOnlyEnabled(true);
         }, Size(400, 200), Vec2(0, 0), Size(100, 50)},
        {"inactive does nothing", [](LayoutComponent* c) {
             c->setHorizontalEdge(H::RIGHT);
             c->setActive(false);
         }, Size(400, 200), Vec2(0, 0), Size(100, 50)},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.what);
        LayoutComponent* component = nullptr;
        // A new parent, owner and component for every row keep the settings of one arrangement out
        // of the next.
        Node* node = owner(&component, c.parent);
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(component->getName(), "__ui_layout");
        EXPECT_EQ(node->getComponent("__ui_layout"), component);
        // Arranging needs the owner and its parent in place, because some setters, such as the
        // percent width, act on the geometry at once and not in applyLayout.
        c.arrange(component);
        component->applyLayout();
        EXPECT_NEAR(node->getPosition().x, c.position.x, 1e-4f);
        EXPECT_NEAR(node->getPosition().y, c.position.y, 1e-4f);
        EXPECT_NEAR(node->getContentSize().width, c.size.width, 1e-4f);
        EXPECT_NEAR(node->getContentSize().height, c.size.height, 1e-4f);
    }
}

TEST_F(LayoutComponentTest, MarginsComeFromThePresentGeometry) {
    LayoutComponent* component = nullptr;
    Node* node = owner(&component);
    // The owner now covers x 50 to 150 and y 35 to 85. In the 400 x 200 parent that leaves 50 on
    // the left, 250 on the right, 35 below and 115 above.
    node->setPosition(Vec2(100, 60));
    component->refreshHorizontalMargin();
    component->refreshVerticalMargin();
    EXPECT_FLOAT_EQ(component->getLeftMargin(), 50);
    EXPECT_FLOAT_EQ(component->getRightMargin(), 250);
    EXPECT_FLOAT_EQ(component->getBottomMargin(), 35);
    EXPECT_FLOAT_EQ(component->getTopMargin(), 115);

    // Percentages in use resize at once and take the margins anew.
    component->setUsingPercentContentSize(true);
    // The width becomes 0.5 * 400 = 200 around the unchanged x = 100, so the left edge moves from
    // 50 to 100 - 100 = 0.
    component->setPercentWidth(0.5f);
    EXPECT_EQ(node->getContentSize(), Size(200, 50));
    EXPECT_FLOAT_EQ(component->getLeftMargin(), 0);
}

TEST_F(LayoutComponentTest, OwnerWithoutParentIsLeftAlone) {
    Node* node = Node::create();
    node->setContentSize(Size(100, 50));
    node->setPosition(Vec2(7, 8));
    LayoutComponent* component = LayoutComponent::create();
    node->addComponent(component);
    component->setHorizontalEdge(H::RIGHT);
    component->setUsingPercentContentSize(true);
    component->setPercentWidth(0.5f);
    component->setLeftMargin(3);
    // Both refreshes run after the margin was set to 3. That value surviving shows they do not
    // measure when there is no parent to measure against.
    component->refreshHorizontalMargin();
    component->refreshVerticalMargin();
    component->applyLayout();
    EXPECT_EQ(node->getPosition(), Vec2(7, 8));
    EXPECT_EQ(node->getContentSize(), Size(100, 50));
    EXPECT_FLOAT_EQ(component->getLeftMargin(), 3);
}

TEST_F(LayoutComponentTest, LayingOutANodeLaysOutItsDescendantsWithComponents) {
    LayoutComponent* outer = nullptr;
    Node* node = owner(&outer);
    outer->setHorizontalEdge(H::CENTER);
    outer->setStretchWidthEnabled(true);  // 400 wide
    Node* child = Node::create();
    child->setContentSize(Size(10, 10));
    child->setAnchorPoint(Vec2::ZERO);
    node->addChild(child);
    LayoutComponent* inner = LayoutComponent::create();
    child->addComponent(inner);
    // The right margin is still 0, so the child belongs at 400 - 10 = 390. Had it been placed
    // before its parent was stretched from 100 to 400, it would stand at 90.
    inner->setHorizontalEdge(H::RIGHT);
    Node* grandchild = Node::create();
    grandchild->setContentSize(Size(4, 4));
    child->addChild(grandchild);
    LayoutComponent* innermost = LayoutComponent::create();
    grandchild->addComponent(innermost);
    innermost->setUsingPercentContentSize(true);
    innermost->setPercentContentSize(Vec2(0.5f, 0.5f));
    innermost->setPercentWidth(0.5f);

    // One call on the outermost component must reach all three levels. The grandchild takes half
    // of its own parent, the 10 x 10 child, which gives 5 x 5.
    outer->applyLayout();
    EXPECT_FLOAT_EQ(node->getContentSize().width, 400);
    EXPECT_FLOAT_EQ(child->getPosition().x, 390);
    EXPECT_EQ(grandchild->getContentSize(), Size(5, 5));
}

}  // namespace
