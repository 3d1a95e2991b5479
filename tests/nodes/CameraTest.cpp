// The camera: its default set-up for an 800 x 1280 design, projection to and
// from the screen, view depth, render order, registration with the scene,
// the lazily refreshed view, and the GL viewport of a pass.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/Director.h"
#include "nodes/Camera.h"
#include "nodes/Scene.h"
#include "renderer/GL.h"
#include "support/DirectorTestSupport.h"
#include "support/HeadlessGL.h"

using namespace mosaic;
using testsupport::DirectorTest;

namespace {

// Makes the protected constructor reachable: a camera that is not set up.
class BareCamera : public Camera {
public:
    // The pool takes over the reference made by new, so a test must not release the camera itself.
    // Nothing is set up after construction: DepthAndRenderOrder reads the bare constructor's
    // values through this.
    static BareCamera* create() {
        BareCamera* camera = new BareCamera();
        camera->autorelease();
        return camera;
    }
};

using CameraTest = DirectorTest;

}  // namespace

// The expected distances follow from the design height. Half of 1280 seen under half of 60 degrees
// puts the eye at 640 / tan(30) = 1108.5126, and the far plane lies 640 behind the z = 0 plane, at
// 1108.5126 + 640 = 1748.5126. From there one design unit on z = 0 covers one screen unit, which
// the later tests rely on.
TEST_F(CameraTest, DefaultPerspectiveCameraForTheDesignSize) {
    Camera* camera = Camera::createDefault();
    EXPECT_EQ(camera->getType(), Camera::Type::PERSPECTIVE);
    EXPECT_FLOAT_EQ(camera->getFOV(), 60.0f);
    EXPECT_FLOAT_EQ(camera->getNearPlane(), 10.0f);
    EXPECT_NEAR(camera->getFarPlane(), 1748.5126f, 1e-3f);
    const Vec3 position = camera->getPosition3D();
    EXPECT_FLOAT_EQ(position.x, 400.0f);
    EXPECT_FLOAT_EQ(position.y, 640.0f);
    EXPECT_NEAR(position.z, 1108.5126f, 1e-3f);

    // Aspect 0.625 and a 60 degree field of view, as the perspective matrix
    // holds them: m[5] = 1 / tan(30), m[0] = m[5] / aspect.
    const Mat4& projection = camera->getProjectionMatrix();
    EXPECT_NEAR(projection.m[5], 1.0f / std::tan(30.0f * 3.14159265f / 180.0f), 1e-5f);
    // The narrower width has to fill the same -1..1 range as the height, so its factor is the
    // larger one: 1.7321 / 0.625 = 2.7713.
    EXPECT_NEAR(projection.m[0], projection.m[5] / 0.625f, 1e-5f);

    // Looking straight down -z with y up: the view is a pure translation.
    const Mat4& view = camera->getViewMatrix();
    EXPECT_NEAR(view.m[0], 1.0f, 1e-6f);
    EXPECT_NEAR(view.m[5], 1.0f, 1e-6f);
    EXPECT_NEAR(view.m[10], 1.0f, 1e-6f);
    // The matrix is column-major, so the translation sits in elements 12 to 14 and holds the
    // negated camera position.
    EXPECT_NEAR(view.m[12], -400.0f, 1e-3f);
    EXPECT_NEAR(view.m[13], -640.0f, 1e-3f);
    EXPECT_NEAR(view.m[14], -1108.5126f, 1e-3f);
}

