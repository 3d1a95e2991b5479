// The progress timer: radial and bar vertex tables for chosen percentages,
// centre points and change rates (reversed forms included), rotated texture
// rectangles, array reuse and drops, the sprite's colour, radial sweeps from
// every edge and corner and from a hair below the top edge read back pixel
// by pixel, and frames drawn headless through ProgressTo.
#include "nodes/ProgressTimer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/ProgressTo.h"
#include "renderer/SpriteTestSupport.h"
#include "tools/NodeDemoScene.h"

using namespace mosaic;

namespace {

constexpr float W = 100, H = 50;

class ProgressTimerTest : public spritetest::SpriteTest {
protected:
    Sprite* sprite() {
        Sprite* s = Sprite::createWithTexture(nodedemo::solidTexture(int(W), int(H), Color4B::WHITE));
        EXPECT_NE(s, nullptr);
        return s;
    }

    ProgressTimer* timer(int kind, const Vec2& centre, const Vec2& rate = Vec2(1, 1)) {
        ProgressTimer* t = ProgressTimer::create(sprite());
        t->setProgressKind(kind);
        t->setCenterPoint(centre);
        t->setChangeRate(rate);
        return t;
    }

    // Positions back in the unit square of the W x H sprite.
    static std::vector<Vec2> alphaPoints(const ProgressTimer* t) {
        std::vector<Vec2> points;
        for (int i = 0; i < t->getVertexCount(); ++i) {
            const Vec2& p = t->getVertexData()[i].vertices;
            points.emplace_back(p.x / W, p.y / H);
        }
        return points;
    }

    static void expectPoints(const std::vector<Vec2>& actual, const std::vector<Vec2>& expected) {
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            EXPECT_NEAR(actual[i].x, expected[i].x, 1e-4f) << "vertex " << i;
            EXPECT_NEAR(actual[i].y, expected[i].y, 1e-4f) << "vertex " << i;
        }
    }

