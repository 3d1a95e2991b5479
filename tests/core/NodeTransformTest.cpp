// Node transforms (matrix elements, bounding boxes, conversions, dirty
// flags) and cascading colour and opacity.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/AutoreleasePool.h"
#include "core/Node.h"
#include "nodes/Camera.h"

using namespace mosaic;

namespace {

// An absolute margin. Neighbouring floats near 200, the largest size in the table below, are about
// 1.5e-5 apart, so it leaves room for a few rounding steps but not for a wrong term.
const float kTolerance = 1e-4f;

class NodeTransformTest : public ::testing::Test {
protected:
    // Nodes made by a test are pooled, so clearing the pool here keeps one test's trees from
    // living on into the next.
    void TearDown() override { AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); }
};

// --- The node-to-parent matrix ---

struct TransformCase {
    const char* title;
    Vec2 anchor;
    Size size;
    Vec2 position;
    float scaleX, scaleY;
    float rotation;  // both z components
    // Set separately, these turn the two axes by different amounts. The x component alone leans
    // the y axis: 30 leaves m0 and m1 at 1 and 0 but makes m4 and m5 0.5 and 0.866.
    float zRotationX, zRotationY;
    float skewX, skewY;
    // When true, the position names the unscaled node's lower left corner and not its anchor
    // point. With anchor (50, 25), position (10, 20) and scale 2, the translation is (-90, -30)
    // without it and (-40, -5) with it: the unscaled anchor offset is added back.
    bool originPositioning;
    // Elements 0, 1, 4, 5, 12, 13 and the bounding box.
    float m0, m1, m4, m5, m12, m13;
    // The upright box around the transformed content rectangle, in the parent's space. Turned by
    // 90 degrees, a 100 by 50 node covers x from 0 to 50 and y from -100 to 0, so its origin moves
    // and its sides swap.
    Rect box;
};

const float kCos30 = 0.8660254f;
// Half the diagonal of a 100 by 100 square, 100 x 0.7071. Turned 45 degrees about its centre, the
// square reaches this far from the centre each way.
const float kHalfDiagonal = 70.710678f;

// Positive angles turn clockwise, hence m1 = -0.5 at 30 degrees. The translation is the position
// minus the transformed anchor. In the anchored skew row the anchor (50, 25) leans to (75, 25), so
// position (10, 0) gives (-65, -25).
const TransformCase kTransformCases[] = {
    {"identity", {0, 0}, {100, 50}, {0, 0}, 1, 1, 0, 0, 0, 0, 0, false, 1, 0, 0, 1, 0, 0, {0, 0, 100, 50}},
    {"anchored and scaled", {0.5f, 0.5f}, {100, 50}, {10, 20}, 2, 2, 0, 0, 0, 0, 0, false,
     2, 0, 0, 2, -90, -30, {-90, -30, 200, 100}},
    {"origin positioning, scaled", {0.5f, 0.5f}, {100, 50}, {10, 20}, 2, 2, 0, 0, 0, 0, 0, true,
     2, 0, 0, 2, -40, -5, {-40, -5, 200, 100}},
    {"origin positioning, unscaled", {0.5f, 0.5f}, {100, 50}, {10, 20}, 1, 1, 0, 0, 0, 0, 0, true,
     1, 0, 0, 1, 10, 20, {10, 20, 100, 50}},
    {"rotation 30 turns clockwise", {0, 0}, {0, 0}, {0, 0}, 1, 1, 30, 0, 0, 0, 0, false,
     kCos30, -0.5f, 0.5f, kCos30, 0, 0, {0, 0, 0, 0}},
    {"rotation 90", {0, 0}, {100, 50}, {0, 0}, 1, 1, 90, 0, 0, 0, 0, false, 0, -1, 1, 0, 0, 0, {0, -100, 50, 100}},
    {"rotation 45 about the centre", {0.5f, 0.5f}, {100, 100}, {0, 0}, 1, 1, 45, 0, 0, 0, 0, false,
     0.7071068f, -0.7071068f, 0.7071068f, 0.7071068f, -kHalfDiagonal, 0,
     {-kHalfDiagonal, -kHalfDiagonal, 2 * kHalfDiagonal, 2 * kHalfDiagonal}},
    {"z rotation x only leans the y axis", {0, 0}, {0, 0}, {0, 0}, 1, 1, 0, 30, 0, 0, 0, false,
     1, 0, 0.5f, kCos30, 0, 0, {0, 0, 0, 0}},
    {"skew x 45", {0, 0}, {100, 50}, {0, 0}, 1, 1, 0, 0, 0, 45, 0, false, 1, 0, 1, 1, 0, 0, {0, 0, 150, 50}},
    {"skew y 45", {0, 0}, {100, 50}, {0, 0}, 1, 1, 0, 0, 0, 0, 45, false, 1, 1, 0, 1, 0, 0, {0, 0, 100, 150}},
    {"skew x 45 with anchor", {0.5f, 0.5f}, {100, 50}, {10, 0}, 1, 1, 0, 0, 0, 45, 0, false,
     1, 0, 1, 1, 10 - 50 - 25, -25, {-65, -25, 150, 50}},
    {"negative scale mirrors", {0, 0}, {100, 50}, {0, 0}, -1, 1, 0, 0, 0, 0, 0, false,
     -1, 0, 0, 1, 0, 0, {-100, 0, 100, 50}},
};

