// The renderer: batching of same-material triangles into one draw call,
// splitting on material changes and other commands, ordering by global z
// and by group, the fixed buffers' limits, and the GL state left after a
// frame. Draw calls are counted through the GL call layer; order is
// checked by pixel.
#include "renderer/Renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "core/Node.h"
#include "nodes/Camera.h"
#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "renderer/MeshCommand.h"
#include "renderer/Primitive.h"
#include "renderer/PrimitiveCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/StencilStateManager.h"
#include "renderer/Texture2D.h"
#include "renderer/TrianglesCommand.h"
#include "renderer/VertexData.h"
#include "renderer/VertexIndexBuffer.h"

namespace {

using mosaic::BlendFunc;
using mosaic::Color4B;
using mosaic::CustomCommand;
using mosaic::GroupCommand;
using mosaic::Mat4;
using mosaic::QuadCommand;
using mosaic::QuadPosColorTex;
using mosaic::TrianglesCommand;
using mosaic::gl::CallRecorder;
using rendertest::quad;

// Tests on how many draw calls a queue turns into. Most use white textures, so the colours seen
// come from the vertices.
class RendererBatching : public rendertest::RenderFixture {
protected:
    // One quad command per entry, queued at global z 0 in order.
    void queueQuads(std::vector<QuadCommand>& commands, std::vector<QuadPosColorTex>& quads,
                    const std::vector<GLuint>& texturePerQuad) {
        // The renderer is handed the address of each command, so callers keep both vectors alive
        // and do not resize them until render() has run. Every command needs its own entry in the
        // texture list.
        for (std::size_t i = 0; i < commands.size(); ++i) {
            commands[i].init(0, texturePerQuad[i], state, BlendFunc::ALPHA_PREMULTIPLIED, &quads[i], 1,
                             Mat4::IDENTITY, 0);
            renderer->addCommand(&commands[i]);
        }
    }
};

TEST_F(RendererBatching, ThreeQuadsOfOneMaterialDrawInOneCall) {
    const GLuint white = solidTexture(Color4B::WHITE);
    std::vector<QuadPosColorTex> quads = {quad(10, 10, 20, 20, Color4B::RED), quad(40, 10, 20, 20, Color4B::GREEN),
                                          quad(70, 10, 20, 20, Color4B::BLUE)};
    std::vector<QuadCommand> commands(3);
    queueQuads(commands, quads, {white, white, white});

    // The recorder starts after the textures were made and the commands queued, so it sees only
    // what render() sends.
    CallRecorder recorder;
    renderer->render();
    // The first check counts draw calls of any kind, the second those with the exact arguments: 3
    // quads * 6 = 18 indices from offset 0. Together they leave no room for an extra call.
    EXPECT_EQ(recorder.count("glDrawElements"), 1u) << recorder.describe();
    EXPECT_EQ(recorder.count("glDrawElements", GL_TRIANGLES, 18, GL_UNSIGNED_SHORT, static_cast<const void*>(nullptr)), 1u)
        << recorder.describe();
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);
    // The counter adds up indices, not distinct vertices: 18 for three quads that have 12 corners.
    EXPECT_EQ(renderer->getDrawnVertices(), 18u);
    expectPixel(20, 20, Color4B::RED);
    expectPixel(50, 20, Color4B::GREEN);
    expectPixel(80, 20, Color4B::BLUE);
    // x = 35 lies in the gap between the first quad, which ends at 30, and the second, which
    // starts at 40. Wrong indices joining two quads would paint it.
    expectPixel(35, 20, Color4B::BLACK);
}

