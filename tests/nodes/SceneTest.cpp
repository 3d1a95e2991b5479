// The scene: its default camera, the camera list and its order, one render
// pass per visible camera, projection changes and the simulation step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Director.h"
#include "nodes/Camera.h"
#include "nodes/Scene.h"
#include "support/DirectorTestSupport.h"

using namespace mosaic;
using testsupport::DirectorTest;
using testsupport::joined;
using testsupport::RecordingNode;
using testsupport::RecordingScene;

namespace {

// A camera any test can build, named so draws can tell which pass they are in.
class NamedCamera : public Camera {
public:
    // The name and depth are set before the camera is handed out, so both are in place when a
    // scene takes it in. The creation reference goes to the autorelease pool, so a camera that is
    // to outlive the pool's next clearing must be added to a parent or retained first.
    static NamedCamera* create(const std::string& name, int8_t depth) {
        NamedCamera* camera = new NamedCamera();
        camera->initDefault();
        camera->setName(name);
        camera->setDepth(depth);
        camera->autorelease();
        return camera;
    }
};

class SceneTest : public DirectorTest {
protected:
    // A scene with one recording child, entered as a director would.
    RecordingScene* enteredScene() {
        // The scene is entered by direct calls and never becomes the director's running scene, so
        // a test that uses it has to call onExit itself. Clearing the log last leaves the draws
        // that follow as the first entries.
        RecordingScene* scene = RecordingScene::create("S", &log);
        scene->addChild(RecordingNode::create("n", &log));
        scene->onEnter();
        scene->onEnterTransitionDidFinish();
        log.clear();
        return scene;
    }

    // Draws the scene directly, without a director frame, so no scene switch or scheduled update
    // mixes into the log.
    void render(Scene* scene) { scene->render(director->getRenderer(), Mat4::IDENTITY, nullptr); }
};

}  // namespace

TEST_F(SceneTest, NewSceneHoldsItsDefaultCameraButNoCameraListUntilItEnters) {
    Scene* scene = Scene::create();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->getChildrenCount(), 1u);
    EXPECT_EQ(scene->getChildren().at(0), scene->getDefaultCamera());
    // Being a child is not enough to be listed: the camera joins the list on entering and leaves
    // it on exit, as the second half checks.
    EXPECT_TRUE(scene->sortedCameras().empty());
    EXPECT_EQ(scene->describe(), "<Scene | tag = -1>");
    EXPECT_EQ(scene->getContentSize().width, 800.0f);
    EXPECT_EQ(scene->getContentSize().height, 1280.0f);
    EXPECT_TRUE(scene->isOriginPositioning());
    EXPECT_EQ(scene->getAnchorPoint(), Vec2(0.5f, 0.5f));

    scene->onEnter();
    ASSERT_EQ(scene->sortedCameras().size(), 1u);
    EXPECT_EQ(scene->sortedCameras()[0], scene->getDefaultCamera());
    scene->onExit();
    EXPECT_TRUE(scene->sortedCameras().empty());
}

TEST_F(SceneTest, SceneThatHasNotEnteredRendersNothing) {
    RecordingScene* scene = RecordingScene::create("S", &log);
    scene->addChild(RecordingNode::create("n", &log));
    log.clear();
    // With no camera in the list there is no pass, so the child is never asked to draw.
    render(scene);
    EXPECT_TRUE(log.empty());

    scene->onEnter();
    log.clear();
    render(scene);
    // One camera gives one draw. The entry has no "@" part because the default camera has no name
    // here; the next test names it and gets "n.draw@default".
    EXPECT_EQ(joined(log), "n.draw");
    EXPECT_EQ(Camera::currentVisitingCamera(), nullptr);
    scene->onExit();
}

TEST_F(SceneTest, RendersOncePerVisibleCameraInDepthThenEntryOrder) {
    RecordingScene* scene = enteredScene();
    scene->getDefaultCamera()->setName("default");
    // Entered after the default camera; "early" sorts first by depth, the two
    // depth-1 cameras keep the order in which they entered.
    scene->addChild(NamedCamera::create("late1", 1));
    scene->addChild(NamedCamera::create("late2", 1));
    NamedCamera* hidden = NamedCamera::create("hidden", 0);
    // A hidden camera keeps its place in the list but gets no pass, so five cameras give four
    // draws.
    hidden->setVisible(false);
    scene->addChild(hidden);
    scene->addChild(NamedCamera::create("early", -5));
    log.clear();

    // Saved to show that the passes leave the projection stack as they found it, whatever the
    // number of cameras.
    const Mat4 projectionBefore = director->getProjectionMatrix(0);
    render(scene);
    EXPECT_EQ(joined(log), "n.draw@early n.draw@default n.draw@late1 n.draw@late2");
    EXPECT_EQ(director->getProjectionMatrix(0), projectionBefore);
    EXPECT_EQ(Camera::currentVisitingCamera(), nullptr);

    // Re-entering appends the default camera at the end of the list again;
    // the stable re-sort then keeps it behind "hidden", of the same depth.
    scene->getDefaultCamera()->onExit();
    // After the exit the list is early (-5), hidden (0), late1 (1), late2 (1). The default camera
    // (0) is appended behind late2, and the sort moves it ahead of the depth-1 cameras but not
    // past hidden.
    scene->getDefaultCamera()->onEnter();
    const std::vector<Camera*>& cameras = scene->sortedCameras();
    std::vector<std::string> names;
    for (Camera* camera : cameras) names.push_back(camera->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"early", "hidden", "default", "late1", "late2"}));
    scene->onExit();
}

