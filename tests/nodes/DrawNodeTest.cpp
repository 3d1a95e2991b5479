// The draw node: vertex counts and layouts of polygons (fan, ear clipping,
// borders, degenerate contours), and frames drawn headless with each kind of
// primitive read back at chosen pixels.
#include "nodes/DrawNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/Configuration.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/SpriteTestSupport.h"

using namespace mosaic;
using testsupport::Rgba;

namespace {

const Rgba RED{255, 0, 0, 255};
const Rgba GREEN{0, 255, 0, 255};
const Rgba BLUE{0, 0, 255, 255};
const Rgba WHITE{255, 255, 255, 255};
const Rgba BLACK{0, 0, 0, 255};

class DrawNodeTest : public spritetest::SpriteTest {
protected:
    // The scene keeps the node alive across frames; the returned pointer is for use while the node
    // stays in it.
    DrawNode* add(float lineWidth = DrawNode::DEFAULT_LINE_WIDTH) {
        DrawNode* node = DrawNode::create(lineWidth);
        EXPECT_NE(node, nullptr);
        scene->addChild(node);
        return node;
    }
};

// --- Vertex arrays ---

TEST_F(DrawNodeTest, PolygonVertexCountsIncludingDegenerateContours) {
    // The fill takes three vertices per triangle and a simple contour of n points gives n - 2
    // triangles, so the square has 6 and the pentagon 9, its collinear point included. Degenerate
    // contours keep the triangles found before the clipping stopped, which may be none.
    const Color4F border = Color4F::GREEN;
    // Green with alpha 0, so a border wrongly drawn with it would differ from the fill in colour
    // as well as in count.
    const Color4F clear(0, 1, 0, 0);
    struct Case {
        const char* what;
        std::vector<Vec2> points;
        float borderWidth;
        Color4F borderColour;
        int fillVertices;  // written by the triangulation
    };
    const Case cases[] = {
        {"clockwise square, fanned", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 0, clear, 6},
        {"counter-clockwise square, ear-clipped", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0, clear, 6},
        {"square with a border", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 2, border, 6},
        {"border of width 0 adds nothing", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0, border, 6},
        {"border of alpha 0 adds nothing", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 2, clear, 6},
        {"pentagon with a collinear point", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, 0, clear, 9},
        {"two points: no fill", {{0, 0}, {10, 0}}, 0, clear, 0},
        {"two points with a border: the border alone", {{0, 0}, {10, 0}}, 2, border, 0},
        {"one point is ignored", {{0, 0}}, 2, border, 0},
        // Counter-clockwise but degenerate: the ear clipping gives up early.
        {"repeated point", {{0, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}}, 0, clear, 3},
        {"repeated point with a border", {{0, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}}, 2, border, 3},
        {"spike folding back on itself", {{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 0}, {5, 10}, {0, 10}}, 0, clear, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh node for each case, so the counts start from 0.
        DrawNode* node = add();
        const int n = static_cast<int>(c.points.size());
        node->drawPolygon(c.points.data(), n, Color4F::RED, c.borderWidth, c.borderColour);
        // The outline is closed and has one quad of 6 vertices per edge. The bordered square makes
        // 6 + 4 * 6 = 30, and two points make 2 * 6 = 12 because the edge back to the start counts
        // too.
        const bool outline = n >= 2 && c.borderWidth > 0 && c.borderColour.a > 0;
        const int expected = c.fillVertices + (outline ? 6 * n : 0);
        // Must stop the test on a mismatch, because the loop below reads as many vertices as were
        // expected.
        ASSERT_EQ(node->getTriangleVertexCount(), expected);
        const Vertex2DPosColorTex* v = node->getTriangleVertices();
        for (int i = 0; i < expected; ++i) {
            // Every counted vertex was written: fill first, then border.
            const Color4B want = i < c.fillVertices ? Color4B::RED : Color4B::GREEN;
            ASSERT_EQ(v[i].colors, want) << "vertex " << i;
            // A repeated point makes an edge of length 0, which has no direction to normalise; a
            // division by that length would show up here as a value that is not finite.
            ASSERT_TRUE(std::isfinite(v[i].vertices.x) && std::isfinite(v[i].vertices.y)) << "vertex " << i;
        }
    }
}

// The winding selects the method: this contour is clockwise and is fanned from its first corner,
// while the one in the second half is counter-clockwise. The exact vertex order is checked because
// equal counts would not tell the two apart.
TEST_F(DrawNodeTest, ClockwiseFansFromTheFirstCornerAndBorderStraddlesTheOutline) {
    DrawNode* node = add();
    const Vec2 cw[] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    node->drawPolygon(cw, 4, Color4F(1, 0.5f, 0, 1), 0, Color4F());
    const Vertex2DPosColorTex* v = node->getTriangleVertices();
    // Two triangles share the first corner and the diagonal to the third: 0-1-2 and 0-2-3.
    const Vec2 fan[] = {cw[0], cw[1], cw[2], cw[0], cw[2], cw[3]};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i].vertices, fan[i]) << i;
        EXPECT_EQ(v[i].colors, Color4B(255, 127, 0, 255)) << "0.5 truncates to 127";
        EXPECT_EQ(v[i].texCoords, TexCoord(0, 0));
    }

    node->clear();
    const Vec2 ccw[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    node->drawPolygon(ccw, 4, Color4F::RED, 1, Color4F::GREEN);
    ASSERT_EQ(node->getTriangleVertexCount(), 30);
    // First edge (0,0)->(10,0): its left normal (0,1) points into the
    // counter-clockwise contour; the mitred corners lie 1 away on both axes,
    // one on each side of the outline.
    const Vertex2DPosColorTex* b = node->getTriangleVertices() + 6;
    EXPECT_EQ(b[0].vertices, Vec2(-1, -1));
    EXPECT_EQ(b[1].vertices, Vec2(11, -1));
    EXPECT_EQ(b[2].vertices, Vec2(9, 1));
    EXPECT_EQ(b[3].vertices, Vec2(-1, -1));
    EXPECT_EQ(b[4].vertices, Vec2(1, 1));
    EXPECT_EQ(b[5].vertices, Vec2(9, 1));
    // The second texture coordinate runs from -1 on the outer side to 1 on the inner side of the
    // border.
    EXPECT_EQ(b[0].texCoords, TexCoord(0, -1));
    EXPECT_EQ(b[2].texCoords, TexCoord(0, 1));
}

