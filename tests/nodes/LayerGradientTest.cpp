// The gradient layer: corner colours for several directions (the stretched
// interpolation that reaches both colours at the extreme corners), opacity
// and colour setters, and the gradient drawn into a real frame.
#include "nodes/LayerGradient.h"

#include <gtest/gtest.h>

#include <string>

#include "LayerRenderSupport.h"
#include "support/DirectorTestSupport.h"

using namespace mosaic;
using testsupport::Rgba;

namespace {

using LayerGradientTest = testsupport::DirectorTest;
using LayerGradientRender = layertest::LayerRenderTest;

// Corner colours are interpolated between S and E with these weights of S.
Color4F mix(const Color4F& s, const Color4F& e, float t) {
    return Color4F(e.r + (s.r - e.r) * t, e.g + (s.g - e.g) * t, e.b + (s.b - e.b) * t, e.a + (s.a - e.a) * t);
}

void expectColor(const Color4F& actual, const Color4F& expected, const std::string& what) {
    EXPECT_NEAR(actual.r, expected.r, 1e-5f) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-5f) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-5f) << what;
    EXPECT_NEAR(actual.a, expected.a, 1e-5f) << what;
}

}  // namespace

TEST_F(LayerGradientTest, CornersRunFromTheStartToTheEndColourAlongTheDirection) {
    const Color4B start(200, 100, 0, 255);
    const Color4B end(0, 100, 200, 51);
    const Color4F S(200 / 255.0f, 100 / 255.0f, 0.0f, 1.0f);
    const Color4F E(0.0f, 100 / 255.0f, 200 / 255.0f, 0.2f);

    // Weight of the start colour at bottom-left, bottom-right, top-left,
    // top-right.
    const struct {
        Vec2 direction;
        float t[4];
    } cases[] = {
        {Vec2(0, -1), {0, 0, 1, 1}},  // the default: start on top
        {Vec2(0, -5), {0, 0, 1, 1}},  // the length does not matter
        {Vec2(0, 1), {1, 1, 0, 0}},
        {Vec2(1, 0), {1, 0, 1, 0}},
        {Vec2(-1, 0), {0, 1, 0, 1}},
        {Vec2(1, 1), {1, 0.5f, 0.5f, 0}},
        {Vec2(-1, 1), {0.5f, 1, 0, 0.5f}},
        // Not a diagonal: still exactly both colours at the extreme corners,
        // the other two in between at a third and two thirds.
        {Vec2(2, 1), {1, 1 / 3.0f, 2 / 3.0f, 0}},
        {Vec2(1, -3), {0.25f, 0, 1, 0.75f}},
    };

    for (const auto& c : cases) {
        const std::string what = "direction (" + std::to_string(c.direction.x) + ", " + std::to_string(c.direction.y) + ")";
        LayerGradient* layer = LayerGradient::create();
        ASSERT_TRUE(layer->initWithColors(start, end, c.direction));
        for (int i = 0; i < 4; ++i) {
            expectColor(layer->getCornerColors()[i], mix(S, E, c.t[i]), what + " corner " + std::to_string(i));
        }
    }
}

TEST_F(LayerGradientTest, StartAlphaLivesInTheStartOpacityAndNoDirectionIsThePlainColour) {
    LayerGradient* layer = LayerGradient::create();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->describe(), "<LayerGradient | Tag = -1>");
    EXPECT_EQ(layer->getDirection(), Vec2(0.0f, -1.0f));
    EXPECT_EQ(layer->getEndColor(), Color3B(0, 0, 0));

    ASSERT_TRUE(layer->initWithColors(Color4B(255, 0, 0, 102), Color4B(0, 0, 255, 255), Vec2(0, 1)));
    EXPECT_EQ(layer->getOpacity(), 255);
    EXPECT_EQ(layer->getStartOpacity(), 102);
    EXPECT_EQ(layer->getEndOpacity(), 255);
    expectColor(layer->getCornerColors()[0], Color4F(1, 0, 0, 0.4f), "bottom-left is the start");
    expectColor(layer->getCornerColors()[3], Color4F(0, 0, 1, 1), "top-right is the end");

    // The node's opacity scales both ends.
    layer->setOpacity(51);
    expectColor(layer->getCornerColors()[0], Color4F(1, 0, 0, 0.08f), "faded start");
    expectColor(layer->getCornerColors()[3], Color4F(0, 0, 1, 0.2f), "faded end");

    // No direction: the plain start colour with the node's opacity, not the
    // start opacity.
    layer->setDirection(Vec2(0, 0));
    for (int i = 0; i < 4; ++i) expectColor(layer->getCornerColors()[i], Color4F(1, 0, 0, 0.2f), "plain");

    // The setters refresh the corners at once.
    layer->setDirection(Vec2(1, 0));
    layer->setStartColor(Color3B(0, 255, 0));
    layer->setEndColor(Color3B(255, 255, 255));
    expectColor(layer->getCornerColors()[0], Color4F(0, 1, 0, 0.08f), "new start");
    expectColor(layer->getCornerColors()[1], Color4F(1, 1, 1, 0.2f), "new end");
}

TEST_F(LayerGradientRender, GradientIsDrawnAcrossTheLayer) {
    Scene* scene = Scene::create();
    LayerGradient* layer = LayerGradient::create();
    layer->initWithColors(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255), Vec2(1, 0));
    scene->addChild(layer);
    director->startWithScene(scene);
    drawFrame();

    EXPECT_EQ(recorder.count("glDrawArrays"), 1u) << recorder.describe();
    expectPixel(0, 128, Rgba{255, 0, 0, 255}, 2);
    expectPixel(255, 128, Rgba{0, 0, 255, 255}, 2);
    expectPixel(128, 10, Rgba{127, 0, 128, 255}, 2);
    expectPixel(128, 250, Rgba{127, 0, 128, 255}, 2);
}