    // Draws, for each centre, forward and reversed, one timer per percentage
    // (up to twenty) headless and compares every pixel of each square and a
    // ring around it with the angle model: a pixel is covered when its angle
    // from twelve o'clock, seen from the centre and measured clockwise
    // (counter-clockwise reversed), is below the percentage of a full turn.
    // Pixels within a pixel of twelve o'clock or of the hand are left to the
    // rasteriser.
    void expectSweepsMatchTheAngleModel(const std::vector<Vec2>& centres, const std::vector<float>& percentages) {
        constexpr int SIDE = 40;   // the timer's square, in pixels
        constexpr int PITCH = 48;  // between the squares drawn side by side
        constexpr int COLUMNS = 5;
        constexpr int LEFT = 8, BOTTOM = 8;
        constexpr float MARGIN = 1.0f;
        const float pi = 3.14159265f;
        ASSERT_LE(percentages.size(), 20u) << "four rows of five fit the surface";
        Texture2D* white = nodedemo::solidTexture(SIDE, SIDE, Color4B::WHITE);
        white->retain();  // outlives the timers of each round

        // Distance from d to the ray leaving the origin along the unit vector u.
        auto rayDistance = [](const Vec2& d, const Vec2& u) {
            const float along = d.x * u.x + d.y * u.y;
            return along < 0 ? d.length() : std::fabs(d.x * u.y - d.y * u.x);
        };

        for (bool reverse : {false, true}) {
            for (const Vec2& centre : centres) {
                char where[96];
                std::snprintf(where, sizeof where, "%scentre (%.8g, %.8g)", reverse ? "reversed, " : "",
                              static_cast<double>(centre.x), static_cast<double>(centre.y));
                SCOPED_TRACE(where);
                scene->removeAllChildren();
                for (std::size_t i = 0; i < percentages.size(); ++i) {
                    ProgressTimer* t = ProgressTimer::create(Sprite::createWithTexture(white));
                    t->setReverseDirection(reverse);
                    t->setCenterPoint(centre);
                    t->setProgressPercent(percentages[i]);
                    t->setAnchorPoint(Vec2(0, 0));
                    t->setPosition(Vec2(LEFT + (i % COLUMNS) * PITCH, BOTTOM + (i / COLUMNS) * PITCH));
                    scene->addChild(t);
                }
                drawFrame();
                const std::vector<std::uint8_t> frame = testsupport::headlessSurface()->readFrame();

                for (std::size_t i = 0; i < percentages.size(); ++i) {
                    const float turn = percentages[i] / 100.0f * 2 * pi;
                    const float side = reverse ? -1.0f : 1.0f;  // reversed: the mirror image
                    const Vec2 hand(side * std::sin(turn), std::cos(turn));
                    const int left = LEFT + int(i % COLUMNS) * PITCH, bottom = BOTTOM + int(i / COLUMNS) * PITCH;
                    int wrong = 0;
                    std::string example;
                    // The square and a ring of four pixels around it.
                    for (int y = bottom - 4; y < bottom + SIDE + 4; ++y) {
                        for (int x = left - 4; x < left + SIDE + 4; ++x) {
                            const Vec2 d(x - left + 0.5f - centre.x * SIDE, y - bottom + 0.5f - centre.y * SIDE);
                            if (rayDistance(d, Vec2(0, 1)) < MARGIN || rayDistance(d, hand) < MARGIN) continue;
                            const bool inside = x >= left && x < left + SIDE && y >= bottom && y < bottom + SIDE;
                            float angle = std::atan2(side * d.x, d.y);
                            if (angle < 0) angle += 2 * pi;
                            const bool covered = inside && angle < turn;
                            const std::size_t row = static_cast<std::size_t>(spritetest::SIZE - 1 - y);
                            const bool drawn =
                                frame[(row * spritetest::SIZE + static_cast<std::size_t>(x)) * 4] >= 128;
                            if (drawn == covered) continue;
                            if (wrong++ == 0) {
                                example = "(" + std::to_string(x - left) + ", " + std::to_string(y - bottom) +
                                          ") is " + (drawn ? "drawn" : "not drawn");
                            }
                        }
                    }
                    EXPECT_EQ(wrong, 0) << percentages[i] << " %: " << wrong << " pixels wrong, first " << example
                                        << "; frame saved as " << testsupport::saveFrameForTest();
                }
            }
        }
        white->release();
    }
};