TEST_F(NodeTransformTest, NodeToParentMatrixAndBoundingBox) {
    for (const TransformCase& c : kTransformCases) {
        Node* node = Node::create();
        node->setContentSize(c.size);
        node->setAnchorPoint(c.anchor);
        node->setPosition(c.position);
        node->setScaleXY(c.scaleX, c.scaleY);
        // setRotation sets both z components, so the two setters after it run only for nonzero
        // values. Called with a table's 0, they would wipe out the rotation just set.
        if (c.rotation != 0) node->setRotation(c.rotation);
        if (c.zRotationX != 0) node->setZRotationX(c.zRotationX);
        if (c.zRotationY != 0) node->setZRotationY(c.zRotationY);
        node->setSkewX(c.skewX);
        node->setSkewY(c.skewY);
        node->setOriginPositioning(c.originPositioning);

        const Mat4& m = node->getNodeToParentTransform();
        EXPECT_NEAR(c.m0, m.m[0], kTolerance) << c.title;
        EXPECT_NEAR(c.m1, m.m[1], kTolerance) << c.title;
        EXPECT_NEAR(c.m4, m.m[4], kTolerance) << c.title;
        EXPECT_NEAR(c.m5, m.m[5], kTolerance) << c.title;
        EXPECT_NEAR(c.m12, m.m[12], kTolerance) << c.title;
        EXPECT_NEAR(c.m13, m.m[13], kTolerance) << c.title;
        // Turning about z, skewing and scaling in the plane must leave the z axis alone, so this
        // element stays 1 in every row.
        EXPECT_NEAR(1.0f, m.m[10], kTolerance) << c.title;

        Rect box = node->getBoundingBox();
        EXPECT_NEAR(c.box.origin.x, box.origin.x, kTolerance) << c.title;
        EXPECT_NEAR(c.box.origin.y, box.origin.y, kTolerance) << c.title;
        EXPECT_NEAR(c.box.size.width, box.size.width, kTolerance) << c.title;
        EXPECT_NEAR(c.box.size.height, box.size.height, kTolerance) << c.title;
    }
}

// Depth has its own places in the matrix: element 10 holds the z scale and element 14 the z
// translation. Neither is reached by the planar cases above.
TEST_F(NodeTransformTest, ScaleZAndPositionZReachTheMatrix) {
    Node* node = Node::create();
    node->setScaleZ(3.0f);
    node->setPosition3D(Vec3(1.0f, 2.0f, 4.0f));
    const Mat4& m = node->getNodeToParentTransform();
    EXPECT_FLOAT_EQ(3.0f, m.m[10]);
    EXPECT_FLOAT_EQ(4.0f, m.m[14]);
    EXPECT_EQ(Vec3(1.0f, 2.0f, 4.0f), node->getPosition3D());
}

// --- Dirty flags ---

// Runs one visit so that the node's pending transform change is consumed.
void settle(Node* node) { node->visit(nullptr, Mat4::IDENTITY, 0); }

