// Texture atlases: the index pattern, quad edits that move the right quads,
// capacity changes, the 16-bit index limit, dirty-only uploads, and a
// two-quad atlas drawn with one call through a batch command.
#include "renderer/TextureAtlas.h"

#include <gtest/gtest.h>

#include <string>

#include "RenderTestSupport.h"
#include "renderer/BatchCommand.h"
#include "renderer/Texture2D.h"

namespace {

using mosaic::Color4B;
using mosaic::QuadPosColorTex;
using mosaic::TextureAtlas;
using mosaic::gl::CallRecorder;
using rendertest::quad;

// Fixture for atlas tests. Most of them need no real texture, so quads are told apart by position
// alone.
class TextureAtlasTest : public rendertest::RenderFixture {
protected:
    // The null texture is enough for tests of the arrays and draw calls. EXPECT_NE is used because
    // gtest's ASSERT macros can't return from a non-void function, so a failed creation is
    // reported but the calling test still runs on with a null pointer.
    TextureAtlas* makeAtlas(long capacity) {
        TextureAtlas* atlas = TextureAtlas::createWithTexture(nullptr, capacity);
        EXPECT_NE(atlas, nullptr);
        return atlas;
    }
    // Quads told apart by their first x.
    static QuadPosColorTex marked(float x) { return quad(x, 0, 1, 1, Color4B::WHITE); }
    // A zeroed quad also reads as 0, so tests that look for cleared slots must use non-zero marks.
    static float mark(const QuadPosColorTex& q) { return q.bl.vertices.x; }
};

TEST_F(TextureAtlasTest, NewAtlasHasTheQuadIndexPatternAndZeroQuads) {
    TextureAtlas* atlas = makeAtlas(3);
    // Six indices per quad over four vertices: quad n gives 4n, 4n+1, 4n+2, then 4n+3, 4n+2, 4n+1.
    // For n = 1 that is 4, 5, 6, 7, 6, 5, two triangles sharing the edge 5-6.
    const unsigned short expected[] = {0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5, 8, 9, 10, 11, 10, 9};
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(atlas->getIndices()[i], expected[i]) << i;
    }
    const QuadPosColorTex* quads = atlas->getQuads();
    // Reads slots beyond the count of quads in use: storage is zeroed up to the capacity even
    // while the total is 0.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mark(quads[i]), 0.0f);
        EXPECT_EQ(quads[i].tr.colors, Color4B(0, 0, 0, 0));
    }
    EXPECT_EQ(atlas->getTotalQuads(), 0);
    EXPECT_EQ(atlas->capacity(), 3);
    EXPECT_EQ(atlas->getDescription(), "<TextureAtlas | totalQuads = 0>");
}

TEST_F(TextureAtlasTest, EditsMoveTheRightQuads) {
    TextureAtlas* atlas = makeAtlas(3);
    // The count rises to index + 1, so slots 0 and 1 count as used though nothing was written to
    // them.
    atlas->updateQuad(marked(7), 2);
    EXPECT_EQ(atlas->getTotalQuads(), 3) << "updating index 2 makes three quads in use";

    // Brings the count back from 3 to 0; a full atlas would refuse the insert below.
    atlas->removeAllQuads();
    atlas->updateQuad(marked(1), 0);
    atlas->updateQuad(marked(2), 1);
    // Inserting at 0 shifts the marks 1, 2 up one slot, giving 9, 1, 2 and filling the atlas.
    atlas->insertQuad(marked(9), 0);
    const QuadPosColorTex* quads = atlas->getQuads();
    EXPECT_EQ(atlas->getTotalQuads(), 3);
    EXPECT_EQ(mark(quads[0]), 9.0f);
    EXPECT_EQ(mark(quads[1]), 1.0f);
    EXPECT_EQ(mark(quads[2]), 2.0f);

    // The quads pointer fetched earlier is read again after this, so the check relies on removal
    // closing the gap in place.
    atlas->removeQuadAtIndex(0);
    EXPECT_EQ(atlas->getTotalQuads(), 2);
    EXPECT_EQ(mark(quads[0]), 1.0f);
    EXPECT_EQ(mark(quads[1]), 2.0f);

    // Removes the last quad, the case where nothing has to be shifted down.
    atlas->removeQuadAtIndex(1);
    EXPECT_EQ(atlas->getTotalQuads(), 1);
    EXPECT_EQ(mark(quads[0]), 1.0f);
    EXPECT_EQ(atlas->getDescription(), "<TextureAtlas | totalQuads = 1>");
}