TEST_F(ProgressTimerTest, RadialVertexTables) {
    struct Case {
        float percent;
        Vec2 centre;
        std::vector<Vec2> fan;  // centre, twelve o'clock, corners passed, hit
    };
    const Vec2 mid(0.5f, 0.5f);
    const Case cases[] = {
        {0, mid, {mid, {0.5f, 1}, {0.5f, 1}}},
        {25, mid, {mid, {0.5f, 1}, {1, 1}, {1, 0.5f}}},
        // 133.2 degrees clockwise: still on the right edge, just above the
        // bottom-right corner.
        {37, mid, {mid, {0.5f, 1}, {1, 1}, {1, 0.5f - 0.5f * std::tan(2 * 3.14159265f * 0.37f - 3.14159265f / 2)}}},
        {50, mid, {mid, {0.5f, 1}, {1, 1}, {1, 0}, {0.5f, 0}}},
        {80, mid, {mid, {0.5f, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 0.5f + 0.5f * std::tan(2 * 3.14159265f * 0.05f)}}},
        {100, mid, {mid, {0.5f, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 1}, {0.5f, 1}}},
        {50, {0.25f, 0.75f}, {{0.25f, 0.75f}, {0.25f, 1}, {1, 1}, {1, 0}, {0.25f, 0}}},
        {90, {0.25f, 0.75f}, {{0.25f, 0.75f}, {0.25f, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 1}, {0.25f - 0.25f * std::tan(2 * 3.14159265f * 0.1f), 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.percent) + " %, centre (" + std::to_string(c.centre.x) + ", " +
                     std::to_string(c.centre.y) + ")");
        ProgressTimer* t = timer(ProgressTimer::RADIAL, c.centre);
        t->setProgressPercent(c.percent);
        if (c.percent == 0) {
            // Already 0: nothing is built until the percentage changes.
            EXPECT_EQ(t->getVertexData(), nullptr);
            t->setProgressPercent(-1);
        }
        expectPoints(alphaPoints(t), c.fan);
    }
}

// A centre on the square's edge (or corner): the hand leaves the square
// where it crosses an edge ahead of the centre, and where it points out of
// the square it leaves at the centre itself, past the corners on its way.
TEST_F(ProgressTimerTest, RadialWithTheCentreOnTheSquaresEdge) {
    struct Case {
        float percent;
        Vec2 centre;
        std::vector<Vec2> fan;  // centre, twelve o'clock, corners passed, hit
    };
    const float pi = 3.14159265f;
    const Vec2 bottom(0.5f, 0), top(0.5f, 1), left(0, 0.5f), corner(1, 0);
    const Case cases[] = {
        // 36 degrees: through the right edge, past the top-right corner.
        {10, bottom, {bottom, top, {1, 1}, {1, 0.5f / std::tan(pi / 5)}}},
        // Pointing out of the bottom: the whole right half.
        {50, bottom, {bottom, top, {1, 1}, {1, 0}, bottom}},
        {80, bottom, {bottom, top, {1, 1}, {1, 0}, {0, 0}, {0, 0.5f * std::tan(pi / 10)}}},
        // Twelve o'clock points out of the top: a quarter turn covers nothing,
        // half a turn the right half, three quarters everything.
        {25, top, {top, top, {1, 1}, {1, 1}}},
        {50, top, {top, top, {1, 1}, {1, 0}, {0.5f, 0}}},
        {75, top, {top, top, {1, 1}, {1, 0}, {0, 0}, {0, 1}}},
        {25, left, {left, {0, 1}, {1, 1}, {1, 0.5f}}},
        // From the bottom-right corner, up and round to the diagonal: the
        // triangle under it.
        {87.5f, corner, {corner, {1, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.percent) + " %, centre (" + std::to_string(c.centre.x) + ", " +
                     std::to_string(c.centre.y) + ")");
        ProgressTimer* t = timer(ProgressTimer::RADIAL, c.centre);
        t->setProgressPercent(c.percent);
        expectPoints(alphaPoints(t), c.fan);
    }
}

// Every edge midpoint and corner of the square, a point on the top edge off
// its middle and the square's centre, each at ten percentages.
TEST_F(ProgressTimerTest, RadialCoversThePixelsTheHandHasSweptFromAnyCentrePoint) {
    expectSweepsMatchTheAngleModel({{0.5f, 0.5f}, {0.5f, 1}, {1, 0.5f}, {0.5f, 0}, {0, 0.5f},
                                    {0, 0},       {1, 0},    {1, 1},    {0, 1},    {0.25f, 1}},
                                   {5, 12.5f, 25, 37.5f, 50, 60, 75, 87.5f, 95, 100});
}

// A centre a hair below the top edge: twelve o'clock meets the top edge a
// hair above the centre, where its two halves meet, and late in the sweep the
// hand crosses the top edge there too, on the half it has reached.
TEST_F(ProgressTimerTest, RadialCoversThePixelsTheHandHasSweptFromJustBelowTheTopEdge) {
    std::vector<Vec2> centres;
    for (float x : {0.0f, 0.25f, 0.5f, 1.0f}) {
        for (float d : {0.0f, 1e-6f, 1e-5f, 2e-5f, 5e-5f, 1e-4f}) centres.emplace_back(x, 1.0f - d);
    }
    expectSweepsMatchTheAngleModel(centres, {1,  5,  12.5f, 25, 37.5f, 50, 62.5f, 75, 87.5f, 90,
                                             93, 94, 95,    96, 97,    98, 99,    99.5f, 99.9f, 100});
}

TEST_F(ProgressTimerTest, BarVertexTables) {
    struct Case {
        const char* what;
        float percent;
        Vec2 centre, rate;
        bool reverse;
        std::vector<Vec2> strip;
    };
    const Case cases[] = {
        {"the game's bar: from the left edge, full height", 25, {0, 0}, {1, 0}, false,
         {{0, 1}, {0, 0}, {0.25f, 1}, {0.25f, 0}}},
        {"centred rectangle", 50, {0.5f, 0.5f}, {1, 1}, false,
         {{0.25f, 0.75f}, {0.25f, 0.25f}, {0.75f, 0.75f}, {0.75f, 0.25f}}},
        {"no change rate: always full", 10, {0.5f, 0.5f}, {0, 0}, false, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}},
        {"range slid back from the right edge", 40, {1, 0}, {1, 0}, false,
         {{0.6f, 1}, {0.6f, 0}, {1, 1}, {1, 0}}},
        {"reversed: everything left and right of the range", 50, {0.5f, 0.5f}, {1, 0}, true,
         {{0, 1}, {0, 0}, {0.25f, 1}, {0.25f, 0}, {0.75f, 1}, {0.75f, 0}, {1, 1}, {1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgressTimer* t = timer(ProgressTimer::BAR, c.centre, c.rate);
        t->setReverseDirection(c.reverse);
        t->setProgressPercent(c.percent);
        expectPoints(alphaPoints(t), c.strip);
    }
}

TEST_F(ProgressTimerTest, TextureCoordinatesFollowTheSpriteQuadAndItsRotation) {
    Texture2D* texture = nodedemo::solidTexture(64, 64, Color4B::WHITE);
    for (bool rotated : {false, true}) {
        SCOPED_TRACE(rotated ? "rotated" : "upright");
        Sprite* s = Sprite::createWithTexture(texture, Rect(0, 0, 32, 16), rotated);
        ProgressTimer* t = ProgressTimer::create(s);
        t->setProgressKind(ProgressTimer::BAR);
        t->setCenterPoint(Vec2(0, 0));
        t->setChangeRate(Vec2(1, 0));
        t->setProgressPercent(25);
        const QuadPosColorTex& q = s->getQuad();
        // Vertex 3 sits at (0.25, 0) of the square.
        const Vec2 a = rotated ? Vec2(0, 0.25f) : Vec2(0.25f, 0);
        const TexCoord& tex = t->getVertexData()[3].texCoords;
        EXPECT_FLOAT_EQ(tex.u, q.bl.texCoords.u * (1 - a.x) + q.tr.texCoords.u * a.x);
        EXPECT_FLOAT_EQ(tex.v, q.bl.texCoords.v * (1 - a.y) + q.tr.texCoords.v * a.y);
        EXPECT_FLOAT_EQ(t->getVertexData()[3].vertices.x, q.bl.vertices.x * 0.75f + q.tr.vertices.x * 0.25f);
    }
}

TEST_F(ProgressTimerTest, ArraysAreReusedRebuiltAndDroppedAsTheSettingsChange) {
    ProgressTimer* t = timer(ProgressTimer::RADIAL, Vec2(0.5f, 0.5f));
    t->setProgressPercent(30);
    const Vertex2DPosColorTex* first = t->getVertexData();
    ASSERT_EQ(t->getVertexCount(), 4);
    t->setProgressPercent(35);  // the same corner passed: only the hit moves
    EXPECT_EQ(t->getVertexData(), first);
    EXPECT_EQ(t->getVertexCount(), 4);
    t->setProgressPercent(60);
    EXPECT_EQ(t->getVertexCount(), 5);

    t->setProgressKind(ProgressTimer::BAR);
    EXPECT_EQ(t->getVertexData(), nullptr) << "a kind change drops the vertices";
    t->setProgressPercent(60);
    EXPECT_EQ(t->getVertexData(), nullptr) << "the same percentage rebuilds nothing";
    t->setProgressPercent(61);
    EXPECT_EQ(t->getVertexCount(), 4);
    t->setReverseDirection(true);
    EXPECT_EQ(t->getVertexData(), nullptr) << "the reversed bar needs eight vertices";
    t->setProgressPercent(150);
    EXPECT_FLOAT_EQ(t->getProgressPercent(), 100);
    EXPECT_EQ(t->getVertexCount(), 8);

    // A new sprite rebuilds existing vertices and takes over the size.
    Sprite* bigger = Sprite::createWithTexture(nodedemo::solidTexture(200, 20, Color4B::WHITE));
    t->setSprite(bigger);
    EXPECT_EQ(t->getContentSize(), Size(200, 20));
    EXPECT_EQ(t->getVertexCount(), 8);
    EXPECT_FLOAT_EQ(t->getVertexData()[6].vertices.x, 200);
}

TEST_F(ProgressTimerTest, ColourAndOpacityAreTheSprites) {
    ProgressTimer* t = timer(ProgressTimer::BAR, Vec2(0, 0), Vec2(1, 0));
    t->setProgressPercent(50);
    t->setColor(Color3B(255, 0, 0));
    t->setOpacity(128);
    EXPECT_EQ(t->getSprite()->getColor(), Color3B(255, 0, 0));
    EXPECT_EQ(t->getOpacity(), 128);
    const Color4B expected = t->getSprite()->getQuad().tl.colors;
    EXPECT_EQ(expected.a, 128);
    for (int i = 0; i < t->getVertexCount(); ++i) EXPECT_EQ(t->getVertexData()[i].colors, expected) << i;
}

TEST_F(ProgressTimerTest, TimerNeverChangedFromZeroDrawsNothing) {
    ProgressTimer* t = timer(ProgressTimer::BAR, Vec2(0, 0), Vec2(1, 0));
    scene->addChild(t);
    drawFrame();
    EXPECT_EQ(recorder.count("glDrawArrays"), 0u) << recorder.describe();
    t->setProgressPercent(1);
    drawFrame();
    EXPECT_EQ(recorder.count("glDrawArrays", GLenum(GL_TRIANGLE_STRIP), 0, 4), 1u) << recorder.describe();
}

TEST_F(ProgressTimerTest, ReversedBarDrawsTwoStripsAroundTheRange) {
    ProgressTimer* t = timer(ProgressTimer::BAR, Vec2(0.5f, 0.5f), Vec2(1, 0));
    t->setReverseDirection(true);
    t->setProgressPercent(50);
    t->setAnchorPoint(Vec2(0, 0));
    t->setPosition(Vec2(10, 10));
    scene->addChild(t);
    drawFrame();
    EXPECT_EQ(recorder.count("glDrawArrays"), 2u) << recorder.describe();
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 8u);
    expectPixel(10 + 5, 30, testsupport::Rgba{255, 255, 255, 255});
    expectPixel(10 + 50, 30, testsupport::Rgba{0, 0, 0, 255});
    expectPixel(10 + 95, 30, testsupport::Rgba{255, 255, 255, 255});
}

TEST_F(ProgressTimerTest, ProgressToAnimatesTheBarFromWhereItStands) {
    ProgressTimer* t = timer(ProgressTimer::BAR, Vec2(0, 0), Vec2(1, 0));
    t->setAnchorPoint(Vec2(0, 0));
    t->setPosition(Vec2(0, 100));
    t->setProgressPercent(25);
    scene->addChild(t);
    drawFrame();
    expectPixel(20, 120, testsupport::Rgba{255, 255, 255, 255});
    expectPixel(30, 120, testsupport::Rgba{0, 0, 0, 255});

    t->runAction(ProgressTo::create(0.3f, 75));
    director->runFrameWithDelta(0);  // starts the action at 25 %
    director->runFrameWithDelta(0.15f);
    EXPECT_NEAR(t->getProgressPercent(), 50, 0.01f);
    expectPixel(48, 120, testsupport::Rgba{255, 255, 255, 255});
    expectPixel(52, 120, testsupport::Rgba{0, 0, 0, 255});
    director->runFrameWithDelta(0.15f);
    EXPECT_FLOAT_EQ(t->getProgressPercent(), 75);
    expectPixel(73, 120, testsupport::Rgba{255, 255, 255, 255});
    expectPixel(77, 120, testsupport::Rgba{0, 0, 0, 255});
}

}  // namespace