// 200 rectangles of 6 vertices make 1200, well past the 512 vertices the triangle array starts
// with; the 86th rectangle is the first that no longer fits. The 200 lines add 2 vertices each,
// 400 in all.
TEST_F(DrawNodeTest, ArraysGrowPastTheirFirstCapacityKeepingTheirContents) {
    DrawNode* node = add();
    for (int i = 0; i < 200; ++i) {
        // The integer division i / 20 gives the row and the remainder the column. Cells are 12
        // apart and the rectangles 10 wide, which leaves room for the line at y + 11.
        const float x = float(i % 20) * 12, y = float(i / 20) * 12;
        node->drawSolidRect(Vec2(x, y), Vec2(x + 10, y + 10), Color4F::BLUE);
        node->drawLine(Vec2(x, y + 11), Vec2(x + 10, y + 11), Color4F::GREEN);
    }
    EXPECT_EQ(node->getTriangleVertexCount(), 1200);
    EXPECT_EQ(node->getLineVertexCount(), 400);
    drawFrame();
    // The first rectangle was written before the array grew and the last one after it, so the two
    // probes cover both the copied and the new contents.
    expectPixel(5, 5, BLUE);
    expectPixel(12 * 19 + 5, 12 * 9 + 5, BLUE);
}

TEST_F(DrawNodeTest, AppendingStaysOnTheCpuAndADrawUploadsOnlyWhatChanged) {
    DrawNode* node = add();
    {
        // A recorder of its own, limited to this block, so that it sees the appending calls and
        // not the frame that follows.
        gl::CallRecorder appending;
        node->drawSolidRect(Vec2(10, 10), Vec2(50, 50), Color4F::RED);
        node->drawLine(Vec2(60, 30), Vec2(120, 30), Color4F::GREEN);
        EXPECT_TRUE(appending.calls().empty()) << appending.describe();
    }
    const std::size_t wholeTriangles = 512 * sizeof(Vertex2DPosColorTex);
    drawFrame();
    // One upload for the triangles and one for the lines. The point array is empty and adds none.
    EXPECT_EQ(recorder.count("glBufferData"), 2u) << recorder.describe();
    EXPECT_EQ(recorder.count("glBufferData", GLenum(GL_ARRAY_BUFFER), wholeTriangles, node->getTriangleVertices(),
                             GLenum(GL_STREAM_DRAW)),
              1u)
        << "the whole capacity, not only the count";
    // The counts are per frame: the buffers are drawn again from what the GL already holds, so
    // there are two draws and no upload.
    drawFrame();
    EXPECT_EQ(recorder.count("glBufferData"), 0u) << "nothing changed";
    EXPECT_EQ(recorder.count("glDrawArrays"), 2u);
    // Touches the line array alone, so the triangle buffer must not be sent again. Tracking
    // changes per array is what keeps a large, still shape cheap.
    node->drawLine(Vec2(60, 40), Vec2(120, 40), Color4F::GREEN);
    drawFrame();
    EXPECT_EQ(recorder.count("glBufferData"), 1u) << "only the lines changed";
    // Without vertex array objects the attribute layout has to be set again for a draw, so the
    // expectation holds only where they are supported.
    if (Configuration::getInstance()->supportsVertexArrayObject()) {
        EXPECT_EQ(recorder.count("glVertexAttribPointer"), 0u) << "the layout lives in the vertex array objects";
    }
}