TEST_F(SceneTest, EachPassLoadsTheCamerasViewProjectionIntoTheProjectionStack) {
    RecordingScene* scene = enteredScene();
    Mat4 seen;
    // Reads the projection stack while it is being visited.
    class ProbeNode : public Node {
    public:
        explicit ProbeNode(Director* director, Mat4* seen) : _d(director), _seen(seen) {}
        // The matrix has to be copied during the draw, since the stack is restored once the pass
        // is over.
        void draw(Renderer*, const Mat4&, uint32_t) override { *_seen = _d->getProjectionMatrix(0); }
        Director* _d;
        Mat4* _seen;
    };
    ProbeNode* probe = new ProbeNode(director, &seen);
    scene->addChild(probe);
    // Gives up the reference from new; the scene's child list now keeps the probe alive.
    probe->release();

    render(scene);
    EXPECT_EQ(seen, scene->getDefaultCamera()->getViewProjectionMatrix());
    scene->onExit();
}

TEST_F(SceneTest, RemoveAllChildrenKeepsTheDefaultCameraAndRenderingGoesOn) {
    RecordingScene* scene = enteredScene();
    Camera* camera = scene->getDefaultCamera();
    scene->removeAllChildren();
    ASSERT_EQ(scene->getChildrenCount(), 1u);
    EXPECT_EQ(scene->getChildren().at(0), camera);
    ASSERT_EQ(scene->sortedCameras().size(), 1u);
    EXPECT_EQ(scene->sortedCameras()[0], camera);

    // Added to a scene that is already entered, so its draw proves that the surviving camera still
    // drives a pass without the scene entering again.
    scene->addChild(RecordingNode::create("m", &log));
    log.clear();
    render(scene);
    EXPECT_EQ(joined(log), "m.draw");
    scene->onExit();
}

TEST_F(SceneTest, ProjectionChangeReconfiguresTheDefaultCameraOfEveryScene) {
    Scene* idle = Scene::create();  // never entered
    Scene* running = Scene::create();
    running->onEnter();
    EXPECT_EQ(idle->getDefaultCamera()->getType(), Camera::Type::PERSPECTIVE);

    // The idle scene must follow too, so listening cannot depend on onEnter.
    director->setProjection(Director::Projection::TWO_D);
    EXPECT_EQ(idle->getDefaultCamera()->getType(), Camera::Type::ORTHOGRAPHIC);
    EXPECT_EQ(running->getDefaultCamera()->getType(), Camera::Type::ORTHOGRAPHIC);

    director->setProjection(Director::Projection::THREE_D);
    EXPECT_EQ(idle->getDefaultCamera()->getType(), Camera::Type::PERSPECTIVE);
    running->onExit();
}

TEST_F(SceneTest, DestroyedSceneNoLongerListensForProjectionChanges) {
    Scene* scene = Scene::create();
    scene->retain();
    // The retain above leaves the scene with one reference after the pool drops its own, so the
    // release below destroys it at a known point, before the projection changes.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    scene->release();  // destroyed: its listener must be gone with it
    // A listener left behind would run against a freed scene here; getting through both changes
    // without a crash is the whole check.
    director->setProjection(Director::Projection::TWO_D);
    director->setProjection(Director::Projection::THREE_D);
    SUCCEED();
}

TEST_F(SceneTest, SceneWithoutAttachmentsStepsAndTheDirectorDrawsIt) {
    RecordingScene* scene = RecordingScene::create("S", &log);
    scene->addChild(RecordingNode::create("n", &log));
    // Called before the scene has entered and with nothing to simulate, the step has to return
    // without trouble.
    scene->stepSimulations(0.5f);
    director->startWithScene(scene);
    log.clear();
    director->runFrameWithDelta(0.1f);
    // The log was cleared after startWithScene, so these entries show that the scene enters during
    // the first frame, parent before child, and is drawn in that same frame.
    EXPECT_EQ(joined(log), "S.enter n.enter S.enterDone n.enterDone n.draw");
    EXPECT_EQ(Camera::defaultCameraOfRunningScene(), scene->getDefaultCamera());
}
