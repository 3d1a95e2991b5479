// The navigation glue over Recast/Detour: a mesh built from a flat floor, an
// agent walking its node across it frame by frame (supplied deltas), parent
// transforms, obstacles following their nodes, refused geometry and the
// debug drawer's bookkeeping.
#include "core/NavMesh.h"

#include <DetourTileCache.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/NavAgent.h"
#include "core/NavMeshDebugDraw.h"
#include "core/NavObstacle.h"
#include "core/Node.h"
#include "support/DirectorTestSupport.h"

namespace mosaic {
namespace {

// A 20 x 20 floor at y = 0, facing up.
const std::vector<Vec3> kFloor = {Vec3(0, 0, 0), Vec3(20, 0, 0), Vec3(20, 0, 20), Vec3(0, 0, 20)};
// Each three indices form a triangle, and their order decides which way it faces. For 0, 2, 1 the
// edges (20, 0, 20) and (20, 0, 0) have a cross product with y = 400, so the normal points up;
// Recast takes only upward-facing triangles as walkable.
const std::vector<int> kFloorTriangles = {0, 2, 1, 0, 3, 2};

// Height is left out, so a small vertical offset between the mesh and the floor does not count as
// distance from the target.
float distanceXZ(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

Vec3 worldPosition(Node* node) {
    Vec3 position;
    node->getNodeToWorldTransform().getTranslation(&position);
    return position;
}

// Gives each test its own mesh and an empty root node, and drives both only through explicit
// update() calls. The fixture holds one reference to each from SetUp() to TearDown(), so tests may
// keep plain pointers to the nodes and agents below root.
class NavMeshTest : public testsupport::DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        navMesh = NavMesh::create(kFloor, kFloorTriangles);
        // A failure here leaves SetUp() before root exists. TearDown() still runs then, which is
        // why it checks both pointers.
        ASSERT_NE(navMesh, nullptr);
        navMesh->retain();
        root = Node::create();
        root->retain();
    }
    void TearDown() override {
        // The mesh and the nodes go before the base class tears down, the reverse of the order in
        // SetUp().
        if (navMesh) navMesh->release();
        if (root) root->release();
        DirectorTest::TearDown();
    }

    // A node under root with an agent that joined the mesh.
    NavAgent* addAgent(Node* parent, const Vec3& position) {
        Node* node = Node::create();
        node->setPosition3D(position);
        parent->addChild(node);
        NavAgent* agent = NavAgent::create(NavAgentParam());
        node->addComponent(agent);
        // By now the node has its position, parent and component, so the agent joins with an owner
        // whose world position is settled.
        EXPECT_TRUE(navMesh->addNavMeshAgent(agent));
        return agent;
    }

    // Steps the mesh at 30 frames a second until the node is within reach
    // of the target or the frames run out; returns the frames used.
    int walk(Node* node, const Vec3& target, int maxFrames = 900) {
        // 900 frames are 30 simulated seconds, independent of the real clock. Running out returns
        // -1, so callers test for a result above 0.
        for (int frame = 1; frame <= maxFrames; ++frame) {
            navMesh->update(1.0f / 30.0f);
            if (distanceXZ(worldPosition(node), target) < 0.3f) return frame;
        }
        return -1;
    }

