// The 3D physics glue against a stand-in for the outside rigid-body engine:
// node-to-body and body-to-node synchronisation (scale left out, parents and
// the body's offset honoured), the step's substeps, the ghost-pair callback
// following colliders, collision reports and debug drawing.
#include "core/Physics3DWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/Node.h"
#include "core/Physics3DComponent.h"
#include "core/Physics3DDebugDrawer.h"
#include "core/Quaternion.h"
#include "support/DirectorTestSupport.h"

namespace mosaic {
namespace {

// Moves every body 1 along x per step; contacts are whatever the test sets.
class FakeDynamicsWorld : public Physics3DDynamicsWorld {
public:
    // The world's arguments are stored and then every known pose, ghosts included, is moved by 1.
    // Matrices are column-major, so m[12] is the x translation.
    void stepSimulation(float dt, int maxSubSteps, float fixedTimeStep) override {
        // maxSubSteps is widened to float so that one vector comparison covers all three
        // arguments.
        steps.push_back({dt, static_cast<float>(maxSubSteps), fixedTimeStep});
        for (auto& entry : transforms) entry.second.m[12] += 1.0f;
    }
    void setGhostPairCallbackInstalled(bool installed) override { ghostPairCalls.push_back(installed); }
    std::vector<ContactManifold> getContactManifolds() const override { return manifolds; }
    // The pose goes into two maps. motionStates keeps exactly what was pushed, while transforms is
    // what the step moves and getWorldTransform reads back, so a test can tell the pushed pose
    // from the simulated one.
    void setMotionStateTransform(void* body, const Mat4& transform) override {
        motionStates[body] = transform;
        transforms[body] = transform;
    }
    void setGhostObjectTransform(void* ghost, const Mat4& transform) override {
        ghosts[ghost] = transform;
        transforms[ghost] = transform;
    }
    // A body with no stored pose reads as the identity instead of failing.
    Mat4 getWorldTransform(const void* body) const override {
        auto it = transforms.find(body);
        return it == transforms.end() ? Mat4::IDENTITY : it->second;
    }
    void setDebugDrawer(Physics3DDebugDrawer* d) override { drawer = d; }
    Physics3DDebugDrawer* getDebugDrawer() const override { return drawer; }
    // Each call emits a single line, so the number of vertices left in the drawer tells how many
    // drawings have piled up.
    void debugDrawWorld() override {
        if (drawer) drawer->drawLine(Vec3(0, 0, 0), Vec3(1, 1, 1), Color4F(1, 0, 0, 1));
    }

    std::vector<std::vector<float>> steps;
    std::vector<bool> ghostPairCalls;
    std::vector<ContactManifold> manifolds;
    std::map<const void*, Mat4> transforms;
    std::map<const void*, Mat4> motionStates;
    std::map<const void*, Mat4> ghosts;
    Physics3DDebugDrawer* drawer = nullptr;
};

// Column c occupies m[c*4] to m[c*4+2] in the column-major layout. Its length is the scale along
// that axis, 1 for a pure rotation and 2 for a node scaled by 2.
float columnLength(const Mat4& m, int column) {
    return std::sqrt(m.m[column * 4] * m.m[column * 4] + m.m[column * 4 + 1] * m.m[column * 4 + 1] +
                     m.m[column * 4 + 2] * m.m[column * 4 + 2]);
}

class Physics3DWorldTest : public testsupport::DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        auto dynamics = std::make_unique<FakeDynamicsWorld>();
        // The raw pointer has to be taken before the move, which leaves dynamics empty. From then
        // on the world's side owns the fake, so this pointer must not be used once the world is
        // gone.
        fake = dynamics.get();
        world = Physics3DWorld::create(std::move(dynamics));
        ASSERT_NE(world, nullptr);
        // This reference is paired with the release in TearDown and keeps the world valid for the
        // whole test.
        world->retain();
        root = Node::create();
        root->retain();
    }
    void TearDown() override {
        world->release();
        root->release();
        DirectorTest::TearDown();
    }

    // A node under the parent with a component for a new rigid body.
    Physics3DComponent* attach(Node* parent, void* body, const Vec3& offset = Vec3(),
                               Physics3DObject::PhysicsObjType type = Physics3DObject::PhysicsObjType::RIGID_BODY) {
        // The node joins its parent and receives the component before the world hears of it, so
        // the component already has an owner when it is registered. The returned pointer is not
        // retained here.
        Node* node = Node::create();
        parent->addChild(node);
        Physics3DComponent* component = Physics3DComponent::create(Physics3DObject::create(type, body), offset);
        node->addComponent(component);
        world->addPhysics3DComponent(component);
        return component;
    }