// Each row applies one setter to a node with no pending change. Marking without need would make
// the subtree recompute its matrices at the next visit, and failing to mark would leave an old
// matrix in use. Hiding marks nothing, since a hidden node is not drawn.
TEST_F(NodeTransformTest, SettersMarkTheTransformOnlyOnARealChange) {
    struct Case {
        const char* title;
        void (*change)(Node*);
        bool changes;
    } cases[] = {
        {"same position", [](Node* n) { n->setPositionXY(10, 20); }, false},
        {"new position", [](Node* n) { n->setPositionX(11); }, true},
        {"anchor within 2^-23", [](Node* n) { n->setAnchorPoint(Vec2(0.5f + 1e-8f, 0.5f)); }, false},
        {"new anchor", [](Node* n) { n->setAnchorPoint(Vec2(0.25f, 0.5f)); }, true},
        {"size within 2^-23", [](Node* n) { n->setContentSize(Size(100.0f, 50.0f + 1e-8f)); }, false},
        {"new size", [](Node* n) { n->setContentSize(Size(100.0f, 51.0f)); }, true},
        {"same scale", [](Node* n) { n->setScale(1.0f); }, false},
        {"new scale", [](Node* n) { n->setScale(2.0f); }, true},
        {"same rotation", [](Node* n) { n->setRotation(0.0f); }, false},
        {"new rotation", [](Node* n) { n->setRotation(1.0f); }, true},
        {"same skew", [](Node* n) { n->setSkewX(0.0f); }, false},
        {"new skew", [](Node* n) { n->setSkewY(1.0f); }, true},
        {"same visibility", [](Node* n) { n->setVisible(true); }, false},
        {"hiding", [](Node* n) { n->setVisible(false); }, false},
        {"same origin positioning", [](Node* n) { n->setOriginPositioning(false); }, false},
        {"origin positioning", [](Node* n) { n->setOriginPositioning(true); }, true},
        {"same z", [](Node* n) { n->setPositionZ(0.0f); }, false},
        {"new z", [](Node* n) { n->setPositionZ(1.0f); }, true},
    };
    for (const auto& c : cases) {
        Node* node = Node::create();
        // These values are what the "same" rows set again, so changing them here means changing
        // those rows too.
        node->setContentSize(Size(100.0f, 50.0f));
        node->setAnchorPoint(Vec2(0.5f, 0.5f));
        node->setPositionXY(10.0f, 20.0f);
        settle(node);
        // An assertion that ends the test, because a change left over from the setup would make
        // the check after the setter meaningless.
        ASSERT_FALSE(node->isTransformUpdated()) << c.title;
        const Mat4 before = node->getNodeToParentTransform();
        c.change(node);
        EXPECT_EQ(c.changes, node->isTransformUpdated()) << c.title;
        if (!c.changes) {
            // A setter that reports no change must not have altered the matrix either; otherwise
            // the new value would be stored but never reach the drawn tree.
            EXPECT_EQ(before, node->getNodeToParentTransform()) << c.title;
        }
    }
}

// Counterpart of the hiding row above. Visits skip a hidden node, so it may have missed changes of
// its ancestors, and showing it has to force a recomputation.
TEST_F(NodeTransformTest, ShowingAgainMarksTheTransform) {
    Node* node = Node::create();
    node->setVisible(false);
    settle(node);
    node->setVisible(true);
    EXPECT_TRUE(node->isTransformUpdated());
}

// Records the flags each draw receives.
class FlagsNode : public Node {
public:
    static FlagsNode* create() {
        FlagsNode* node = new FlagsNode();
        node->autorelease();
        return node;
    }
    void draw(Renderer*, const Mat4&, uint32_t flags) override {
        // Overwritten by each draw, so a test reads the flags of the latest visit only.
        lastFlags = flags;
        ++draws;
    }
    uint32_t lastFlags = 0;
    int draws = 0;
};

