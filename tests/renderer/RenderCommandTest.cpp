// Render commands: sort keys from init, index rounding, material ids that
// change only with texture, program state or blend function, and the index
// array that quad commands share.
#include "renderer/RenderCommand.h"

#include <gtest/gtest.h>

#include "core/Node.h"
#include "nodes/Camera.h"
#include "renderer/CustomCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/TrianglesCommand.h"

namespace {

using mosaic::BlendFunc;
using mosaic::CustomCommand;
using mosaic::GLProgramState;
using mosaic::Mat4;
using mosaic::QuadCommand;
using mosaic::QuadPosColorTex;
using mosaic::RenderCommand;
using mosaic::TrianglesCommand;

// init never dereferences the program state, so two distinct addresses
// stand for two states.
GLProgramState* const STATE_A = reinterpret_cast<GLProgramState*>(0x1000);
GLProgramState* const STATE_B = reinterpret_cast<GLProgramState*>(0x2000);

// These are the values a command has before any init call; the later tests rely on them, for
// example when a depth of 0 has to mean that no camera depth was taken.
TEST(RenderCommand, FreshCommandIsTransparent2DAtOrderZero) {
    const CustomCommand command;
    EXPECT_EQ(command.getType(), RenderCommand::Type::CUSTOM);
    EXPECT_TRUE(command.isTransparent());
    EXPECT_FALSE(command.is3D());
    EXPECT_FALSE(command.isSkipBatching());
    EXPECT_EQ(command.getDepth(), 0.0f);
    EXPECT_EQ(command.getGlobalOrder(), 0.0f);
    // Quad commands report the same type as triangle commands, so code that switches on the type
    // handles both alike.
    EXPECT_EQ(TrianglesCommand().getType(), RenderCommand::Type::TRIANGLES);
    EXPECT_EQ(QuadCommand().getType(), RenderCommand::Type::TRIANGLES);
}

// init reads the camera that is visiting at that moment, so the test calls it three times: with a
// camera, without one, and without the 3D flag.
TEST(RenderCommand, RenderAs3DTakesTheVisitingCameraDepthAndKeepsItWithoutCamera) {
    mosaic::Camera* camera = mosaic::Camera::createDefault();
    camera->retain();
    camera->setPosition3D(mosaic::Vec3(0, 0, 0));
    Mat4 inFront;
    Mat4::createTranslation(0, 0, -40, &inFront);
    const float expected = camera->viewDepthOf(inFront);
    // Had the expected depth been 0, a command that never took the camera's depth would pass the
    // checks below, since 0 is also the starting value.
    ASSERT_NE(expected, 0.0f);

    CustomCommand command;
    mosaic::Camera::setCurrentVisitingCamera(camera);
    command.init(3, inFront, mosaic::Node::FLAGS_RENDER_AS_3D);
    // The visiting camera is shared by the whole process, so it is cleared again; the next init
    // then really runs with no camera.
    mosaic::Camera::setCurrentVisitingCamera(nullptr);
    EXPECT_TRUE(command.is3D());
    EXPECT_EQ(command.getDepth(), expected);
    EXPECT_EQ(command.getGlobalOrder(), 3.0f);

    // A different matrix is passed on purpose: the depth still has to be the one from the first
    // init, not one worked out from the identity.
    command.init(0, Mat4::IDENTITY, mosaic::Node::FLAGS_RENDER_AS_3D);
    EXPECT_TRUE(command.is3D());
    EXPECT_EQ(command.getDepth(), expected) << "no camera is visiting: the depth stays";

    // Without the 3D flag an earlier depth is not kept, even with the same matrix: a reused
    // command goes back to 0.
    command.init(0, inFront, mosaic::Node::FLAGS_TRANSFORM_DIRTY);
    EXPECT_FALSE(command.is3D());
    EXPECT_EQ(command.getDepth(), 0.0f);
    camera->release();
}

TEST(TrianglesCommand, IndexCountIsRoundedDownToWholeTriangles) {
    mosaic::VertexPosColorTex vertices[4] = {};
    // Seven indices hold two whole triangles and one index over: 7 / 3 * 3 = 6.
    unsigned short indices[7] = {0, 1, 2, 3, 2, 1, 0};
    TrianglesCommand command;
    command.init(0, 5u, STATE_A, BlendFunc::ALPHA_PREMULTIPLIED, {vertices, indices, 4, 7}, Mat4::IDENTITY, 0);
    EXPECT_EQ(command.getIndexCount(), 6);
    EXPECT_EQ(command.getVertexCount(), 4);
}

TEST(TrianglesCommand, MaterialIdFollowsTextureProgramStateAndBlendOnly) {
    // The material id does not need geometry, so every init here passes an empty set of triangles.
    const TrianglesCommand::Triangles none{};
    Mat4 moved;
    Mat4::createTranslation(5, 0, 0, &moved);
    TrianglesCommand a;
    TrianglesCommand b;
    a.init(0, 5u, STATE_A, BlendFunc::ALPHA_PREMULTIPLIED, none, Mat4::IDENTITY, 0);
    b.init(7, 5u, STATE_A, BlendFunc::ALPHA_PREMULTIPLIED, none, moved, 0);
    EXPECT_EQ(a.getMaterialID(), b.getMaterialID()) << "order and matrix take no part";
    const std::uint32_t shared = a.getMaterialID();

    // Each row differs from the inputs behind the shared id in the one respect it is named after,
    // so a failure tells which input was left out of the id.
    const struct {
        const char* name;
        GLuint texture;
        GLProgramState* state;
        BlendFunc blend;
    } changes[] = {
        {"texture", 6u, STATE_A, BlendFunc::ALPHA_PREMULTIPLIED},
        {"program state", 5u, STATE_B, BlendFunc::ALPHA_PREMULTIPLIED},
        {"blend source", 5u, STATE_A, BlendFunc::ALPHA_NON_PREMULTIPLIED},
        {"blend destination", 5u, STATE_A, BlendFunc{GL_ONE, GL_ONE}},
    };
    for (const auto& change : changes) {
        b.init(0, change.texture, change.state, change.blend, none, Mat4::IDENTITY, 0);
        EXPECT_NE(b.getMaterialID(), shared) << change.name;
    }
    // After all the other ids were made, the first inputs give the first id again: it is computed
    // from the inputs and is not a running number.
    a.init(0, 5u, STATE_A, BlendFunc::ALPHA_PREMULTIPLIED, none, moved, 0);
    EXPECT_EQ(a.getMaterialID(), shared) << "the same inputs again";
}

TEST(QuadCommand, SharedIndicesGrowInQuarterStepsFrom2048) {
    // The array is static and outlives a test, and -1 means it was not made yet. The exact sizes
    // below hold only when growth starts from nothing.
    if (QuadCommand::getSharedIndicesCapacity() != -1) {
        GTEST_SKIP() << "another test of this process made the shared index array first";
    }
    QuadPosColorTex quads[500] = {};
    QuadCommand first;
    first.init(0, 1u, STATE_A, BlendFunc::ALPHA_PREMULTIPLIED, quads, 1, Mat4::IDENTITY, 0);
    // One quad needs 6 indices, which is below the floor of 2048; a quarter on top gives 2048 *
    // 1.25 = 2560.
    EXPECT_EQ(first.getIndexSize(), 2560);
    EXPECT_EQ(QuadCommand::getSharedIndicesCapacity(), 2560);
    const unsigned short* firstArray = QuadCommand::getSharedIndices();
    EXPECT_EQ(first.getIndices(), firstArray);

    QuadCommand second;
    second.init(0, 1u, STATE_A, BlendFunc::ALPHA_PREMULTIPLIED, quads, 500, Mat4::IDENTITY, 0);
    // 500 quads need 3000 indices, more than 2560, and 3000 * 1.25 = 3750. The step starts from
    // the need and not from the old capacity, which would have given 3200.
    EXPECT_EQ(second.getIndexSize(), 3750);
    EXPECT_EQ(QuadCommand::getSharedIndicesCapacity(), 3750);
    EXPECT_NE(QuadCommand::getSharedIndices(), firstArray);
    // The first command's array lives on (held by the second command).
    EXPECT_EQ(first.getIndices()[6 * 2559 / 6], firstArray[6 * 2559 / 6]);

    // Quad 2 owns vertices 8 to 11 (2 * 4 onwards) and indices 12 to 17 (2 * 6 onwards): the
    // pattern 0 1 2, 3 2 1 with 8 added.
    const unsigned short quad2[] = {8, 9, 10, 11, 10, 9};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(second.getIndices()[12 + i], quad2[i]);
    }
    // Asking for less than this command already has re-indexes nothing.
    second.init(0, 1u, STATE_A, BlendFunc::ALPHA_PREMULTIPLIED, quads, 10, Mat4::IDENTITY, 0);
    EXPECT_EQ(second.getIndexSize(), 3750);
    // The index count follows the 10 quads of this call (10 * 6), while the index size keeps the
    // largest array taken so far.
    EXPECT_EQ(second.getIndexCount(), 60);
}

}  // namespace