    FakeDynamicsWorld* fake = nullptr;
    Physics3DWorld* world = nullptr;
    Node* root = nullptr;
    // Only the addresses matter: they stand for engine bodies and serve as map keys. The integers
    // are never read.
    int bodies[4] = {};
};

TEST_F(Physics3DWorldTest, TheNodesWorldTransformReachesTheBodyWithoutScale) {
    Physics3DComponent* component = attach(root, &bodies[0], Vec3(0, 1, 0));
    // With this one direction the simulated pose is not copied back, which the last check of the
    // test relies on.
    component->setSyncFlag(Physics3DComponent::NODE_TO_PHYSICS);
    Node* node = component->getOwner();
    node->setPosition3D(Vec3(1, 2, 3));
    // The scale would show up twice if it leaked through: columns of length 2 instead of 1, and an
    // offset stretched to 2, giving y = 4 instead of 3.
    node->setScale(2.0f);

    world->stepWorld(1.0f / 60.0f);
    ASSERT_EQ(fake->motionStates.count(&bodies[0]), 1u);
    // This is the pose as it was pushed; the fake's extra 1 along x goes only into transforms and
    // does not disturb these numbers.
    const Mat4& sent = fake->motionStates[&bodies[0]];
    for (int column = 0; column < 3; ++column) EXPECT_NEAR(columnLength(sent, column), 1.0f, 1e-5f);
    // The body sits one unit above the node, in unscaled units.
    EXPECT_NEAR(sent.m[12], 1.0f, 1e-5f);
    // The node's y of 2 plus the offset of 1.
    EXPECT_NEAR(sent.m[13], 3.0f, 1e-5f);
    EXPECT_NEAR(sent.m[14], 3.0f, 1e-5f);
    // Only one way: the step moved the body, not the node.
    EXPECT_EQ(node->getPosition3D(), Vec3(1, 2, 3));
}