    NavMesh* navMesh = nullptr;
    Node* root = nullptr;
};

TEST_F(NavMeshTest, AnAgentWalksItsNodeAcrossTheFloor) {
    NavAgent* agent = addAgent(root, Vec3(2, 0, 2));
    Node* node = agent->getOwner();
    const Vec3 target(18, 0, 18);
    std::vector<float> times;
    // The callback holds times by reference, so the vector has to outlive the updates that invoke
    // it.
    agent->move(target, [&](NavAgent*, float time) { times.push_back(time); });

    navMesh->update(1.0f / 30.0f);
    EXPECT_EQ(agent->getState(), NavAgent::STATE_WALKING);
    const float firstDistance = distanceXZ(worldPosition(node), target);
    for (int i = 0; i < 10; ++i) navMesh->update(1.0f / 30.0f);
    EXPECT_LT(distanceXZ(worldPosition(node), target), firstDistance);
    EXPECT_GT(agent->getCurrentVelocity().length(), 0.3f);

    EXPECT_GT(walk(node, target), 0) << "stopped at " << worldPosition(node).x << ", " << worldPosition(node).z;
    EXPECT_NEAR(worldPosition(node).y, 0.0f, 0.5f);
    // The callback saw the time since the move request grow every frame.
    ASSERT_GT(times.size(), 10u);
    // Starts by comparing the third time with the second, so nothing is demanded of the first
    // pair.
    for (size_t i = 2; i < times.size(); ++i) EXPECT_GT(times[i], times[i - 1]);
}

TEST_F(NavMeshTest, TheNodeIsPlacedThroughItsParentsTransform) {
    Node* parent = Node::create();
    parent->setPosition3D(Vec3(5, 0, 5));
    root->addChild(parent);
    NavAgent* agent = addAgent(parent, Vec3(1, 0, 1));  // (6, 0, 6) in the world
    Node* node = agent->getOwner();
    const Vec3 target(15, 0, 6);
    agent->move(target);
    ASSERT_GT(walk(node, target), 0);
    const Vec3 local = node->getPosition3D();
    // The target and the walk are in world space, and the parent is only shifted by 5. A world
    // position stored directly as the local one would be off by that 5.
    EXPECT_NEAR(local.x, worldPosition(node).x - 5.0f, 1e-3f);
    EXPECT_NEAR(local.z, worldPosition(node).z - 5.0f, 1e-3f);
}

TEST_F(NavMeshTest, AnAgentWithoutANodeSyncStaysWhereItsNodeIs) {
    NavAgent* agent = addAgent(root, Vec3(3, 0, 3));
    // With this flag the node is not moved by its agent. After 30 frames with a move request
    // pending, its position must still be exactly the starting one.
    agent->setSyncFlag(NavAgent::NODE_TO_AGENT);
    agent->move(Vec3(17, 0, 17));
    for (int i = 0; i < 30; ++i) navMesh->update(1.0f / 30.0f);
    EXPECT_EQ(agent->getOwner()->getPosition3D(), Vec3(3, 0, 3));
}

TEST_F(NavMeshTest, RemovingTheComponentTakesTheAgentOffTheMesh) {
    NavAgent* agent = addAgent(root, Vec3(3, 0, 3));
    ASSERT_EQ(navMesh->getAgents().size(), 1u);
    agent->getOwner()->removeComponent(agent);
    EXPECT_TRUE(navMesh->getAgents().empty());
    // If the mesh still kept the removed agent, this step would reach it.
    navMesh->update(1.0f / 30.0f);
}

TEST_F(NavMeshTest, AnObstacleFollowsItsNode) {
    Node* node = Node::create();
    node->setPosition3D(Vec3(10, 0, 10));
    root->addChild(node);
    NavObstacle* obstacle = NavObstacle::create(1.0f, 2.0f);
    node->addComponent(obstacle);
    ASSERT_TRUE(navMesh->addNavMeshObstacle(obstacle));
    // Zero is the reference Detour uses for no obstacle.
    EXPECT_NE(obstacle->getObstacleID(), 0u);
    navMesh->update(1.0f / 30.0f);

    node->setPosition3D(Vec3(12, 0, 11));
    navMesh->update(1.0f / 30.0f);
    // The ID is read again after the update: a tile cache has no call to move an obstacle, only to
    // remove and add one, so an ID saved earlier could be stale.
    const dtTileCacheObstacle* cached = navMesh->getTileCache()->getObstacleByRef(obstacle->getObstacleID());
    ASSERT_NE(cached, nullptr);
    EXPECT_FLOAT_EQ(cached->cylinder.pos[0], 12.0f);
    EXPECT_FLOAT_EQ(cached->cylinder.pos[2], 11.0f);
    EXPECT_EQ(node->getPosition3D(), Vec3(12, 0, 11));
}

TEST_F(NavMeshTest, AgentsWalkAroundAnObstacle) {
    Node* blocker = Node::create();
    blocker->setPosition3D(Vec3(10, 0, 10));
    root->addChild(blocker);
    NavObstacle* obstacle = NavObstacle::create(2.0f, 2.0f);
    blocker->addComponent(obstacle);
    ASSERT_TRUE(navMesh->addNavMeshObstacle(obstacle));
    for (int i = 0; i < 5; ++i) navMesh->update(1.0f / 30.0f);  // lets the tile cache rebuild

    NavAgent* agent = addAgent(root, Vec3(4, 0, 10));
    // The straight line from (4, 10) to (16, 10) runs through the obstacle's centre at (10, 10),
    // so the agent can arrive only by leaving that line.
    const Vec3 target(16, 0, 10);
    agent->move(target);
    float closest = std::numeric_limits<float>::max();
    for (int frame = 0; frame < 900 && distanceXZ(worldPosition(agent->getOwner()), target) > 0.3f; ++frame) {
        navMesh->update(1.0f / 30.0f);
        closest = std::min(closest, distanceXZ(worldPosition(agent->getOwner()), Vec3(10, 0, 10)));
    }
    EXPECT_LT(distanceXZ(worldPosition(agent->getOwner()), target), 0.3f);
    // The distance was sampled after every step, and 2 is the obstacle's radius, so the agent's
    // centre stayed outside the cylinder at each sample.
    EXPECT_GT(closest, 2.0f);
}

TEST_F(NavMeshTest, BadGeometryIsRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        std::vector<Vec3> vertices;
        std::vector<int> triangles;
    } cases[] = {
        {"nothing", {}, {}},
        {"index out of range", kFloor, {0, 2, 7}},
        {"negative index", kFloor, {0, -1, 1}},
        {"not whole triangles", kFloor, {0, 2, 1, 0}},
        {"vertex not finite", {Vec3(0, 0, 0), Vec3(nan, 0, 0), Vec3(20, 0, 20)}, {0, 2, 1}},
        {"far too many tiles", {Vec3(0, 0, 0), Vec3(1e5f, 0, 0), Vec3(1e5f, 0, 1e5f)}, {0, 2, 1}},
        {"too large for a grid", {Vec3(0, 0, 0), Vec3(1e30f, 0, 0), Vec3(1e30f, 0, 1e30f)}, {0, 2, 1}},
    };
    // The last two rows are finite and correctly indexed, so they have to be caught by size. A
    // count of cells along 1e30 units is far beyond an int, and must be refused before any
    // conversion to one.
    for (const auto& c : cases) EXPECT_EQ(NavMesh::create(c.vertices, c.triangles), nullptr) << c.what;
}