// --- Frames ---

TEST_F(DrawNodeTest, EachPrimitiveKindLandsOnItsPixels) {
    // Outlines are 3 pixels wide, so a probe on their path still hits if rasterising shifts them
    // slightly.
    DrawNode* node = add(3);
    const Vec2 poly[] = {{10, 10}, {60, 10}, {60, 60}, {10, 60}};
    // The border reaches 3 to each side of the outline. Along the top edge at y = 60 it ends at
    // 63, so the probe at 61 is green and the one at 66 is black.
    node->drawPolygon(poly, 4, Color4F::RED, 3, Color4F::GREEN);
    node->drawSolidCircle(Vec2(100, 35), 20, 0, 32, Color4F::BLUE);
    node->drawDot(Vec2(150, 35), 15, Color4F::WHITE);
    // The 6 is a radius, not the full width. The cap around (180, 20) covers x = 176, which is 4
    // away, but not (175, 25), which is about 7 away.
    node->drawSegment(Vec2(180, 20), Vec2(240, 20), 6, Color4F::RED);
    node->drawTriangle(Vec2(10, 100), Vec2(60, 100), Vec2(10, 150), Color4F::GREEN);
    // Coordinates ending in .5 run through pixel centres, so it is certain which row or column the
    // probe has to read.
    node->drawLine(Vec2(80, 120.5f), Vec2(140, 120.5f), Color4F::WHITE);
    node->drawRect(Vec2(160.5f, 100.5f), Vec2(200.5f, 140.5f), Color4F::BLUE);
    // The curve does not touch its control point. Halfway it is at y = 0.25 * 200.5 + 0.5 * 250.5
    // + 0.25 * 200.5 = 225.5, hence the probe at (60, 225).
    node->drawQuadBezier(Vec2(10, 200.5f), Vec2(60, 250.5f), Vec2(110, 200.5f), 32, Color4F::RED);
    node->drawCircle(Vec2(200.5f, 200.5f), 30, 0, 64, false, Color4F::GREEN);
    node->drawPoint(Vec2(230.5f, 100.5f), 6, Color4F::WHITE);
    drawFrame();

    struct Probe {
        const char* what;
        int x, y;
        Rgba colour;
    };
    // Most shapes have a probe on them and one just off them. The dot's corner at (163, 48) is 13
    // away on both axes, about 18 in all, so it lies inside the dot's square but outside its
    // radius of 15.
    const Probe probes[] = {
        {"polygon fill", 35, 35, RED},
        {"border inside the outline", 11, 35, GREEN},
        {"border outside the outline", 35, 61, GREEN},
        {"beyond the border", 35, 66, BLACK},
        {"solid circle centre", 100, 35, BLUE},
        {"solid circle edge inside", 100, 52, BLUE},
        {"outside the solid circle", 100, 58, BLACK},
        {"dot centre", 150, 35, WHITE},
        {"dot's square corner dropped", 163, 48, BLACK},
        {"segment body", 210, 20, RED},
        {"segment's round cap", 176, 20, RED},
        {"segment's cap corner dropped", 175, 25, BLACK},
        {"triangle", 20, 110, GREEN},
        {"beside the triangle's hypotenuse", 45, 135, BLACK},
        {"line", 110, 120, WHITE},
        {"beside the line", 110, 124, BLACK},
        {"rect outline", 160, 120, BLUE},
        {"inside the rect outline", 180, 120, BLACK},
        {"bezier apex", 60, 225, RED},
        {"circle outline", 230, 200, GREEN},
        {"inside the circle outline", 200, 200, BLACK},
        {"point", 230, 100, WHITE},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        expectPixel(p.x, p.y, p.colour);
    }
}