TEST_F(Physics3DWorldTest, TheSimulatedTransformComesBackThroughTheParentAndTheOffset) {
    Node* parent = Node::create();
    parent->setPosition3D(Vec3(10, 0, 0));
    root->addChild(parent);
    Physics3DComponent* component = attach(parent, &bodies[0], Vec3(0, 1, 0));
    component->setSyncFlag(Physics3DComponent::PHYSICS_TO_NODE);
    Mat4 body;
    // A quarter turn about y leaves the offset (0, 1, 0) pointing along y, so the expected
    // position can be worked out by plain subtraction.
    Mat4::createRotation(Quaternion(Vec3(0, 1, 0), static_cast<float>(M_PI / 2)), &body);
    body.m[12] = 15.0f;
    body.m[13] = 5.0f;
    // Written after attach, so it replaces any pose stored for the body while the component was
    // being added.
    fake->transforms[&bodies[0]] = body;

    world->stepWorld(1.0f / 60.0f);  // the body moves to x = 16
    const Vec3 position = component->getOwner()->getPosition3D();
    // The body ends at x = 16 and the parent stands at 10, which leaves 6. For y, the body's 5
    // minus the offset of 1 leaves 4.
    EXPECT_NEAR(position.x, 6.0f, 1e-4f);
    EXPECT_NEAR(position.y, 4.0f, 1e-4f);
    EXPECT_NEAR(position.z, 0.0f, 1e-4f);
    const Quaternion rotation = component->getOwner()->getRotationQuat();
    // Half of the quarter turn is 45 degrees, whose sine and cosine are both sqrt(0.5). Absolute
    // values are compared because q and -q describe the same rotation.
    EXPECT_NEAR(std::fabs(rotation.y), std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(std::fabs(rotation.w), std::sqrt(0.5f), 1e-4f);
}

TEST_F(Physics3DWorldTest, TheStepTakesAtMostThreeSubstepsOfASixtieth) {
    world->stepWorld(0.1f);
    ASSERT_EQ(fake->steps.size(), 1u);
    // A tenth of a second is six sixtieths, more than the three substeps can cover. The full time
    // is still handed on, and the limit travels beside it as an argument.
    EXPECT_EQ(fake->steps[0], (std::vector<float>{0.1f, 3.0f, 1.0f / 60.0f}));
}

TEST_F(Physics3DWorldTest, ColliderBodiesGoToTheGhostAndTheGhostPairCallbackFollowsThem) {
    attach(root, &bodies[0]);
    world->stepWorld(0.02f);
    // With rigid bodies alone the callback is not touched at all, not even to switch it off.
    EXPECT_TRUE(fake->ghostPairCalls.empty());

    Physics3DComponent* collider = attach(root, &bodies[1], Vec3(), Physics3DObject::PhysicsObjType::COLLIDER);
    world->stepWorld(0.02f);
    EXPECT_EQ(fake->ghostPairCalls, std::vector<bool>{true});
    EXPECT_EQ(fake->ghosts.count(&bodies[1]), 1u);
    EXPECT_EQ(fake->ghosts.count(&bodies[0]), 0u);

    // This was the only collider, so its removal must add exactly one false to the list; the rigid
    // body that remains does not keep the callback installed.
    world->removePhysics3DObject(collider->getPhysics3DObject());
    world->stepWorld(0.02f);
    EXPECT_EQ(fake->ghostPairCalls, (std::vector<bool>{true, false}));
}

TEST_F(Physics3DWorldTest, CollisionsReachObjectAThenObjectB) {
    Physics3DObject* a = attach(root, &bodies[0])->getPhysics3DObject();
    Physics3DObject* b = attach(root, &bodies[1])->getPhysics3DObject();
    attach(root, &bodies[2]);
    std::vector<std::string> calls;
    size_t points = 0;
    // Both callbacks capture locals of this test by reference, so they must be cleared before the
    // test returns, as happens below.
    a->setCollisionCallback([&](const Physics3DCollisionInfo& info) {
        calls.push_back("A");
        points = info.collisionPointList.size();
        EXPECT_EQ(info.objA, a);
        EXPECT_EQ(info.objB, b);
    });
    b->setCollisionCallback([&](const Physics3DCollisionInfo&) { calls.push_back("B"); });

    Physics3DCollisionInfo::CollisionPoint point;
    point.worldNormalOnB = Vec3(0, 1, 0);
    // Three pairs are offered and only the first may be reported. In the last one bodies[2] is
    // registered but bodies[3] is not, so there is no second object to name.
    fake->manifolds = {
        {&bodies[0], &bodies[1], {point, point}},
        {&bodies[0], &bodies[1], {}},       // touching no more: no report
        {&bodies[2], &bodies[3], {point}},  // an unknown body
    };
    world->stepWorld(0.02f);
    // One entry each proves that the empty manifold caused no second report, and the order proves
    // that object A is told first.
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(points, 2u);

    // With no callback left nothing is looked at.
    a->setCollisionCallback(nullptr);
    b->setCollisionCallback(nullptr);
    calls.clear();
    // The touching pair is still in the manifolds, so the silence comes from the missing callbacks
    // and not from missing contacts.
    world->stepWorld(0.02f);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(world->needCollisionChecking());
}

TEST_F(Physics3DWorldTest, RemovingTheComponentFromItsNodeStopsItsSync) {
    Physics3DComponent* component = attach(root, &bodies[0]);
    Node* node = component->getOwner();
    node->removeComponent(component);
    node->setPosition3D(Vec3(4, 4, 4));
    // Poses stored while attaching are dropped here, so anything found after the step would have
    // been pushed by the removed component.
    fake->motionStates.clear();
    world->stepWorld(0.02f);
    EXPECT_TRUE(fake->motionStates.empty());
}

TEST_F(Physics3DWorldTest, DebugDrawingOnlyWhenEnabled) {
    EXPECT_FALSE(world->isDebugDrawEnabled());
    world->setDebugDrawEnable(true);
    EXPECT_TRUE(world->isDebugDrawEnabled());
    world->debugDraw(nullptr);
    // The second drawing is what tests the clearing: without it the buffer would hold four
    // vertices instead of two.
    world->debugDraw(nullptr);
    ASSERT_NE(world->getDebugDrawer(), nullptr);
    // Cleared before each drawing: one line, two vertices.
    ASSERT_EQ(world->getDebugDrawer()->getVertices().size(), 2u);
    // Vertex 1 is the end of the line, (1, 1, 1), and index 2 is its z. The start is at z = 0, so
    // swapped ends would be noticed.
    EXPECT_FLOAT_EQ(world->getDebugDrawer()->getVertices()[1].position[2], 1.0f);
    EXPECT_FLOAT_EQ(world->getDebugDrawer()->getVertices()[0].color[0], 1.0f);
    world->setDebugDrawEnable(false);
    EXPECT_FALSE(world->isDebugDrawEnabled());
}

TEST_F(Physics3DWorldTest, WithoutAnOutsideEngineThereIsNoWorld) {
    EXPECT_EQ(Physics3DWorld::create(nullptr), nullptr);
    EXPECT_EQ(Physics3DObject::create(Physics3DObject::PhysicsObjType::RIGID_BODY, nullptr), nullptr);
}

}  // namespace
}  // namespace mosaic