TEST_F(RendererBatching, MaterialChangesAndOtherCommandsSplitTheBatch) {
    // Both textures hold the same white pixel. Only their names differ, and that alone has to
    // split a batch.
    const GLuint first = solidTexture(Color4B::WHITE);
    const GLuint second = solidTexture(Color4B::WHITE);
    // Draw counts are in indices. For a differing third texture, quads one and two make 2 * 6 = 12
    // and the last makes 6; a differing middle one leaves no neighbours to join.
    struct Case {
        const char* name;
        std::vector<GLuint> textures;
        bool customBetweenSecondAndThird;
        std::vector<int> drawCounts;  // indices per draw call, in order
    } cases[] = {
        {"same material", {first, first, first}, false, {18}},
        {"third texture differs", {first, first, second}, false, {12, 6}},
        {"middle texture differs", {first, second, first}, false, {6, 6, 6}},
        {"custom command between", {first, first, first}, true, {12, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QuadPosColorTex> quads = {quad(0, 0, 8, 8, Color4B::WHITE), quad(10, 0, 8, 8, Color4B::WHITE),
                                              quad(20, 0, 8, 8, Color4B::WHITE)};
        std::vector<QuadCommand> commands(3);
        CustomCommand custom;
        // A value no count here can reach, so a callback that never ran cannot pass for one that
        // saw a single draw.
        std::size_t drawsBeforeCallback = 99;
        CallRecorder recorder;
        // The callback reads the recorder while render() is still going on, which shows how many
        // draws had been issued when the custom command's turn came.
        custom.setCallback([&] { drawsBeforeCallback = recorder.count("glDrawElements"); });
        for (std::size_t i = 0; i < 3; ++i) {
            // The custom command is queued just before the third quad. All have global z 0, so the
            // order of queuing decides.
            if (i == 2 && c.customBetweenSecondAndThird) {
                custom.init(0, Mat4::IDENTITY, 0);
                renderer->addCommand(&custom);
            }
            commands[i].init(0, c.textures[i], state, BlendFunc::ALPHA_PREMULTIPLIED, &quads[i], 1, Mat4::IDENTITY,
                             0);
            renderer->addCommand(&commands[i]);
        }
        renderer->render();

        std::vector<int> counts;
        for (const auto& call : recorder.calls()) {
            if (std::string(call.name) == "glDrawElements") {
                // The arguments are text with the mode first, so the count starts two characters
                // past the first comma, and stoi stops at the next one: "4, 12, ..." gives 12.
                counts.push_back(std::stoi(call.args.substr(call.args.find(", ") + 2)));
            }
        }
        EXPECT_EQ(counts, c.drawCounts) << recorder.describe();
        if (c.customBetweenSecondAndThird) {
            // The two quads already collected must be drawn before the callback runs; if they came
            // later, custom drawing would end up beneath them.
            EXPECT_EQ(drawsBeforeCallback, 1u);
        }
    }
}

// All three quads have the same material, so without the flag they would be one call. The first
// must not take in the second, nor the second the third.
TEST_F(RendererBatching, CommandThatSkipsBatchingDrawsAloneAndNothingJoinsIt) {
    const GLuint white = solidTexture(Color4B::WHITE);
    std::vector<QuadPosColorTex> quads = {quad(0, 0, 8, 8, Color4B::WHITE), quad(10, 0, 8, 8, Color4B::WHITE),
                                          quad(20, 0, 8, 8, Color4B::WHITE)};
    std::vector<QuadCommand> commands(3);
    // The flag is set before queueQuads calls init, so the result also depends on init leaving it
    // as it is.
    commands[1].setSkipBatching(true);
    queueQuads(commands, quads, {white, white, white});

    CallRecorder recorder;
    renderer->render();
    EXPECT_EQ(recorder.count("glDrawElements"), 3u) << recorder.describe();
}

// The matrix takes no part in the material id. Sharing a call works because vertices are brought
// to world space as they go into the batch, not by a matrix set for each draw.
TEST_F(RendererBatching, DifferentMatricesStillShareOneCall) {
    const GLuint white = solidTexture(Color4B::WHITE);
    std::vector<QuadPosColorTex> quads = {quad(0, 0, 20, 20, Color4B::RED), quad(0, 0, 20, 20, Color4B::GREEN)};
    std::vector<QuadCommand> commands(2);
    Mat4 moved;
    Mat4::createTranslation(100, 50, 0, &moved);
    commands[0].init(0, white, state, BlendFunc::ALPHA_PREMULTIPLIED, &quads[0], 1, Mat4::IDENTITY, 0);
    commands[1].init(0, white, state, BlendFunc::ALPHA_PREMULTIPLIED, &quads[1], 1, moved, 0);
    renderer->addCommand(&commands[0]);
    renderer->addCommand(&commands[1]);

    CallRecorder recorder;
    renderer->render();
    EXPECT_EQ(recorder.count("glDrawElements"), 1u);
    expectPixel(10, 10, Color4B::RED);
    // The second quad covers 0 to 20 in its own space and is moved by (100, 50), so its point (10,
    // 10) lands on (110, 60).
    expectPixel(110, 60, Color4B::GREEN);
    // The node's own vertices stay in node space.
    EXPECT_EQ(quads[1].bl.vertices.x, 0.0f);
}

TEST_F(RendererBatching, GeometryBeyondTheSharedBuffersIsDrawnInSeveralCalls) {
    const GLuint white = solidTexture(Color4B::WHITE);
    // 7 commands of 10,000 quads: 280,000 vertices in all, so the queue is
    // drawn each time the next command would overflow 65,536 vertices.
    std::vector<QuadPosColorTex> quads(10000, quad(0, 0, 1, 1, Color4B::WHITE));
    // The commands all point at the same quads; what matters is the amount, not the picture.
    std::vector<QuadCommand> commands(7);
    for (QuadCommand& command : commands) {
        command.init(0, white, state, BlendFunc::ALPHA_PREMULTIPLIED, quads.data(), 10000, Mat4::IDENTITY, 0);
        renderer->addCommand(&command);
    }
    CallRecorder recorder;
    renderer->render();
    // One command brings 10,000 * 4 = 40,000 vertices and two would need 80,000, more than 65,536.
    // No two commands fit together, so each of the seven gets its own call.
    EXPECT_EQ(recorder.count("glDrawElements"), 7u) << "six commands (24,000 vertices) never fit twice";
    // Again counted in indices: 10,000 quads * 6 = 60,000 for each command.
    EXPECT_EQ(renderer->getDrawnVertices(), 7u * 60000u);
}

// Quads already in world space (what sprites queue) are appended to an open
// batch in runs; a run ends at another material and at the buffers' end, and
// each quad's indices point at its own vertices.
TEST_F(RendererBatching, RunsOfWorldSpaceQuadsSplitAtMaterialsAndTheBuffersEnd) {
    const GLuint first = solidTexture(Color4B::WHITE);
    const GLuint second = solidTexture(Color4B::WHITE);
    // Shared by all commands and numbered from 0. The renderer has to add the place of each quad
    // in the batch, or every quad would draw the first one's corners.
    unsigned short indices[] = {0, 1, 2, 3, 2, 1};
    const int fill = mosaic::Renderer::VBO_SIZE / 4;  // quads that fill the vertex buffer
    struct Case {
        const char* name;
        int count;
        // The end is not included, so 0, 0 means no quad takes the second texture. With 2, 4 the
        // runs are quads 0 and 1, quads 2 and 3, and quad 4: 12, 12 and 6 indices.
        int secondFrom, secondTo;  // quads [from, to) take the second texture
        std::vector<int> drawCounts;
    } cases[] = {
        {"one material", 5, 0, 0, {30}},
        {"another material inside the run", 5, 2, 4, {12, 12, 6}},
        {"past the buffers' end", fill + 3, 0, 0, {fill * 6, 18}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Color4B colours[] = {Color4B::RED, Color4B::GREEN, Color4B::BLUE};
        std::vector<QuadPosColorTex> quads;
        // The quads are all in place before any command takes an address into the vector, since
        // growing it could move them.
        for (int i = 0; i < c.count; ++i) {
            // Twenty places, 10 pixels apart, stay inside the surface however many quads there
            // are. Later quads cover earlier ones at the same place.
            quads.push_back(quad(static_cast<float>(10 * (i % 20)), 0, 8, 8, colours[i % 3]));
        }
        std::vector<TrianglesCommand> commands(static_cast<std::size_t>(c.count));
        for (int i = 0; i < c.count; ++i) {
            const GLuint texture = i >= c.secondFrom && i < c.secondTo ? second : first;
            // Says that the vertices are already in world space, which is what allows them to be
            // taken over in runs.
            commands[i].setVerticesTransformed(true);
            // The address of the top left corner is used as an array of four vertices, so the
            // corners have to lie one after another in memory.
            commands[i].init(0, texture, state, BlendFunc::ALPHA_PREMULTIPLIED,
                             TrianglesCommand::Triangles{&quads[i].tl, indices, 4, 6}, Mat4::IDENTITY, 0);
            renderer->addCommand(&commands[i]);
        }
        CallRecorder recorder;
        renderer->render();
        std::vector<int> counts;
        for (const auto& call : recorder.calls()) {
            if (std::string(call.name) == "glDrawElements") {
                counts.push_back(std::stoi(call.args.substr(call.args.find(", ") + 2)));
            }
        }
        EXPECT_EQ(counts, c.drawCounts);
        // The last quads drawn at each of the first places.
        for (int place = 0; place < std::min(c.count, 20); ++place) {
            // The highest index that falls on this place. With 16,387 quads, place 4 gives 4 +
            // 16382 / 20 * 20 = 16384, the first quad after the full buffer, so the second call's
            // indices are checked by colour too.
            const int last = place + (c.count - 1 - place) / 20 * 20;
            expectPixel(10 * place + 4, 4, colours[last % 3]);
        }
    }
}

// The indices of a 2D scene are the same from frame to frame: they go to GL
// again only when more are needed or they differ.
TEST_F(RendererBatching, TheIndexBufferIsUploadedOnceAndAgainOnlyWhenItGrowsOrChanges) {
    const GLuint white = solidTexture(Color4B::WHITE);
    // Counts uploads to the index buffer only. Searching backwards from position 0 tests whether
    // the arguments begin with the target's number, and the comma keeps a longer number from
    // matching.
    const auto indexUploads = [](const CallRecorder& recorder) {
        std::size_t count = 0;
        for (const auto& call : recorder.calls()) {
            if (std::string(call.name) == "glBufferData" &&
                call.args.rfind(std::to_string(GL_ELEMENT_ARRAY_BUFFER) + ",", 0) == 0) {
                ++count;
            }
        }
        return count;
    };
    const Color4B colours[] = {Color4B::RED, Color4B::GREEN, Color4B::BLUE, Color4B::WHITE, Color4B::RED};
    // The rows form a sequence: the expected uploads depend on what the frame before left in the
    // buffer. Two quads after three need no upload, as their indices are the beginning of those
    // already there.
    struct Frame {
        const char* what;
        int quads;
        bool triangleFirst;
        std::size_t uploads;
    } frames[] = {
        {"first frame", 3, false, 1},
        {"same quads", 3, false, 0},
        {"fewer quads", 2, false, 0},
        {"more quads", 5, false, 1},
        {"same quads again", 5, false, 0},
        {"a triangle shifts the quads' indices", 3, true, 1},
        {"quads alone again", 3, false, 1},
    };
    for (int f = 0; f < static_cast<int>(sizeof frames / sizeof frames[0]); ++f) {
        // The fixture makes the batch buffers anew for each test, so frame 0 has to upload.
        const Frame& frame = frames[f];
        SCOPED_TRACE(frame.what);
        std::vector<mosaic::VertexPosColorTex> triangleVertices = {
            {mosaic::Vec3(0, 100, 0), Color4B::WHITE, {0, 0}},
            {mosaic::Vec3(20, 100, 0), Color4B::WHITE, {1, 0}},
            {mosaic::Vec3(0, 120, 0), Color4B::WHITE, {0, 1}}};
        std::vector<unsigned short> triangleIndices = {0, 1, 2};
        TrianglesCommand triangle;
        // A triangle in front takes vertices 0 to 2, so the first quad's indices start at 3
        // instead of 0. The buffer then differs although fewer quads are drawn than before.
        if (frame.triangleFirst) {
            triangle.init(0, white, state, BlendFunc::ALPHA_PREMULTIPLIED,
                          {triangleVertices.data(), triangleIndices.data(), 3, 3}, Mat4::IDENTITY, 0);
            renderer->addCommand(&triangle);
        }
        // Colours move round from frame to frame, so a stale upload shows.
        std::vector<QuadPosColorTex> quads;
        for (int i = 0; i < frame.quads; ++i) {
            quads.push_back(quad(10.0f + 30.0f * i, 10, 20, 20, colours[(i + f) % 5]));
        }
        std::vector<QuadCommand> commands(quads.size());
        queueQuads(commands, quads, std::vector<GLuint>(quads.size(), white));

        // Cleared before the recorder starts; otherwise pixels of the last frame could stand in
        // for quads this one failed to draw.
        renderer->clear();
        CallRecorder recorder;
        renderer->render();
        EXPECT_EQ(indexUploads(recorder), frame.uploads) << recorder.describe();
        for (int i = 0; i < frame.quads; ++i) {
            // The colour depends on the frame as well: quad 0 is red in frame 0 and green in frame
            // 1, even where the index buffer is left alone.
            expectPixel(20 + 30 * i, 20, colours[(i + f) % 5]);
        }
        if (frame.triangleFirst) {
            // Inside the triangle with corners (0, 100), (20, 100) and (0, 120), as 4 + 4 is less
            // than 20.
            expectPixel(4, 104, Color4B::WHITE);
        }
    }
}

// One vertex and one quad above the limits are the smallest sizes refused. The limits hold in
// init, before a command can reach the queue.
TEST_F(RendererBatching, OversizedCommandsAreRefusedWithALogLine) {
    const GLuint white = solidTexture(Color4B::WHITE);
    std::vector<mosaic::VertexPosColorTex> vertices(TrianglesCommand::MAX_VERTICES + 1);
    std::vector<unsigned short> indices(6, 0);
    TrianglesCommand triangles;
    std::vector<QuadPosColorTex> quads(QuadCommand::MAX_QUADS + 1, quad(0, 0, 1, 1, Color4B::WHITE));
    QuadCommand quadCommand;

    // The log goes to standard output. The capture is ended before the checks, so their own
    // messages are printed normally.
    testing::internal::CaptureStdout();
    triangles.init(0, white, state, BlendFunc::ALPHA_PREMULTIPLIED,
                   {vertices.data(), indices.data(), static_cast<int>(vertices.size()), 6}, Mat4::IDENTITY, 0);
    quadCommand.init(0, white, state, BlendFunc::ALPHA_PREMULTIPLIED, quads.data(), QuadCommand::MAX_QUADS + 1,
                     Mat4::IDENTITY, 0);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("TrianglesCommand::init error"), std::string::npos) << output;
    EXPECT_NE(output.find("QuadCommand::init error"), std::string::npos) << output;
    // A refused init leaves the command empty and not half filled, so queuing it anyway, as done
    // below, draws nothing.
    EXPECT_EQ(triangles.getVertexCount(), 0);
    EXPECT_EQ(quadCommand.getIndexCount(), 0);

    renderer->addCommand(&triangles);
    renderer->addCommand(&quadCommand);
    CallRecorder recorder;
    renderer->render();
    EXPECT_EQ(recorder.count("glDrawElements"), 0u) << recorder.describe();

    // The largest run the shared index array can take is accepted.
    quadCommand.init(0, white, state, BlendFunc::ALPHA_PREMULTIPLIED, quads.data(), QuadCommand::MAX_QUADS,
                     Mat4::IDENTITY, 0);
    EXPECT_EQ(quadCommand.getIndexCount(), QuadCommand::MAX_QUADS * 6);
    // Less or equal, because the shared array only has to hold that many indices and may be
    // larger.
    EXPECT_LE(QuadCommand::MAX_QUADS * 6, QuadCommand::getSharedIndicesCapacity());
}

TEST_F(RendererBatching, NothingIsDrawnBeforeTheBatchBuffersButTheQueuesEmpty) {
    // A renderer of its own, since the fixture has already made the buffers of the director's one.
    mosaic::Renderer fresh;
    const GLuint white = solidTexture(Color4B::WHITE);
    QuadPosColorTex q = quad(0, 0, 8, 8, Color4B::WHITE);
    QuadCommand command;
    command.init(0, white, state, BlendFunc::ALPHA_PREMULTIPLIED, &q, 1, Mat4::IDENTITY, 0);
    fresh.addCommand(&command);
    {
        CallRecorder recorder;
        fresh.render();
        // Without buffers render() must not touch GL at all, not even to set state.
        EXPECT_TRUE(recorder.calls().empty()) << recorder.describe();
    }
    fresh.initBatchBuffers();
    CallRecorder recorder;
    fresh.render();
    // Commands are queued by address and may be gone by the next frame, so a render that draws
    // nothing has to empty the queue as well.
    EXPECT_EQ(recorder.count("glDrawElements"), 0u) << "the command queued before was dropped";
}

TEST_F(RendererBatching, TextureFormsTakeTheNamesOfTheTextureAndItsAlphaTexture) {
    const GLubyte pixel[] = {255, 255, 255, 255};
    // Made with new, so the test owns one reference to each and gives it back with release() at
    // the end.
    auto* texture = new mosaic::Texture2D();
    auto* alpha = new mosaic::Texture2D();
    ASSERT_TRUE(texture->initWithData(pixel, 4, mosaic::PixelFormat::RGBA8888, 1, 1, mosaic::Size(1, 1)));
    ASSERT_TRUE(alpha->initWithData(pixel, 4, mosaic::PixelFormat::RGBA8888, 1, 1, mosaic::Size(1, 1)));
    QuadPosColorTex q = quad(0, 0, 4, 4, Color4B::WHITE);
    QuadCommand plain, withAlpha;
    plain.init(0, texture, state, BlendFunc::ALPHA_PREMULTIPLIED, &q, 1, Mat4::IDENTITY, 0);
    // Set between the two init calls. The first command keeps alpha name 0, which shows that the
    // names are taken at init and not looked up when drawing.
    texture->setAlphaTexture(alpha);
    withAlpha.init(0, texture, state, BlendFunc::ALPHA_PREMULTIPLIED, &q, 1, Mat4::IDENTITY, 0);
    EXPECT_EQ(plain.getTextureID(), texture->getName());
    EXPECT_EQ(plain.getAlphaTextureID(), 0u);
    EXPECT_EQ(withAlpha.getAlphaTextureID(), alpha->getName());
    EXPECT_EQ(plain.getMaterialID(), withAlpha.getMaterialID()) << "the alpha texture takes no part";

    renderer->addCommand(&withAlpha);
    CallRecorder recorder;
    renderer->render();
    // The alpha texture still has to be bound for drawing, although it does not count for the
    // material.
    EXPECT_EQ(recorder.count("glBindTexture", GL_TEXTURE_2D, alpha->getName()), 1u) << recorder.describe();
    texture->release();
    alpha->release();
}

// --- Order ---

class RendererOrder : public rendertest::RenderFixture {};

// The two entries at z 2 are queued with z 1 between them and must come out in their queued order.
// An unstable sort could swap them.
TEST_F(RendererOrder, GlobalOrderSortsStablyAndNegativeComesFirst) {
    std::vector<std::string> ran;
    struct Entry {
        float z;
        const char* name;
    } entries[] = {{0, "zero"}, {-1, "negative"}, {2, "two-a"}, {1, "one"}, {2, "two-b"}};
    std::vector<CustomCommand> commands(5);
    for (std::size_t i = 0; i < 5; ++i) {
        commands[i].init(entries[i].z, Mat4::IDENTITY, 0);
        // The name is copied into the callback, as this variable is gone by the time render()
        // runs; the list of names is taken by reference and outlives the frame.
        const std::string name = entries[i].name;
        commands[i].setCallback([&ran, name] { ran.push_back(name); });
        renderer->addCommand(&commands[i]);
    }
    renderer->render();
    EXPECT_EQ(ran, (std::vector<std::string>{"negative", "zero", "one", "two-a", "two-b"}));
}

// Transparent surfaces have to be blended over what lies behind them, so depth sorts them as 50,
// 30, 10. The opaque one at 20 still goes first, and the 2D command last although it was queued
// first.
TEST_F(RendererOrder, Transparent3DGoesFarToNearAfterOpaque3DAndBefore2D) {
    mosaic::Camera* camera = mosaic::Camera::createDefault();
    camera->retain();
    camera->setPosition3D(mosaic::Vec3(0, 0, 0));
    std::vector<std::string> ran;
    struct Entry {
        const char* name;
        float z;  // in front of the camera at -z
        bool in3D, transparent;
    } entries[] = {{"2D", 0, false, true},          {"near", -10, true, true}, {"far", -50, true, true},
                   {"opaque", -20, true, false}, {"middle", -30, true, true}};
    std::vector<CustomCommand> commands(5);
    // The depth is taken in init, so the camera has to be visiting during the loop; render() no
    // longer needs it.
    mosaic::Camera::setCurrentVisitingCamera(camera);
    for (std::size_t i = 0; i < 5; ++i) {
        Mat4 at;
        Mat4::createTranslation(0, 0, entries[i].z, &at);
        commands[i].init(0, at, entries[i].in3D ? static_cast<std::uint32_t>(mosaic::Node::FLAGS_RENDER_AS_3D) : 0u);
        commands[i].setTransparent(entries[i].transparent);
        const std::string name = entries[i].name;
        commands[i].setCallback([&ran, name] { ran.push_back(name); });
        renderer->addCommand(&commands[i]);
    }
    mosaic::Camera::setCurrentVisitingCamera(nullptr);
    renderer->render();
    camera->release();
    EXPECT_EQ(ran, (std::vector<std::string>{"opaque", "far", "middle", "near", "2D"}));
    mosaic::gl::Disable(GL_DEPTH_TEST);
}

// All three share a material and end up next to each other, so sorting has to happen before they
// are put into a batch.
TEST_F(RendererOrder, LaterGlobalOrderPaintsOverEarlierWhateverTheQueuingOrder) {
    const GLuint white = solidTexture(Color4B::WHITE);
    // Queued top first: red at z 1, green at z 0, blue at z -1, overlapping
    // in a staircase.
    std::vector<QuadPosColorTex> quads = {quad(40, 40, 40, 40, Color4B::RED), quad(20, 20, 40, 40, Color4B::GREEN),
                                          quad(0, 0, 40, 40, Color4B::BLUE)};
    const float orders[] = {1, 0, -1};
    std::vector<QuadCommand> commands(3);
    for (std::size_t i = 0; i < 3; ++i) {
        commands[i].init(orders[i], white, state, BlendFunc::ALPHA_PREMULTIPLIED, &quads[i], 1, Mat4::IDENTITY, 0);
        renderer->addCommand(&commands[i]);
    }
    renderer->render();
    expectPixel(10, 10, Color4B::BLUE);
    // (30, 30) lies in blue (0 to 40) and green (20 to 60), and z 0 wins over z -1. (50, 50) lies
    // in green and red, and z 1 wins.
    expectPixel(30, 30, Color4B::GREEN);
    expectPixel(50, 50, Color4B::RED);
    expectPixel(70, 70, Color4B::RED);
}

TEST_F(RendererOrder, GroupIsDrawnWhereItsCommandSits) {
    const GLuint white = solidTexture(Color4B::WHITE);
    // Red, then a group holding blue, then green, all at z 0 and stacked:
    // blue must cover red and be covered by green, although the group's
    // commands are queued in a queue of their own.
    QuadPosColorTex red = quad(0, 0, 60, 60, Color4B::RED);
    QuadPosColorTex blue = quad(20, 20, 60, 60, Color4B::BLUE);
    QuadPosColorTex green = quad(40, 40, 60, 60, Color4B::GREEN);
    QuadCommand redCommand, blueCommand, greenCommand;
    GroupCommand group;
    // The id names the queue that belongs to this group, and pushGroup() needs it below.
    ASSERT_GT(group.getRenderQueueID(), 0);

    redCommand.init(0, white, state, BlendFunc::ALPHA_PREMULTIPLIED, &red, 1, Mat4::IDENTITY, 0);
    renderer->addCommand(&redCommand);
    group.init(0);
    renderer->addCommand(&group);
    // From here to popGroup() commands go to the group's queue. The group command itself was added
    // before that, to the outer queue, and marks the place where the inner ones are drawn.
    renderer->pushGroup(group.getRenderQueueID());
    blueCommand.init(0, white, state, BlendFunc::ALPHA_PREMULTIPLIED, &blue, 1, Mat4::IDENTITY, 0);
    renderer->addCommand(&blueCommand);
    renderer->popGroup();
    greenCommand.init(0, white, state, BlendFunc::ALPHA_PREMULTIPLIED, &green, 1, Mat4::IDENTITY, 0);
    renderer->addCommand(&greenCommand);

    CallRecorder recorder;
    renderer->render();
    // The material is the same throughout, yet the quads are not joined across the borders of the
    // group.
    EXPECT_EQ(recorder.count("glDrawElements"), 3u);
    expectPixel(10, 10, Color4B::RED);
    expectPixel(30, 30, Color4B::BLUE);
    expectPixel(50, 50, Color4B::GREEN);
    // Only blue covers (70, 30): red ends at x = 60 and green starts at y = 40.
    expectPixel(70, 30, Color4B::BLUE);
}

// --- GL state ---

class RendererGLState : public rendertest::RenderFixture {};

TEST_F(RendererGLState, StateAfterAFrameEqualsStateBefore) {
    namespace gl = mosaic::gl;
    namespace cache = mosaic::GLStateCache;
    const GLuint white = solidTexture(Color4B::WHITE);
    // The starting states differ so that a frame ending in one fixed state cannot pass: it has to
    // return to whatever it found.
    struct Before {
        const char* name;
        bool depthTest, depthMask, cullFace, blend, depthTestFor2D;
    } cases[] = {
        {"everything off", false, false, false, false, false},
        {"everything on", true, true, true, true, false},
        {"2D depth test on", true, false, false, true, true},
    };
    for (const Before& c : cases) {
        SCOPED_TRACE(c.name);
        // Comes before the explicit GL calls, because this switch changes GL's depth state too and
        // would otherwise undo what the row asks for.
        renderer->setDepthTest(c.depthTestFor2D);
        c.depthTest ? gl::Enable(GL_DEPTH_TEST) : gl::Disable(GL_DEPTH_TEST);
        gl::DepthMask(c.depthMask ? GL_TRUE : GL_FALSE);
        c.cullFace ? gl::Enable(GL_CULL_FACE) : gl::Disable(GL_CULL_FACE);
        // Blending is set through the cache so that cache and GL agree when the frame starts.
        if (c.blend) {
            cache::setBlendFactors(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            cache::setBlendFactors(GL_ONE, GL_ZERO);
        }
        const rendertest::GLStateSnapshot before = rendertest::GLStateSnapshot::take();

        // A frame with every kind of 2D work and a 3D command: blending off
        // and on, a custom command, a stencil-clipped group.
        std::vector<QuadPosColorTex> quads = {quad(0, 0, 30, 30, Color4B::RED), quad(20, 20, 30, 30, Color4B::GREEN),
                                              quad(40, 40, 30, 30, Color4B::BLUE),
                                              quad(60, 60, 30, 30, Color4B::WHITE)};
        QuadCommand opaque, premultiplied, clipped, in3D;
        // The global orders are -1, 0, 1 and 2, so the frame runs in this order whatever the
        // sequence of addCommand calls: opaque, blended, custom, then the group.
        opaque.init(-1, white, state, BlendFunc::DISABLE, &quads[0], 1, Mat4::IDENTITY, 0);
        premultiplied.init(0, white, state, BlendFunc::ALPHA_PREMULTIPLIED, &quads[1], 1, Mat4::IDENTITY, 0);
        in3D.init(0, white, state, BlendFunc::DISABLE, &quads[3], 1, Mat4::IDENTITY,
                  mosaic::Node::FLAGS_RENDER_AS_3D);
        in3D.setTransparent(false);
        CustomCommand custom;
        custom.init(1, Mat4::IDENTITY, 0);
        // Leaves other blend factors behind on purpose, as user code may, and the frame still has
        // to end with the ones it began with.
        custom.setCallback([] { cache::setBlendFactors(GL_ONE, GL_ONE); });

        // The callbacks refer to this object and to the commands around it, which live until the
        // end of the loop body, after render().
        mosaic::StencilStateManager stencil;
        GroupCommand group;
        CustomCommand beginClip, beginContent, endClip;
        QuadCommand stencilShape;
        group.init(2);
        renderer->addCommand(&group);
        renderer->pushGroup(group.getRenderQueueID());
        // Clipping is a fixed sequence in the group's queue: begin, draw the shape into the
        // stencil, switch to content, draw the content, end. All have z 2, so only the stable
        // order keeps them in line.
        beginClip.init(2, Mat4::IDENTITY, 0);
        beginClip.setCallback([&] { stencil.beginClipping(); });
        renderer->addCommand(&beginClip);
        stencilShape.init(2, white, state, BlendFunc::ALPHA_PREMULTIPLIED, &quads[2], 1, Mat4::IDENTITY, 0);
        renderer->addCommand(&stencilShape);
        beginContent.init(2, Mat4::IDENTITY, 0);
        beginContent.setCallback([&] { stencil.beginClippedContent(); });
        renderer->addCommand(&beginContent);
        clipped.init(2, white, state, BlendFunc::ALPHA_PREMULTIPLIED, &quads[1], 1, Mat4::IDENTITY, 0);
        renderer->addCommand(&clipped);
        endClip.init(2, Mat4::IDENTITY, 0);
        endClip.setCallback([&] { stencil.endClipping(); });
        renderer->addCommand(&endClip);
        renderer->popGroup();

        // Added after popGroup(), so these go to the outer queue and are not clipped.
        renderer->addCommand(&opaque);
        renderer->addCommand(&premultiplied);
        renderer->addCommand(&in3D);
        renderer->addCommand(&custom);
        renderer->render();

        EXPECT_EQ(rendertest::GLStateSnapshot::take(), before);
        // -1 means that no stencil layer is open: each begin was met by its end.
        EXPECT_EQ(mosaic::StencilStateManager::getStencilLayer(), -1);
        // The default state block still tells the truth about GL.
        const auto* mirror = mosaic::RenderState::StateBlock::getDefault();
        ASSERT_NE(mirror, nullptr);
        // The block is compared with the same row as GL. If it differed, later binds would leave
        // out calls that are needed.
        EXPECT_EQ(mirror->isDepthTest(), c.depthTest);
        EXPECT_EQ(mirror->isDepthWrite(), c.depthMask);
        EXPECT_EQ(mirror->isCullFace(), c.cullFace);
        EXPECT_EQ(mirror->isBlend(), c.blend);
    }
    // The last row leaves the depth test on for 2D and for GL, so the states are put back before
    // the next test.
    renderer->setDepthTest(false);
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_CULL_FACE);
    gl::DepthMask(GL_FALSE);
}

TEST_F(RendererGLState, BlendingOffInTheCacheIsNotTurnedOnBehindItsBack) {
    // With blending off in the state cache, the 2D sub-queue turns it on
    // through the cache; a later command asking for no blending must then
    // really get none, so a half-transparent colour replaces the target.
    const GLuint white = solidTexture(Color4B::WHITE);
    mosaic::GLStateCache::setBlendFactors(GL_ONE, GL_ZERO);
    // With blending left on, premultiplied factors would give about (255, 127, 127) where the
    // half-transparent red lies over white. Without it the red is stored as it is, alpha 128
    // included.
    QuadPosColorTex background = quad(0, 0, 40, 40, Color4B::WHITE);
    QuadPosColorTex halfRed = quad(0, 0, 20, 20, Color4B(255, 0, 0, 128));
    QuadCommand first, second;
    first.init(0, white, state, BlendFunc::DISABLE, &background, 1, Mat4::IDENTITY, 0);
    second.init(0, white, state, BlendFunc::DISABLE, &halfRed, 1, Mat4::IDENTITY, 0);
    // Keeps the second quad out of the first one's batch, so its own request for no blending is
    // carried out separately.
    second.setSkipBatching(true);
    renderer->addCommand(&first);
    renderer->addCommand(&second);
    renderer->render();
    expectPixel(10, 10, Color4B(255, 0, 0, 128));
    expectPixel(30, 30, Color4B::WHITE);
}

// glClear obeys the depth mask, so clearing depth needs writes turned on for a moment. Both GL and
// the default state block must show them off again afterwards.
TEST_F(RendererGLState, ClearUsesTheClearColourAndLeavesDepthWritesOff) {
    renderer->setClearColor(mosaic::Color4F(0, 0, 1, 1));
    renderer->clear();
    expectPixel(5, 5, Color4B::BLUE);
    // Starts at the opposite of the expected value, so a query that writes nothing makes the test
    // fail.
    GLboolean depthMask = GL_TRUE;
    mosaic::gl::GetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    EXPECT_EQ(depthMask, GL_FALSE);
    EXPECT_FALSE(mosaic::RenderState::StateBlock::getDefault()->isDepthWrite());
}

TEST_F(RendererGLState, ClearTakesTheStencilAlongWhereTheSurfaceHasOne) {
    GLint stencilBits = 0;
    mosaic::gl::GetIntegerv(GL_STENCIL_BITS, &stencilBits);
    ASSERT_GT(stencilBits, 0) << "the headless surface is made with a stencil buffer";
    // Stencil left at 1 by a previous frame is cleared with colour and depth,
    // in one call.
    mosaic::gl::ClearStencil(1);
    mosaic::gl::Clear(GL_STENCIL_BUFFER_BIT);
    // The clear value goes back to 0 at once, because the renderer's clear would otherwise fill
    // the stencil with 1 again.
    mosaic::gl::ClearStencil(0);
    CallRecorder recorder;
    renderer->clear();
    // One glClear in all, and one with exactly the three bits: the buffers are not cleared one by
    // one.
    EXPECT_EQ(recorder.count("glClear"), 1u) << recorder.describe();
    EXPECT_EQ(recorder.count("glClear", static_cast<GLbitfield>(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT |
                                                                GL_STENCIL_BUFFER_BIT)),
              1u)
        << recorder.describe();

    // Only where the stencil is 0 does a quad pass an equal-to-0 test.
    const GLuint white = solidTexture(Color4B::WHITE);
    std::vector<QuadPosColorTex> quads = {quad(0, 0, 40, 40, Color4B::GREEN)};
    QuadCommand command;
    command.init(0, white, state, BlendFunc::ALPHA_PREMULTIPLIED, quads.data(), 1, Mat4::IDENTITY, 0);
    renderer->addCommand(&command);
    // The stencil test is on only around this render. Had the 1 survived the clear, the comparison
    // with 0 would reject every pixel and the quad would be missing.
    mosaic::gl::Enable(GL_STENCIL_TEST);
    mosaic::gl::StencilFunc(GL_EQUAL, 0, 0xFF);
    renderer->render();
    mosaic::gl::Disable(GL_STENCIL_TEST);
    mosaic::gl::StencilFunc(GL_ALWAYS, 0, 0xFF);
    expectPixel(20, 20, Color4B::GREEN);
}

// --- Primitives and meshes ---

class RendererGeometry : public rendertest::RenderFixture {};

TEST_F(RendererGeometry, PrimitiveCommandDrawsItsStreamsAndCountsItself) {
    const GLuint white = solidTexture(Color4B::WHITE);
    const mosaic::VertexPosColorTex vertices[3] = {{mosaic::Vec3(10, 10, 0), Color4B::GREEN, {0, 0}},
                                                   {mosaic::Vec3(110, 10, 0), Color4B::GREEN, {1, 0}},
                                                   {mosaic::Vec3(10, 110, 0), Color4B::GREEN, {0, 1}}};
    mosaic::VertexBuffer* buffer = mosaic::VertexBuffer::create(sizeof(mosaic::VertexPosColorTex), 3);
    ASSERT_NE(buffer, nullptr);
    ASSERT_TRUE(buffer->updateVertices(vertices, 3, 0));
    mosaic::VertexData* data = mosaic::VertexData::create();
    // The three streams describe one vertex: position at byte 0 (3 floats, 12 bytes), colour at 12
    // (4 bytes, scaled to 0..1) and texture coordinates at 16 (2 floats).
    data->setStream(buffer, {0, 0, GL_FLOAT, 3, false});
    data->setStream(buffer, {12, 1, GL_UNSIGNED_BYTE, 4, true});
    data->setStream(buffer, {16, 2, GL_FLOAT, 2, false});
    // No index buffer is given, so the three vertices are drawn in the order they are stored.
    mosaic::Primitive* primitive = mosaic::Primitive::create(data, nullptr, GL_TRIANGLES);
    ASSERT_NE(primitive, nullptr);
    primitive->setCount(3);

    mosaic::PrimitiveCommand command;
    command.init(0, white, state, BlendFunc::ALPHA_PREMULTIPLIED, primitive, Mat4::IDENTITY, 0);
    renderer->addCommand(&command);
    renderer->render();
    expectPixel(20, 20, Color4B::GREEN);
    // The long side of the triangle is the line x + y = 120. (20, 20) lies below it and (100, 100)
    // beyond it.
    expectPixel(100, 100, Color4B::BLACK);
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);
    // Without indices the count is that of the vertices, 3.
    EXPECT_EQ(renderer->getDrawnVertices(), 3u);
}

TEST_F(RendererGeometry, MeshesOfOneMaterialShareTheirSetUp) {
    mosaic::VertexBuffer* vertices = mosaic::VertexBuffer::create(sizeof(mosaic::VertexPosColorTex), 4);
    mosaic::VertexBuffer* otherVertices = mosaic::VertexBuffer::create(sizeof(mosaic::VertexPosColorTex), 4);
    mosaic::IndexBuffer* indices = mosaic::IndexBuffer::create(mosaic::IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 6);
    // The buffers are given no contents: the test looks at ids, calls and state, not at pixels.
    ASSERT_TRUE(vertices && otherVertices && indices);
    mosaic::MeshCommand first, second, third;
    first.init(0, 0, state, nullptr, vertices->getVBO(), indices->getVBO(), GL_TRIANGLES, GL_UNSIGNED_SHORT, 6,
               Mat4::IDENTITY, 0);
    second.init(0, 0, state, nullptr, vertices->getVBO(), indices->getVBO(), GL_TRIANGLES, GL_UNSIGNED_SHORT, 6,
                Mat4::IDENTITY, 0);
    third.init(0, 0, state, nullptr, otherVertices->getVBO(), indices->getVBO(), GL_TRIANGLES, GL_UNSIGNED_SHORT,
               6, Mat4::IDENTITY, 0);
    EXPECT_EQ(first.getMaterialID(), second.getMaterialID());
    EXPECT_NE(first.getMaterialID(), third.getMaterialID()) << "other buffers, other material";
    // Meshes of one material are queued side by side, which is what lets the second go on with the
    // set-up of the first.
    renderer->addCommand(&first);
    renderer->addCommand(&second);
    renderer->addCommand(&third);
    // The 2D depth switch leaves GL_LEQUAL behind, which the meshes' state
    // restore changes: the frame must still end as it began.
    renderer->setDepthTest(true);
    renderer->setDepthTest(false);

    const rendertest::GLStateSnapshot before = rendertest::GLStateSnapshot::take();
    CallRecorder recorder;
    renderer->render();
    // Sharing covers the set-up only; each mesh still has its own draw call, and each counts as a
    // batch.
    EXPECT_EQ(recorder.count("glDrawElements"), 3u) << recorder.describe();
    if (mosaic::Configuration::getInstance()->supportsVertexArrayObject()) {
        EXPECT_EQ(recorder.count("glGenVertexArraysOES"), 2u) << "the second mesh reuses the first's set-up";
    }
    EXPECT_EQ(renderer->getDrawnBatches(), 3u);
    EXPECT_EQ(rendertest::GLStateSnapshot::take(), before);
}

// --- Groups ---

TEST_F(RendererOrder, GroupIdsAreRecycled) {
    // On the heap, so that it can be destroyed at a chosen point while the second group is still
    // alive.
    auto* first = new GroupCommand();
    GroupCommand second;
    const int firstID = first->getRenderQueueID();
    EXPECT_NE(firstID, second.getRenderQueueID());
    delete first;
    GroupCommand third;
    // The freed id is given out again, while the second group's id is still in use and must not
    // be.
    EXPECT_EQ(third.getRenderQueueID(), firstID);
}

}  // namespace