// Each point is projected and then brought back by two separate routes, so an error in either
// inverse shows as a shift from the starting point. Depth matters to the screen position in 3D but
// not in 2D, where z = 0 and z = 500 land on the same spot.
TEST_F(CameraTest, ProjectsDesignPointsOntoThemselvesAndBack) {
    struct Case {
        const char* projection;
        Director::Projection kind;
        Vec3 world;
        Vec2 screen;
    };
    // In the case nearer the eye, z = 554.2563 is half the eye distance, so the offset from the
    // centre doubles: 600 is 200 right of 400 and lands at 400 + 2 * 200 = 800.
    const Case cases[] = {
        {"3d", Director::Projection::THREE_D, Vec3(400.0f, 640.0f, 0.0f), Vec2(400.0f, 640.0f)},
        {"3d", Director::Projection::THREE_D, Vec3(0.0f, 0.0f, 0.0f), Vec2(0.0f, 0.0f)},
        {"3d", Director::Projection::THREE_D, Vec3(800.0f, 1280.0f, 0.0f), Vec2(800.0f, 1280.0f)},
        {"3d", Director::Projection::THREE_D, Vec3(120.0f, 1000.0f, 0.0f), Vec2(120.0f, 1000.0f)},
        // Nearer the eye: pushed away from the centre.
        {"3d", Director::Projection::THREE_D, Vec3(600.0f, 640.0f, 554.2563f), Vec2(800.0f, 640.0f)},
        {"2d", Director::Projection::TWO_D, Vec3(120.0f, 1000.0f, 0.0f), Vec2(120.0f, 1000.0f)},
        {"2d", Director::Projection::TWO_D, Vec3(120.0f, 1000.0f, 500.0f), Vec2(120.0f, 1000.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.projection) + " " + std::to_string(c.world.x) + "," + std::to_string(c.world.y));
        // The projection has to be chosen first, because createDefault builds the camera for the
        // kind the director has at that moment.
        director->setProjection(c.kind);
        Camera* camera = Camera::createDefault();
        const Vec2 screen = camera->projectToScreen(c.world);
        EXPECT_NEAR(screen.x, c.screen.x, 1e-2f);
        EXPECT_NEAR(screen.y, c.screen.y, 1e-2f);

        // Back with the depth the projection produced: in -1..1 through
        // the window, in 0..1 through a viewport.
        Vec4 clip;
        camera->getViewProjectionMatrix().transformVec4(Vec4(c.world.x, c.world.y, c.world.z, 1.0f), &clip);
        // The divide by w turns the clip depth into the -1..1 range. For the 3D points on z = 0 it
        // gives about 0.9934, close to the far end although the plane is 640 short of it, because
        // perspective depth is not linear.
        const float ndcDepth = clip.z / clip.w;
        const Vec3 back = camera->unprojectFromScreen(Vec3(screen.x, screen.y, ndcDepth));
        Vec3 viewportBack;
        // Maps -1..1 onto 0..1, so a depth of 0.9934 becomes 0.9967.
        const Vec3 viewportPoint(screen.x, screen.y, (ndcDepth + 1.0f) * 0.5f);
        camera->unproject(director->getWindowSize(), &viewportPoint, &viewportBack);
        for (const Vec3& point : {back, viewportBack}) {
            EXPECT_NEAR(point.x, c.world.x, 0.05f);
            EXPECT_NEAR(point.y, c.world.y, 0.05f);
            EXPECT_NEAR(point.z, c.world.z, 0.05f);
        }
    }
}

// In 3D the planes are measured from the eye along -z, so they lie at z = 1098.5126 and z = -640.
// In 2D they are expected at 1024 and -1024, whatever the eye distance.
TEST_F(CameraTest, UnprojectsToTheNearAndFarPlanes) {
    const float eye = 1108.5126f;
    const struct {
        Director::Projection kind;
        float nearZ;
        float farZ;
    } cases[] = {
        {Director::Projection::THREE_D, eye - 10.0f, eye - 1748.5126f},
        {Director::Projection::TWO_D, 1024.0f, -1024.0f},
    };
    for (const auto& c : cases) {
        director->setProjection(c.kind);
        Camera* camera = Camera::createDefault();
        // The window takes depths -1..1, a viewport 0..1.
        const Vec3 nearPoint = camera->unprojectFromScreen(Vec3(400.0f, 640.0f, -1.0f));
        const Vec3 farPoint = camera->unprojectFromScreen(Vec3(400.0f, 640.0f, 1.0f));
        Vec3 viewportNear, viewportFar;
        // The far depth is 1 for both calls, so it is the near pair, 0 here against -1 above, that
        // would reveal a mix-up of the two ranges.
        const Vec3 nearDepth(400.0f, 640.0f, 0.0f), farDepth(400.0f, 640.0f, 1.0f);
        camera->unproject(director->getWindowSize(), &nearDepth, &viewportNear);
        camera->unproject(director->getWindowSize(), &farDepth, &viewportFar);
        for (const Vec3& point : {nearPoint, viewportNear}) {
            EXPECT_NEAR(point.z, c.nearZ, 1e-2f);
            EXPECT_NEAR(point.x, 400.0f, 1e-2f);
        }
        for (const Vec3& point : {farPoint, viewportFar}) {
            // The tolerance is wider than for the near plane: perspective squeezes the far
            // distances into a thin slice of depth values, so float rounding moves the result
            // further.
            EXPECT_NEAR(point.z, c.farZ, 0.5f);
            EXPECT_NEAR(point.y, 640.0f, 0.5f);
        }
    }
}