TEST_F(NodeTransformTest, VisitFlagsCarryChangesDownTheTree) {
    FlagsNode* parent = FlagsNode::create();
    FlagsNode* child = FlagsNode::create();
    parent->addChild(child);

    settle(parent);
    // Neither node has been visited before, so the first visit reports both transform and size as
    // changed. The second finds nothing pending and passes 0.
    EXPECT_EQ(Node::FLAGS_TRANSFORM_DIRTY | Node::FLAGS_CONTENT_SIZE_DIRTY, child->lastFlags);
    settle(parent);
    EXPECT_EQ(0u, child->lastFlags);

    parent->setPositionXY(3.0f, 4.0f);
    settle(parent);
    // The child itself did not change. The flag comes down from the moved parent, and the child
    // needs it to rebuild its model view matrix, which then shows the parent's offset of 3.
    EXPECT_EQ(static_cast<uint32_t>(Node::FLAGS_TRANSFORM_DIRTY), child->lastFlags);
    EXPECT_FLOAT_EQ(3.0f, child->getModelViewTransform().m[12]);

    parent->setContentSize(Size(10.0f, 10.0f));
    settle(parent);
    // Only the size bit is tested, because a new size also marks the transform, as the setter
    // table shows, and other bits may therefore be set alongside it.
    EXPECT_TRUE(child->lastFlags & Node::FLAGS_CONTENT_SIZE_DIRTY);
}

TEST_F(NodeTransformTest, HiddenSubtreeKeepsItsStaleTransform) {
    Node* parent = Node::create();
    Node* hidden = Node::create();
    Node* grandchild = Node::create();
    parent->addChild(hidden);
    hidden->addChild(grandchild);
    settle(parent);
    hidden->setVisible(false);
    parent->setPositionXY(50.0f, 0.0f);
    settle(parent);
    // The move to 50 was consumed by the parent's visit while the subtree was skipped, so the
    // grandchild still shows 0. If showing the node again did not mark its transform, the next
    // visit would carry no change and the 0 would remain.
    EXPECT_FLOAT_EQ(0.0f, grandchild->getModelViewTransform().m[12]);
    hidden->setVisible(true);
    settle(parent);
    EXPECT_FLOAT_EQ(50.0f, grandchild->getModelViewTransform().m[12]);
}

TEST_F(NodeTransformTest, FractionalPositionFollowsTheParentSize) {
    Node* parent = Node::create();
    parent->setContentSize(Size(200.0f, 100.0f));
    Node* child = Node::create();
    parent->addChild(child);
    // Stored as a share of the parent's size and turned into a position during the visit: 0.5 x
    // 200 = 100 and 0.25 x 100 = 25. The position is therefore read only after settling.
    child->setFractionalPosition(Vec2(0.5f, 0.25f));
    settle(parent);
    EXPECT_EQ(Vec2(100.0f, 25.0f), child->getPosition());

    // Only the parent changes here, and the child still moves to 0.5 x 400 = 200.
    parent->setContentSize(Size(400.0f, 100.0f));
    settle(parent);
    EXPECT_EQ(Vec2(200.0f, 25.0f), child->getPosition());

    // An absolute position ends the fractional one.
    child->setPositionXY(1.0f, 1.0f);
    // A fraction still in force would now give an x of 400, so (1, 1) shows that the absolute
    // position has replaced it for good.
    parent->setContentSize(Size(800.0f, 100.0f));
    settle(parent);
    EXPECT_EQ(Vec2(1.0f, 1.0f), child->getPosition());
}

// A root has no parent size to take a share of, so the visit leaves its position at the origin.
TEST_F(NodeTransformTest, FractionalPositionOnARootIsIgnored) {
    Node* root = Node::create();
    root->setFractionalPosition(Vec2(0.5f, 0.5f));
    settle(root);
    EXPECT_EQ(Vec2(0.0f, 0.0f), root->getPosition());
}

// --- Rotation forms ---

TEST_F(NodeTransformTest, QuaternionAndEulerAnglesAgree) {
    // Each y angle stays inside 90 degrees, the last one only just. At 90 the x and z turns act
    // about the same axis, and a quaternion no longer gives back unique angles.
    const Vec3 angles[] = {{10, 20, 30}, {0, 0, -45}, {-60, 15, 170}, {0, 89, 0}};
    for (const Vec3& a : angles) {
        Node* source = Node::create();
        source->setRotation3D(a);
        Node* copy = Node::create();
        copy->setRotationQuat(source->getRotationQuat());
        Vec3 back = copy->getRotation3D();
        EXPECT_NEAR(a.x, back.x, 1e-3f);
        EXPECT_NEAR(a.y, back.y, 1e-3f);
        EXPECT_NEAR(a.z, back.z, 1e-3f);
        // A quaternion describes one plain rotation, so reading it back must give equal z
        // components. Unequal ones would shear the copy and make its matrix differ from the
        // source's.
        EXPECT_EQ(copy->getZRotationX(), copy->getZRotationY());
        EXPECT_EQ(back.z, copy->getZRotationX());
        const Mat4& m1 = source->getNodeToParentTransform();
        const Mat4& m2 = copy->getNodeToParentTransform();
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(m1.m[i], m2.m[i], 1e-5f);
    }
}

