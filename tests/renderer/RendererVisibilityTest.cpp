// The renderer's culling test: only the running scene's default camera
// culls, and a node is culled only when no part of it can reach the
// visible rectangle, whether it asks with its box or with its quad in the
// world.
#include "renderer/Renderer.h"

#include <gtest/gtest.h>

#include "core/Director.h"
#include "nodes/Camera.h"
#include "nodes/Scene.h"
#include "platform/GLView.h"
#include "support/HeadlessGL.h"

namespace {

using mosaic::Camera;
using mosaic::Mat4;
using mosaic::Size;

// A 256 x 256 view over the headless surface.
class SquareView : public mosaic::GLView {
public:
    SquareView() {
        _frameSize = Size(256, 256);
        _designResolutionSize = Size(256, 256);
    }
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

class RendererVisibility : public testsupport::HeadlessGLTest {
protected:
    void SetUp() override {
        HeadlessGLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        director = mosaic::Director::getInstance();
        renderer = director->getRenderer();
        ASSERT_NE(renderer, nullptr);
        auto* view = new SquareView();
        director->setGLView(view);
        view->release();
    }

    static Mat4 at(float x, float y) {
        Mat4 m;
        Mat4::createTranslation(x, y, 0, &m);
        return m;
    }

    mosaic::Director* director = nullptr;
    mosaic::Renderer* renderer = nullptr;
};

TEST_F(RendererVisibility, OnlyTheDefaultCameraCullsAndOnlyWhatIsWhollyOutside) {
    const Size node(100, 100);
    EXPECT_TRUE(renderer->checkVisibility(at(-500, 0), node)) << "no running scene: nothing is culled";

    mosaic::Scene* scene = mosaic::Scene::create();
    ASSERT_NE(scene, nullptr);
    director->startWithScene(scene);
    director->switchToNextScene();
    ASSERT_EQ(director->getRunningScene(), scene);

    Camera::setCurrentVisitingCamera(scene->getDefaultCamera());
    const struct {
        float x, y;
        bool visible;
    } cases[] = {
        {78, 78, true},      // in the middle
        {-99, 78, true},     // one point column still inside on the left
        {-151, 78, false},   // off the left edge by more than its half width
        {78, 300, false},    // above the top
        {250, 250, true},    // overlapping the top right corner
    };
    for (const auto& c : cases) {
        EXPECT_EQ(renderer->checkVisibility(at(c.x, c.y), node), c.visible) << "node at " << c.x << ", " << c.y;
    }

    // A sprite's quad, already in the world, is culled by its corners alike;
    // at another depth too, and when the camera moves.
    auto quadAt = [&](const Mat4& transform) {
        mosaic::QuadPosColorTex quad{};
        const float z = transform.m[14];
        quad.bl.vertices = mosaic::Vec3(transform.m[12], transform.m[13], z);
        quad.br.vertices = mosaic::Vec3(transform.m[12] + node.width, transform.m[13], z);
        quad.tl.vertices = mosaic::Vec3(transform.m[12], transform.m[13] + node.height, z);
        quad.tr.vertices = mosaic::Vec3(transform.m[12] + node.width, transform.m[13] + node.height, z);
        return renderer->checkQuadVisibility(quad, transform, node);
    };
    for (float z : {0.0f, -40.0f}) {
        for (const auto& c : cases) {
            Mat4 transform = at(c.x, c.y);
            transform.m[14] = z;
            EXPECT_EQ(quadAt(transform), renderer->checkVisibility(transform, node))
                << "quad at " << c.x << ", " << c.y << ", " << z;
        }
    }
    EXPECT_TRUE(quadAt(at(-99, 78)));
    EXPECT_FALSE(quadAt(at(78, 300)));

    // A quad turned half a circle has its corners the other way round: the
    // corner that decides each edge is no longer the first.
    for (const auto& c : cases) {
        const Mat4 transform = at(c.x, c.y);
        mosaic::QuadPosColorTex turned{};
        turned.tr.vertices = mosaic::Vec3(transform.m[12], transform.m[13], 0);
        turned.tl.vertices = mosaic::Vec3(transform.m[12] + node.width, transform.m[13], 0);
        turned.br.vertices = mosaic::Vec3(transform.m[12], transform.m[13] + node.height, 0);
        turned.bl.vertices = mosaic::Vec3(transform.m[12] + node.width, transform.m[13] + node.height, 0);
        EXPECT_EQ(renderer->checkQuadVisibility(turned, transform, node), c.visible)
            << "turned quad at " << c.x << ", " << c.y;
    }

    Camera* other = Camera::createDefault();
    Camera::setCurrentVisitingCamera(other);
    EXPECT_TRUE(renderer->checkVisibility(at(-500, 0), node)) << "other cameras never cull";
    EXPECT_TRUE(quadAt(at(-500, 0))) << "other cameras never cull";
    Camera::setCurrentVisitingCamera(nullptr);
    EXPECT_TRUE(renderer->checkVisibility(at(-500, 0), node)) << "outside a camera pass nothing is culled";
}

}  // namespace