// The translation is off the view axis in x and y on purpose: the depth is measured along the
// axis, not as the straight distance to the eye. For z = -250 it is 1108.5126 + 250 = 1358.5126.
TEST_F(CameraTest, ViewDepthIsTheDistanceInFrontOfTheCamera) {
    Camera* camera = Camera::createDefault();
    for (float z : {0.0f, 100.0f, -250.0f}) {
        Mat4 transform;
        Mat4::createTranslation(37.0f, 900.0f, z, &transform);
        EXPECT_NEAR(camera->viewDepthOf(transform), 1108.5126f - z, 1e-3f);
    }
}

// One step of depth moves the render order by one, so a lower depth gives a lower order.
TEST_F(CameraTest, DepthAndRenderOrder) {
    Camera* defaultCamera = Camera::createDefault();
    EXPECT_EQ(defaultCamera->getDepth(), 0);
    EXPECT_EQ(defaultCamera->getRenderOrder(), 32512);
    BareCamera* bare = BareCamera::create();
    EXPECT_EQ(bare->getDepth(), -1);
    EXPECT_EQ(bare->getRenderOrder(), 32511);
    EXPECT_EQ(bare->getType(), Camera::Type::NONE);
    EXPECT_EQ(bare->getCameraFlag(), CameraFlag::DEFAULT);
}

TEST_F(CameraTest, DefaultCameraOfRunningSceneFollowsTheDirector) {
    EXPECT_EQ(Camera::defaultCameraOfRunningScene(), nullptr);
    Scene* scene = Scene::create();
    // This leaves the scene waiting; the frame run below is what makes it the running one.
    director->startWithScene(scene);
    EXPECT_EQ(Camera::defaultCameraOfRunningScene(), nullptr);  // not switched yet
    director->runFrameWithDelta(0.1f);
    EXPECT_EQ(Camera::defaultCameraOfRunningScene(), scene->getDefaultCamera());
}

// Joining is tied to entering, not to addChild: the camera already hangs below the scene through
// its holder and still has no registered scene until onEnter runs.
TEST_F(CameraTest, RegistersWithItsSceneOnEnterAndLeavesOnExit) {
    Scene* scene = Scene::create();
    Camera* camera = Camera::createDefault();
    Node* holder = Node::create();
    holder->addChild(camera);
    scene->addChild(holder);
    EXPECT_EQ(camera->getRegisteredScene(), nullptr);

    scene->onEnter();
    EXPECT_EQ(camera->getRegisteredScene(), scene);
    // The scene's own default camera and the one added here.
    EXPECT_EQ(scene->sortedCameras().size(), 2u);

    // A camera outside any scene has nothing to join.
    Node* loose = Node::create();
    Camera* orphan = Camera::createDefault();
    loose->addChild(orphan);
    loose->onEnter();
    EXPECT_EQ(orphan->getRegisteredScene(), nullptr);
    loose->onExit();

    // The camera keeps its parent here. It leaves the list because taking the holder out of an
    // entered scene makes the whole subtree exit.
    holder->removeFromParent();
    EXPECT_EQ(camera->getRegisteredScene(), nullptr);
    // Must stop the test on failure, since the next line indexes the list.
    ASSERT_EQ(scene->sortedCameras().size(), 1u);
    EXPECT_EQ(scene->sortedCameras()[0], scene->getDefaultCamera());

    // A depth change of a registered camera re-sorts the list.
    Camera* late = Camera::createDefault();
    // The scene has already entered, so this camera enters and registers at once. Its depth of -3,
    // below the default camera's 0, then moves it to the front.
    scene->addChild(late);
    late->setDepth(-3);
    EXPECT_EQ(scene->sortedCameras()[0], late);
    scene->onExit();
}