TEST_F(NavMeshTest, DebugDrawingFillsTheDrawerOnlyWhenEnabled) {
    addAgent(root, Vec3(5, 0, 5));
    // Runs with the setting as created, to show that drawing is off until it is enabled.
    navMesh->debugDraw(nullptr);
    EXPECT_TRUE(navMesh->getDebugDraw()->getVertices().empty());
    navMesh->setDebugDrawEnable(true);
    navMesh->debugDraw(nullptr);
    EXPECT_FALSE(navMesh->getDebugDraw()->getVertices().empty());
    bool sawTriangles = false;
    for (const auto& primitive : navMesh->getDebugDraw()->getPrimitives()) {
        // start and end mark a range in the shared vertex list.
        EXPECT_LE(primitive.start, primitive.end);
        if (primitive.type == GL_TRIANGLES) sawTriangles = true;
    }
    EXPECT_TRUE(sawTriangles);
}

TEST(NavMeshDebugDraw, KeepsVerticesOnlyInsideAPrimitiveAndUnpacksColours) {
    NavMeshDebugDraw draw;
    draw.vertex(1, 2, 3, 0xffffffffu);  // no primitive open: dropped
    draw.depthMask(false);
    draw.begin(DU_DRAW_LINES, 3.0f);
    draw.begin(DU_DRAW_TRIS);  // one is open already: ignored
    // Red sits in the lowest byte and alpha in the highest. 0x80ff0000 is therefore red 0, green
    // 0, blue 255 and alpha 128, which gives (0, 0, 1, 128 / 255) below.
    draw.vertex(1, 2, 3, 0x80ff0000u);
    const float position[3] = {4, 5, 6};
    draw.vertex(position, 0xff00ff00u);
    draw.end();
    draw.depthMask(true);
    draw.begin(DU_DRAW_QUADS);
    draw.vertex(0, 0, 0, 0);
    draw.end();

    // Four vertices were sent and the one before begin() was dropped.
    ASSERT_EQ(draw.getVertices().size(), 3u);
    const auto& first = draw.getVertices()[0];
    EXPECT_FLOAT_EQ(first.color[0], 0.0f);
    EXPECT_FLOAT_EQ(first.color[1], 0.0f);
    EXPECT_FLOAT_EQ(first.color[2], 1.0f);
    EXPECT_FLOAT_EQ(first.color[3], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(draw.getVertices()[1].position[2], 6.0f);
    ASSERT_EQ(draw.getPrimitives().size(), 2u);
    // Lines, not triangles: the second begin() did not replace the type or size of the open
    // primitive.
    EXPECT_EQ(draw.getPrimitives()[0].type, static_cast<GLenum>(GL_LINES));
    EXPECT_FALSE(draw.getPrimitives()[0].depthMask);
    EXPECT_EQ(draw.getPrimitives()[0].start, 0);
    // The end is one past the last vertex, so two vertices give 0 to 2.
    EXPECT_EQ(draw.getPrimitives()[0].end, 2);
    EXPECT_FLOAT_EQ(draw.getPrimitives()[0].size, 3.0f);
    EXPECT_EQ(draw.getPrimitives()[1].type, static_cast<GLenum>(GL_POINTS));  // anything else draws as points
    // Each primitive carries its own depth mask, so the later depthMask(true) leaves the first one
    // at false.
    EXPECT_TRUE(draw.getPrimitives()[1].depthMask);

    draw.clear();
    EXPECT_TRUE(draw.getVertices().empty());
    EXPECT_TRUE(draw.getPrimitives().empty());
}

}  // namespace
}  // namespace mosaic