TEST_F(DrawNodeTest, CurvesPassThroughTheirEndsAndControlPoints) {
    DrawNode* node = add(3);
    // At the middle the weights are 1, 3, 3 and 1 eighths: x = (20 + 60 + 360 + 120) / 8 = 70 and
    // y = (20 + 360 + 360 + 20) / 8 = 95.
    node->drawCubicBezier(Vec2(20, 20), Vec2(20, 120), Vec2(120, 120), Vec2(120, 20), 40, Color4F::RED);
    // Unlike the Bezier curves, the spline runs through its middle point, so that point can be
    // probed directly.
    node->drawCardinalSpline({Vec2(140, 40), Vec2(180, 120), Vec2(220, 40)}, 0, 40, Color4F::GREEN);
    // From angle 0 to pi around (60, 180) with radius 40: the top is at y = 220, and y = 140 would
    // be reached only by a full circle.
    node->drawArc(Vec2(60, 180), 40, 0, 3.14159265f, 40, Color4F::BLUE);
    drawFrame();
    expectPixel(70, 95, RED, 0);  // the cubic's middle: 0.75 of the control height
    expectPixel(180, 120, GREEN);
    expectPixel(140, 40, GREEN);
    expectPixel(60, 220, BLUE);    // top of the half circle
    expectPixel(60, 140, BLACK);  // the lower half is not drawn
}

TEST_F(DrawNodeTest, OpacityReachesThePixelsThroughTheAlphaUniform) {
    DrawNode* node = add();
    node->drawSolidRect(Vec2(10, 10), Vec2(50, 50), Color4F::WHITE);
    node->drawLine(Vec2(60, 30), Vec2(120, 30), Color4F::WHITE);
    drawFrame();
    expectPixel(30, 30, WHITE);
    // The shapes are not drawn again, so their stored colours stay white. Over black, 255 * 128 /
    // 255 gives 128, and both the triangles and the lines must follow.
    node->setOpacity(128);
    drawFrame();
    expectPixel(30, 30, Rgba{128, 128, 128, 255}, 1);
    expectPixel(90, 30, Rgba{128, 128, 128, 255}, 1);
}

TEST_F(DrawNodeTest, ClearedNodeQueuesNothingAndTakesBackItsLineWidth) {
    DrawNode* node = add(2);
    node->drawSolidRect(Vec2(10, 10), Vec2(50, 50), Color4F::RED);
    node->drawLine(Vec2(60, 30), Vec2(120, 30), Color4F::GREEN);
    node->drawPoint(Vec2(130, 30), 4, Color4F::BLUE);
    // Set after the line was added and still used for it: the width belongs to the node at draw
    // time and is not stored with the vertices.
    node->setLineWidth(5);
    drawFrame();
    // One draw each for triangles, lines and points.
    EXPECT_EQ(recorder.count("glDrawArrays"), 3u) << recorder.describe();
    EXPECT_EQ(recorder.count("glLineWidth", 5.0f), 1u);

    node->clear();
    // Back to the 2 given at creation, not to the class default and not to the 5 set later.
    EXPECT_FLOAT_EQ(node->getLineWidth(), 2.0f);
    drawFrame();
    EXPECT_EQ(recorder.count("glDrawArrays"), 0u) << recorder.describe();
    expectPixel(30, 30, BLACK);

    // Drawing again after a clear uploads the new contents.
    node->drawSolidRect(Vec2(10, 10), Vec2(50, 50), Color4F::BLUE);
    drawFrame();
    expectPixel(30, 30, BLUE);
    // One rectangle's worth: the line and the point from before the clear must not come back with
    // the new contents.
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 6u);
}

}  // namespace