TEST_F(TextureAtlasTest, EditsOutsideTheArraysAreRefused) {
    TextureAtlas* atlas = makeAtlas(2);
    atlas->updateQuad(marked(1), 0);
    atlas->updateQuad(marked(2), 1);
    // Refusals are reported on stdout, so the capture has to start before the first bad call.
    testing::internal::CaptureStdout();
    // With capacity and count both 2, each call goes just one past the limit: index 2 for update
    // and remove, a third quad for insert and increase, and a run of 2 quads from quad 1, which
    // would end at 3.
    atlas->updateQuad(marked(3), 2);
    atlas->insertQuad(marked(3), 0);
    atlas->removeQuadAtIndex(2);
    atlas->increaseTotalQuads(1);
    atlas->drawNumberOfQuads(2, 1);
    const std::string output = testing::internal::GetCapturedStdout();
    for (const char* operation : {"updateQuad", "insertQuad", "removeQuadAtIndex", "increaseTotalQuads",
                                  "drawNumberOfQuads"}) {
        EXPECT_NE(output.find(std::string("TextureAtlas::") + operation + " error"), std::string::npos)
            << operation << "\n"
            << output;
    }
    EXPECT_EQ(atlas->getTotalQuads(), 2);
    // Also catches a refused insert that had already shifted the quads: slot 1 would then hold
    // mark 1.
    EXPECT_EQ(mark(atlas->getQuads()[1]), 2.0f);
}

TEST_F(TextureAtlasTest, ResizingKeepsWhatFitsAndZeroesNewQuads) {
    TextureAtlas* atlas = makeAtlas(3);
    // Marks run from 1 to 3, so a leftover quad can't pass for a zeroed one.
    for (int i = 0; i < 3; ++i) {
        atlas->updateQuad(marked(float(i + 1)), i);
    }
    ASSERT_TRUE(atlas->resizeCapacity(1));
    EXPECT_EQ(atlas->getTotalQuads(), 1);
    EXPECT_EQ(atlas->capacity(), 1);
    // Growing again must not bring back marks 2 and 3, which were dropped by the shrink to 1.
    ASSERT_TRUE(atlas->resizeCapacity(4));
    EXPECT_EQ(atlas->capacity(), 4);
    EXPECT_EQ(mark(atlas->getQuads()[0]), 1.0f);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(mark(atlas->getQuads()[i]), 0.0f) << i;
    }
    // The last of 4 * 6 = 24 indices: quad 3 ends with 4 * 3 + 1 = 13, so the indices were
    // extended along with the quads.
    EXPECT_EQ(atlas->getIndices()[23], 13);
}

TEST_F(TextureAtlasTest, CapacityStopsAtTheSixteenBitIndexRange) {
    testing::internal::CaptureStdout();
    TextureAtlas* tooBig = TextureAtlas::createWithTexture(nullptr, TextureAtlas::MAX_CAPACITY + 1);
    TextureAtlas* atlas = makeAtlas(4);
    const bool grown = atlas->resizeCapacity(TextureAtlas::MAX_CAPACITY + 1);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(tooBig, nullptr);
    EXPECT_FALSE(grown);
    EXPECT_EQ(atlas->capacity(), 4);
    EXPECT_NE(output.find("TextureAtlas::initWithTexture error"), std::string::npos) << output;
    EXPECT_NE(output.find("TextureAtlas::resizeCapacity error"), std::string::npos) << output;

    // The limit itself is accepted; only one more is refused.
    ASSERT_TRUE(atlas->resizeCapacity(TextureAtlas::MAX_CAPACITY));
    // First index of the last quad. Its four vertices are 65532 to 65535, so the highest one just
    // fits an unsigned short.
    const unsigned short* last = atlas->getIndices() + 6 * (TextureAtlas::MAX_CAPACITY - 1);
    EXPECT_EQ(last[3], 65535);
    EXPECT_EQ(last[0], 65532);
}

