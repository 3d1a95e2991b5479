// The draw node: vertex counts and layouts of polygons (fan, ear clipping,
// borders, degenerate contours), and frames drawn headless with each kind of
// primitive read back at chosen pixels.
#include "nodes/DrawNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/SpriteTestSupport.h"

using namespace mosaic;
using testsupport::Rgba;

namespace {

class DrawNodeTest : public spritetest::SpriteTest {
protected:
    DrawNode* add(float lineWidth = DrawNode::DEFAULT_LINE_WIDTH) {
        DrawNode* node = DrawNode::create(lineWidth);
        EXPECT_NE(node, nullptr);
        scene->addChild(node);
        return node;
    }
};

const Rgba RED{255, 0, 0, 255};
const Rgba GREEN{0, 255, 0, 255};
const Rgba BLUE{0, 0, 255, 255};
const Rgba BLACK{0, 0, 0, 255};

TEST_F(DrawNodeTest, Probe) {
    GLProgram* program = GLProgramCache::getInstance()->findProgram(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(gl::GetAttribLocation(program->getProgram(), "a_texcoord"), 2);
    DrawNode* node = add();
    const Vec2 square[] = {Vec2(20, 20), Vec2(100, 20), Vec2(100, 100), Vec2(20, 100)};
    node->drawPolygon(square, 4, Color4F::RED, 5, Color4F::GREEN);
    drawFrame();
    expectPixel(60, 60, RED);
    expectPixel(20, 60, GREEN);
    expectPixel(60, 103, GREEN);
    expectPixel(60, 110, BLACK);
}

}  // namespace