// With components 30 and 0 the node is sheared, which no quaternion can express, so the identity
// is reported. Once both are 30 it is a plain rotation again, and z is -sin(15°) = -0.2588,
// negative because positive angles turn clockwise.
TEST_F(NodeTransformTest, RotationSkewClearsTheQuaternionZ) {
    Node* node = Node::create();
    node->setZRotationX(30.0f);
    EXPECT_EQ(Quaternion::IDENTITY, node->getRotationQuat());
    node->setZRotationY(30.0f);
    EXPECT_NEAR(-0.258819f, node->getRotationQuat().z, 1e-5f);
}

// --- Additional and explicit transforms ---

TEST_F(NodeTransformTest, AdditionalTransformAppliesAfterAndCanBeRemoved) {
    Node* node = Node::create();
    node->setPositionXY(10.0f, 0.0f);
    node->setScale(2.0f);
    Mat4 extra;
    Mat4::createTranslation(0.0f, 5.0f, 0.0f, &extra);
    // The extra matrix acts inside the node's own space, before the node's scale and position. Its
    // offset of 5 is therefore doubled to 10 and the x position is left alone.
    node->setAdditionalTransform(&extra);
    const Mat4& m = node->getNodeToParentTransform();
    EXPECT_FLOAT_EQ(10.0f, m.m[12]);
    EXPECT_FLOAT_EQ(10.0f, m.m[13]);  // the extra offset is scaled with the node

    // A move rebuilds the node's own matrix and applies the extra one afresh. If it were
    // multiplied onto the previous result instead, the y offset would grow with each change.
    node->setPositionXY(20.0f, 0.0f);
    EXPECT_FLOAT_EQ(20.0f, node->getNodeToParentTransform().m[12]);
    EXPECT_FLOAT_EQ(10.0f, node->getNodeToParentTransform().m[13]);

    node->setAdditionalTransform(nullptr);
    EXPECT_FLOAT_EQ(20.0f, node->getNodeToParentTransform().m[12]);
    EXPECT_FLOAT_EQ(0.0f, node->getNodeToParentTransform().m[13]);
    // The inverse undoes the translation before the scale, so x is -20 / 2 = -10. It also shows
    // that the inverse is rebuilt after the extra matrix has gone.
    EXPECT_FLOAT_EQ(-10.0f, node->getParentToNodeTransform().m[12]);
}

TEST_F(NodeTransformTest, TheSameAdditionalTransformAgainChangesNothing) {
    Node* node = Node::create();
    Mat4 extra;
    Mat4::createTranslation(0.0f, 5.0f, 0.0f, &extra);
    node->setAdditionalTransform(&extra);
    // Consumes the pending change without a full visit, so the flag checked next reflects the
    // setter alone.
    node->prepareVisitTransform(Mat4::IDENTITY, 0);
    ASSERT_FALSE(node->isTransformUpdated());
    // A separate object with equal elements, so the match has to be found by value and not by
    // address.
    const Mat4 again = extra;
    node->setAdditionalTransform(&again);
    EXPECT_FALSE(node->isTransformUpdated()) << "a camera given the same eye transform every frame has not moved";
    // Taking the matrix away is a real change and marks the node. Taking it away a second time,
    // once that change is consumed, is not.
    node->setAdditionalTransform(nullptr);
    EXPECT_TRUE(node->isTransformUpdated());
    node->prepareVisitTransform(Mat4::IDENTITY, 0);
    node->setAdditionalTransform(nullptr);
    EXPECT_FALSE(node->isTransformUpdated());
}