TEST_F(TextureAtlasTest, DrawsARunWithOneCallAndUploadsOnlyWhenDirty) {
    TextureAtlas* atlas = makeAtlas(4);
    for (int i = 0; i < 3; ++i) {
        atlas->updateQuad(marked(float(i)), i);
    }
    {
        // The inner block keeps this recorder apart from the one below, which must not count the
        // first draw's upload.
        CallRecorder recorder;
        atlas->drawNumberOfQuads(2, 1);
        // Both 12s are derived differently: 2 quads * 6 indices is the count, and start quad 1 * 6
        // indices * 2 bytes is the byte offset.
        EXPECT_EQ(recorder.count("glDrawElements", GL_TRIANGLES, 12, GL_UNSIGNED_SHORT,
                                 reinterpret_cast<const void*>(12)),
                  1u)
            << recorder.describe();
        // The upload may go through mapping or glBufferSubData, so the sum accepts either path but
        // only one upload.
        EXPECT_EQ(recorder.count("glMapBufferOES") + recorder.count("glBufferSubData"), 1u);
    }
    CallRecorder recorder;
    atlas->drawQuads();
    atlas->drawQuads();
    EXPECT_EQ(recorder.count("glDrawElements"), 2u);
    EXPECT_EQ(recorder.count("glMapBufferOES") + recorder.count("glBufferSubData"), 0u) << recorder.describe();
    EXPECT_FALSE(atlas->isDirty());
}

TEST_F(TextureAtlasTest, TwoQuadAtlasDrawsInOneCallThroughABatchCommand) {
    // A 2 x 1 texture, red then green; each quad shows one texel.
    const GLubyte pixels[] = {255, 0, 0, 255, 0, 255, 0, 255};
    auto* texture = new mosaic::Texture2D();
    ASSERT_TRUE(texture->initWithData(pixels, sizeof(pixels), mosaic::PixelFormat::RGBA8888, 2, 1,
                                      mosaic::Size(2, 1)));
    // Nearest filtering keeps red and green from blending where the texels meet.
    texture->useNearestFiltering();
    TextureAtlas* atlas = TextureAtlas::createWithTexture(texture, 2);
    texture->release();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getTexture(), texture) << "the atlas keeps its texture";

    QuadPosColorTex left = quad(10, 10, 30, 30, Color4B::WHITE);
    QuadPosColorTex right = quad(60, 10, 30, 30, Color4B::WHITE);
    // Halving u squeezes a 0 to 1 range into 0 to 0.5, the red texel; the right quad is shifted by
    // 0.5 onto the green one.
    for (mosaic::VertexPosColorTex* v : {&left.tl, &left.bl, &left.tr, &left.br}) {
        v->texCoords.u *= 0.5f;
    }
    for (mosaic::VertexPosColorTex* v : {&right.tl, &right.bl, &right.tr, &right.br}) {
        v->texCoords.u = 0.5f + v->texCoords.u * 0.5f;
    }
    atlas->updateQuad(left, 0);
    atlas->updateQuad(right, 1);
    mosaic::GLProgram* program =
        mosaic::GLProgramCache::getInstance()->findProgram(mosaic::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    ASSERT_NE(program, nullptr);
    mosaic::Mat4 moved;
    // Moves the left quad from x 10-40 to 110-140 and the right from 60-90 to 160-190. The pixel
    // checks at 120 and 170 fall inside them, while 20, 20 would be covered only if the matrix
    // were ignored.
    mosaic::Mat4::createTranslation(100, 100, 0, &moved);
    mosaic::BatchCommand command;
    command.init(0, program, mosaic::BlendFunc::ALPHA_PREMULTIPLIED, atlas, moved, 0);
    EXPECT_EQ(command.getTextureID(), texture->getName());
    // The command is passed by address, so it has to stay alive until render() is done.
    renderer->addCommand(&command);

    CallRecorder recorder;
    renderer->render();
    EXPECT_EQ(recorder.count("glDrawElements"), 1u) << recorder.describe();
    // Two quads give 12 indices, and the null pointer is byte offset 0 in the bound index buffer.
    EXPECT_EQ(recorder.count("glDrawElements", GL_TRIANGLES, 12, GL_UNSIGNED_SHORT, static_cast<const void*>(nullptr)),
              1u);
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);
    // The drawn vertex total follows the 12 indices, not the 8 stored corners.
    EXPECT_EQ(renderer->getDrawnVertices(), 12u);
    expectPixel(120, 120, Color4B::RED);
    expectPixel(170, 120, Color4B::GREEN);
    expectPixel(20, 20, Color4B::BLACK);
}

}  // namespace