TEST_F(CameraTest, ViewFollowsTheCameraNodeLazily) {
    Camera* camera = Camera::createDefault();
    // Held by value, so a later refresh cannot change it. Reading the matrix before the move also
    // gives the camera a computed view that would be stale if the move did not mark it for
    // refresh.
    const Mat4 before = camera->getViewProjectionMatrix();
    camera->setPosition3D(Vec3(500.0f, 640.0f, 1108.5126f));
    const Mat4 moved = camera->getViewProjectionMatrix();
    EXPECT_NE(moved, before);
    // The eye moved 100 to the right, so the point straight ahead of it, x = 500, now falls on the
    // screen centre, 400.
    EXPECT_NEAR(camera->projectToScreen(Vec3(500.0f, 640.0f, 0.0f)).x, 400.0f, 1e-2f);

    // An extra projection is applied on top of the camera's own.
    Mat4 scale;
    Mat4::createScale(0.5f, 0.5f, 1.0f, &scale);
    camera->setAdditionalProjection(scale);
    // The point is 200 right of the camera; the scale halves that to 100, giving 400 + 100 = 500.
    EXPECT_NEAR(camera->projectToScreen(Vec3(700.0f, 640.0f, 0.0f)).x, 500.0f, 1e-2f);
}

// The up vector has length 5 on purpose. The target must still come out exactly 10 units ahead,
// which shows that the up vector's length does not scale the view.
TEST_F(CameraTest, LookAtTurnsTheCameraTowardsTheTarget) {
    Camera* camera = Camera::createDefault();
    camera->setPosition3D(Vec3(0.0f, 0.0f, 0.0f));
    camera->lookAt(Vec3(10.0f, 0.0f, 0.0f), Vec3(0.0f, 5.0f, 0.0f));
    // The camera looks down its -z axis: in view space the target is straight ahead.
    Vec3 target;
    camera->getViewMatrix().transformPoint(Vec3(10.0f, 0.0f, 0.0f), &target);
    EXPECT_NEAR(target.x, 0.0f, 1e-4f);
    EXPECT_NEAR(target.y, 0.0f, 1e-4f);
    EXPECT_NEAR(target.z, -10.0f, 1e-4f);
}

// --- The GL viewport of a pass ---

class CameraViewportTest : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        // The skip macro returns from here, so the context is not touched when there is none. The
        // test body is then not run, but TearDown still is.
        if (!testsupport::headlessSurface()) GTEST_SKIP() << "no GL ES 2 context on this machine";
        testsupport::headlessSurface()->makeCurrent();
    }
    void TearDown() override {
        // The rectangle is static and would otherwise carry over into tests that follow.
        Camera::setDefaultViewportRect(Rect(0.0f, 0.0f, 1.0f, 1.0f));
        DirectorTest::TearDown();
    }

    // Needs a current GL context. GL reports whole numbers, which floats of this size hold
    // exactly, so the tests can compare with plain equality.
    static Rect currentViewport() {
        GLint box[4] = {0, 0, 0, 0};
        gl::GetIntegerv(GL_VIEWPORT, box);
        return Rect(static_cast<float>(box[0]), static_cast<float>(box[1]), static_cast<float>(box[2]),
                    static_cast<float>(box[3]));
    }
};

TEST_F(CameraViewportTest, ApplySetsTheDefaultViewportAndRestorePutsTheOldOneBack) {
    // An odd viewport that nothing else here would set, so finding it again after restore shows
    // that apply saved it.
    gl::Viewport(1, 2, 30, 40);
    Camera::setDefaultViewportRect(Rect(10.7f, 20.2f, 200.9f, 100.5f));
    Camera* camera = Camera::createDefault();

    camera->apply();
    EXPECT_EQ(currentViewport(), Rect(10.0f, 20.0f, 200.0f, 100.0f));  // each value truncated
    camera->restore();
    EXPECT_EQ(currentViewport(), Rect(1.0f, 2.0f, 30.0f, 40.0f));
}

// No camera is created or applied by the test: changing the director's projection is enough to
// update the static default viewport.
TEST_F(CameraViewportTest, TheDirectorsProjectionSetsTheViewportThroughTheView) {
    director->setProjection(Director::Projection::TWO_D);
    EXPECT_EQ(Camera::getDefaultViewport(), Rect(0.0f, 0.0f, 800.0f, 1280.0f));
}