TEST_F(NodeTransformTest, ModelViewIsTheParentTimesTheNodeToParentMatrix) {
    // Turned about z only (the 2D fast path) and otherwise (the general one),
    // under a parent matrix with every element set.
    Mat4 parent;
    // No element is zero and the signs vary, so a term the fast path wrongly leaves out shows in
    // the result; an identity parent would hide it. Element 0 is 0.5 and element 3 is 0.5 - 1.11 =
    // -0.61.
    for (int i = 0; i < 16; ++i) parent.m[i] = 0.5f + static_cast<float>(i) * 0.37f * (i % 3 == 0 ? -1.0f : 1.0f);
    struct Case {
        const char* title;
        float rotation, skewX, rotation3DX;
    };
    // The first row turns about z alone. The other two each add one thing the plane rotation does
    // not cover, a skew or a turn about x.
    const Case cases[] = {{"planar", 33.0f, 0.0f, 0.0f}, {"skewed", 33.0f, 10.0f, 0.0f}, {"3D", 33.0f, 0.0f, 20.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Node* node = Node::create();
        node->setContentSize(Size(40, 30));
        node->setAnchorPoint(Vec2(0.25f, 0.75f));
        node->setPosition3D(Vec3(12.0f, -7.0f, 3.0f));
        node->setScaleXY(1.5f, -2.0f);
        node->setScaleZ(0.5f);
        node->setRotation3D(Vec3(c.rotation3DX, 0.0f, c.rotation));
        node->setSkewX(c.skewX);
        node->prepareVisitTransform(parent, 0);
        Mat4 expected;
        Mat4::multiply(parent, node->getNodeToParentTransform(), &expected);
        // Compared exactly, not within a margin. The fast path may leave out terms that are zero,
        // but what it computes has to round just as the full multiplication does, so that
        // switching paths never shifts a node.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(node->getModelViewTransform().m[i], expected.m[i]) << "element " << i;
    }
}

TEST_F(NodeTransformTest, ExplicitNodeToParentTransformStandsUntilTheNextChange) {
    Node* node = Node::create();
    Mat4 given;
    Mat4::createTranslation(7.0f, 8.0f, 0.0f, &given);
    node->setNodeToParentTransform(given);
    EXPECT_EQ(given, node->getNodeToParentTransform());
    // The inverse follows the matrix that was given, although the node's position is still the
    // origin.
    EXPECT_FLOAT_EQ(-7.0f, node->getParentToNodeTransform().m[12]);
    // The next property change rebuilds the matrix from the properties and drops the given one: x
    // becomes 1, not 7 + 1.
    node->setPositionXY(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(1.0f, node->getNodeToParentTransform().m[12]);
}

// --- Conversions ---

TEST_F(NodeTransformTest, ConversionsRoundTripThroughATransformedTree) {
    Node* root = Node::create();
    root->setPositionXY(100.0f, -40.0f);
    root->setRotation(25.0f);
    root->setScaleXY(1.5f, 0.75f);
    Node* middle = Node::create();
    middle->setContentSize(Size(80.0f, 60.0f));
    middle->setAnchorPoint(Vec2(0.5f, 0.5f));
    middle->setSkewX(20.0f);
    middle->setPositionXY(-30.0f, 12.0f);
    Node* leaf = Node::create();
    // Unequal z components shear the leaf, and middle is skewed and root scaled unevenly. The
    // inverse therefore has to be a true matrix inverse; transposing a rotation would not do.
    leaf->setZRotationX(10.0f);
    leaf->setZRotationY(-15.0f);
    leaf->setPositionXY(5.0f, 6.0f);
    leaf->setScale(3.0f);
    root->addChild(middle);
    middle->addChild(leaf);

    // The origin checks the translation, the two unit points check one axis each, and the last
    // two, which lie far out, magnify any error in the axes.
    const Vec2 points[] = {{0, 0}, {1, 0}, {0, 1}, {-37.5f, 12.25f}, {250, -90}};
    for (const Vec2& p : points) {
        Vec2 world = leaf->convertToWorldSpace(p);
        Vec2 back = leaf->convertToNodeSpace(world);
        // The margin is wider than for single matrices, since each value passes through three
        // levels there and back and the world coordinates run to hundreds.
        EXPECT_NEAR(p.x, back.x, 1e-3f);
        EXPECT_NEAR(p.y, back.y, 1e-3f);

        // The affine forms agree with the matrices.
        Vec2 affine = PointApplyAffineTransform(p, leaf->getNodeToWorldAffineTransform());
        EXPECT_NEAR(world.x, affine.x, 1e-3f);
        EXPECT_NEAR(world.y, affine.y, 1e-3f);
        Vec2 affineBack = PointApplyAffineTransform(world, leaf->getWorldToNodeAffineTransform());
        EXPECT_NEAR(p.x, affineBack.x, 1e-3f);
        EXPECT_NEAR(p.y, affineBack.y, 1e-3f);

        // The anchor-relative pair is checked against itself: whatever offset one direction adds,
        // the other must take away again.
        Vec2 ar = leaf->convertToNodeSpaceAR(leaf->convertToWorldSpaceAR(p));
        EXPECT_NEAR(p.x, ar.x, 1e-3f);
        EXPECT_NEAR(p.y, ar.y, 1e-3f);
    }

    // Up to, not including, the middle node: the leaf's own transform only.
    Mat4 toMiddle = leaf->getNodeToAncestorTransform(middle);
    EXPECT_EQ(leaf->getNodeToParentTransform(), toMiddle);
    // A point is multiplied from the right, so the leaf's matrix applies first and the root's
    // last. Reversing the factors would give a different matrix, because these transforms do not
    // commute.
    Mat4 expected = root->getNodeToParentTransform() * middle->getNodeToParentTransform() *
                    leaf->getNodeToParentTransform();
    Mat4 world = leaf->getNodeToWorldTransform();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(expected.m[i], world.m[i], 1e-4f);
    Mat4 identity = world * leaf->getWorldToNodeTransform();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(Mat4::IDENTITY.m[i], identity.m[i], 1e-4f);

    AffineTransform parentToNode = leaf->getParentToNodeAffineTransform();
    Vec2 inParent = PointApplyAffineTransform(Vec2(2, 3), leaf->getNodeToParentAffineTransform());
    Vec2 again = PointApplyAffineTransform(inParent, parentToNode);
    EXPECT_NEAR(2.0f, again.x, 1e-4f);
    EXPECT_NEAR(3.0f, again.y, 1e-4f);
}

// The test gives up before any projection when there is no camera or the rectangle has no area. A
// width of 0 and a height of -1 both count as having none.
TEST_F(NodeTransformTest, HitTestRefusesWithoutCameraOrArea) {
    Node* node = Node::create();
    Camera* camera = Camera::createDefault();
    const Mat4 worldToNode = node->getWorldToNodeTransform();
    EXPECT_FALSE(isScreenPointInRect(Vec2(1, 1), nullptr, worldToNode, Rect(0, 0, 10, 10), nullptr));
    EXPECT_FALSE(isScreenPointInRect(Vec2(1, 1), camera, worldToNode, Rect(0, 0, 0, 10), nullptr));
    EXPECT_FALSE(isScreenPointInRect(Vec2(1, 1), camera, worldToNode, Rect(0, 0, 10, -1), nullptr));
}

// --- Colour and opacity ---

class ColourCountingNode : public Node {
public:
    static ColourCountingNode* create() {
        ColourCountingNode* node = new ColourCountingNode();
        node->autorelease();
        return node;
    }
    // Counts instead of calling the base method, so the number shows how often the node was told
    // to refresh its colours.
    void updateColor() override { ++colourUpdates; }
    int colourUpdates = 0;
};

// With cascading on, the displayed value is own x parent / 255, rounded down: 128 x 128 / 255 =
// 64.25 gives 64, and 254 x 1 / 255 gives 0. With it off, the child shows its own value.
TEST_F(NodeTransformTest, OpacityCascadeTable) {
    struct Case {
        uint8_t parentOpacity, childOpacity;
        bool cascade;
        uint8_t childDisplayed;
    } cases[] = {
        {128, 255, true, 128},  {128, 128, true, 64}, {255, 77, true, 77}, {0, 255, true, 0},
        {128, 255, false, 255}, {128, 10, false, 10}, {254, 255, true, 254}, {1, 254, true, 0},
        // Exact products must not lose a unit to rounding: 51 x 155 / 255 = 31.
        {155, 51, true, 31},
    };
    for (const auto& c : cases) {
        Node* parent = Node::create();
        Node* child = Node::create();
        // The child joins before the opacities are set, so the parent's setter has to push its
        // value down to a child it already has.
        parent->addChild(child);
        parent->setCascadeOpacityEnabled(c.cascade);
        child->setOpacity(c.childOpacity);
        parent->setOpacity(c.parentOpacity);
        EXPECT_EQ(c.childDisplayed, child->getDisplayedOpacity())
            << int(c.parentOpacity) << " " << int(c.childOpacity) << " " << c.cascade;
        // The cascade writes only the displayed value. Overwriting the child's own would make it
        // darker with each update and leave nothing to return to.
        EXPECT_EQ(c.childOpacity, child->getOpacity());
        EXPECT_EQ(c.parentOpacity, parent->getDisplayedOpacity());
    }
}

TEST_F(NodeTransformTest, OpacityCascadeOffRestoresOwnValues) {
    Node* root = Node::create();
    Node* parent = Node::create();
    Node* child = Node::create();
    root->addChild(parent);
    parent->addChild(child);
    root->setCascadeOpacityEnabled(true);
    parent->setCascadeOpacityEnabled(true);
    root->setOpacity(128);
    parent->setOpacity(128);
    EXPECT_EQ(64, parent->getDisplayedOpacity());
    EXPECT_EQ(64, child->getDisplayedOpacity());

    // Switching the cascade off puts the parent's displayed opacity back to its own 128, though
    // the root still cascades, and the child returns to 255.
    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(128, parent->getDisplayedOpacity());
    EXPECT_EQ(255, child->getDisplayedOpacity());
}

// The opacity rule applied to each channel: 254 x 128 / 255 = 127.5 gives 127. In the last row the
// three products divide evenly, to 31, 55 and 49, so a result one too low reveals a rounding
// error.
TEST_F(NodeTransformTest, ColourCascadeTable) {
    struct Case {
        Color3B parent, child;
        bool cascade;
        Color3B childDisplayed;
    } cases[] = {
        {{255, 128, 0}, {255, 255, 255}, true, {255, 128, 0}},
        {{255, 128, 0}, {128, 128, 128}, true, {128, 64, 0}},
        {{10, 20, 30}, {255, 255, 255}, false, {255, 255, 255}},
        {{254, 254, 254}, {255, 1, 128}, true, {254, 0, 127}},
        {{155, 187, 147}, {51, 75, 85}, true, {31, 55, 49}},
    };
    for (const auto& c : cases) {
        Node* parent = Node::create();
        Node* child = Node::create();
        parent->addChild(child);
        parent->setCascadeColorEnabled(c.cascade);
        child->setColor(c.child);
        parent->setColor(c.parent);
        EXPECT_EQ(c.childDisplayed, child->getDisplayedColor());
        EXPECT_EQ(c.child, child->getColor());
    }
}

TEST_F(NodeTransformTest, ColourCascadeOffResetsChildrenButKeepsTheParentsDisplayedColour) {
    Node* root = Node::create();
    Node* parent = Node::create();
    Node* child = Node::create();
    root->addChild(parent);
    parent->addChild(child);
    root->setCascadeColorEnabled(true);
    parent->setCascadeColorEnabled(true);
    root->setColor(Color3B(128, 128, 128));
    parent->setColor(Color3B(255, 0, 255));
    EXPECT_EQ(Color3B(128, 0, 128), parent->getDisplayedColor());
    EXPECT_EQ(Color3B(128, 0, 128), child->getDisplayedColor());

    // Differs from opacity: the children go back to their own colour, but the parent keeps the
    // (128, 0, 128) that the root's tint gave it.
    parent->setCascadeColorEnabled(false);
    EXPECT_EQ(Color3B(128, 0, 128), parent->getDisplayedColor());
    EXPECT_EQ(Color3B::WHITE, child->getDisplayedColor());
}

TEST_F(NodeTransformTest, ACascadingParentTintsNewChildrenAndRefreshesColours) {
    Node* parent = Node::create();
    parent->setCascadeColorEnabled(true);
    parent->setCascadeOpacityEnabled(true);
    parent->setColor(Color3B(0, 255, 0));
    parent->setOpacity(51);
    ColourCountingNode* child = ColourCountingNode::create();
    // The parent's values are already set, so the insertion itself has to hand them on. The child
    // is white and opaque, so it shows exactly the parent's colour and opacity.
    parent->addChild(child);
    EXPECT_EQ(Color3B(0, 255, 0), child->getDisplayedColor());
    EXPECT_EQ(51, child->getDisplayedOpacity());
    // Both cascades are on, and the exact count makes a dropped or repeated refresh during
    // insertion show up here.
    EXPECT_EQ(2, child->colourUpdates);
    EXPECT_FALSE(child->isPremultipliedColorEnabled());
}

}  // namespace
