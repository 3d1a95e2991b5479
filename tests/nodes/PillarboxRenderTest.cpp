// A design fitted whole into a wider frame (the CONTAIN policy): the scene
// and the director's overlay node are both drawn in the design area between
// the bars, and the bars keep the clear colour. The overlay is drawn after
// the scene's cameras have put the frame's viewport back. The frame overlay
// node is drawn in the frame's pixels, bars and bottom inset included.
#include <gtest/gtest.h>

#include "LayerRenderSupport.h"
#include "core/Director.h"
#include "nodes/LayerColor.h"
#include "nodes/Scene.h"
#include "platform/GLView.h"

namespace {

using testsupport::Rgba;

class PillarboxRenderTest : public layertest::LayerRenderTest {};

TEST_F(PillarboxRenderTest, SceneAndOverlayStayBetweenTheSideBars) {
    // 128 x 256 design in the 256 x 256 frame: 64-pixel bars left and right.
    director->getGLView()->setDesignResolutionSize(128, 256, mosaic::ResolutionPolicy::CONTAIN);
    ASSERT_FLOAT_EQ(director->getGLView()->getViewPortRect().origin.x, 64.0f);

    mosaic::Scene* scene = mosaic::Scene::create();
    scene->addChild(mosaic::LayerColor::createFilledSized(mosaic::Color4B(255, 0, 0, 255), 128, 256));
    director->startWithScene(scene);
    // A strip across the bottom of the design.
    mosaic::Node* overlay = mosaic::Node::create();
    overlay->addChild(mosaic::LayerColor::createFilledSized(mosaic::Color4B(0, 255, 0, 255), 128, 32));
    director->setOverlayNode(overlay);
    drawFrame();

    const Rgba black{0, 0, 0, 255}, red{255, 0, 0, 255}, green{0, 255, 0, 255};
    expectPixel(128, 128, red);
    expectPixel(128, 8, green);
    expectPixel(66, 8, green);
    expectPixel(189, 8, green);
    for (int x : {8, 61, 195, 250}) {
        expectPixel(x, 128, black);
        expectPixel(x, 8, black);
    }
    director->setOverlayNode(nullptr);
}

// The frame overlay node is drawn last, in the frame's own pixels: across
// the bars and in the inset along the frame's bottom, where the design is
// not; the scene is fitted above the inset.
TEST_F(PillarboxRenderTest, FrameOverlayIsDrawnInFramePixelsOutsideTheDesign) {
    // 128 x 256 design in the 256 x 256 frame above a 32-pixel inset: scale
    // 0.875, the design 112 x 224 from (72, 32).
    director->getGLView()->setDesignResolutionSize(128, 256, mosaic::ResolutionPolicy::CONTAIN);
    director->getGLView()->setFrameBottomInset(32);

    mosaic::Scene* scene = mosaic::Scene::create();
    scene->addChild(mosaic::LayerColor::createFilledSized(mosaic::Color4B(255, 0, 0, 255), 128, 256));
    director->startWithScene(scene);
    mosaic::Node* frameOverlay = mosaic::Node::create();
    // The inset's strip, and a square over the left bar and the design's edge.
    frameOverlay->addChild(mosaic::LayerColor::createFilledSized(mosaic::Color4B(0, 255, 0, 255), 256, 32));
    mosaic::LayerColor* square = mosaic::LayerColor::createFilledSized(mosaic::Color4B(0, 0, 255, 255), 80, 16);
    square->setPosition(mosaic::Vec2(0, 200));
    frameOverlay->addChild(square);
    director->setFrameOverlayNode(frameOverlay);
    EXPECT_EQ(director->getFrameOverlayNode(), frameOverlay);
    drawFrame();

    const Rgba black{0, 0, 0, 255}, red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
    for (int x : {2, 128, 253}) {
        expectPixel(x, 2, green);
        expectPixel(x, 29, green);
    }
    expectPixel(128, 34, red);
    expectPixel(128, 253, red);
    expectPixel(74, 128, red);
    expectPixel(69, 128, black);
    expectPixel(186, 128, black);
    expectPixel(2, 208, blue);
    expectPixel(77, 208, blue);
    expectPixel(82, 208, red);
    director->setFrameOverlayNode(nullptr);
    EXPECT_EQ(director->getFrameOverlayNode(), nullptr);
}

}  // namespace
