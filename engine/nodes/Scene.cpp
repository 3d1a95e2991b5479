// The scene: its default camera, the camera list, one render pass per visible
// camera and the per-frame simulation step. Engine thread only.
#include "nodes/Scene.h"

#include <algorithm>
#include <vector>

#include "core/Director.h"
#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerCustom.h"
#include "core/NavMesh.h"
#include "core/Physics3DWorld.h"
#include "core/StringUtils.h"
#include "nodes/Camera.h"
#include "nodes/PhysicsWorld.h"
#include "renderer/Renderer.h"

namespace mosaic {

// The default camera is attached as an ordinary child, so the tree itself keeps it alive; the
// current visiting camera is cleared last, so none left from another scene's pass remains set.
Scene::Scene() {
    _defaultCamera = Camera::createDefault();
    _camerasOrderDirty = true;
    if (_eventDispatcher) {
        _projectionListener = _eventDispatcher->addCustomEventListener(
            Director::EVENT_PROJECTION_CHANGED, [this](EventCustom* event) { onProjectionChanged(event); });
        // This extra reference keeps the pointer valid until the destructor has unregistered the
        // listener, whose lambda captures this scene unretained.
        if (_projectionListener) _projectionListener->retain();
    }
    setOriginPositioning(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    addChild(_defaultCamera);
    Camera::setCurrentVisitingCamera(nullptr);
}

Scene::~Scene() {
    if (_physics3DWorld) _physics3DWorld->release();
    if (_physics3DDebugCamera) _physics3DDebugCamera->release();
    if (_navMesh) _navMesh->release();
    if (_projectionListener) {
        // The node's own dispatcher: the director may already be gone.
        if (_eventDispatcher) _eventDispatcher->removeEventListener(_projectionListener);
        _projectionListener->release();
        _projectionListener = nullptr;
    }
    // Owned outright and deleted, whereas the 3D world and the navigation mesh are reference
    // counted and only released.
    delete _physicsWorld;
    _physicsWorld = nullptr;
}

Scene* Scene::create() {
    Scene* scene = new Scene();
    return autoreleaseIfInitialized(scene, scene->init());
}

bool Scene::init() {
    setContentSize(_director->getWindowSize());
    return true;
}

std::string Scene::describe() const { return StringUtils::format("<Scene | tag = %d>", _tag); }

void Scene::removeAllChildren() {
    Camera* camera = _defaultCamera;
    // Held across the removal, which could otherwise drop the last reference before addChild takes
    // a new one.
    if (camera) camera->retain();
    Node::removeAllChildren();
    if (camera) {
        addChild(camera);
        camera->release();
    }
}

void Scene::onEnter() { Node::onEnter(); }

// Returns the live list, not a copy. The sort is stable, so cameras with equal render order keep
// their list order: A(1), B(0), C(0) becomes B, C, A.
const std::vector<Camera*>& Scene::sortedCameras() {
    if (_camerasOrderDirty) {
        std::stable_sort(_cameras.begin(), _cameras.end(),
                         [](const Camera* a, const Camera* b) { return a->getRenderOrder() < b->getRenderOrder(); });
        _camerasOrderDirty = false;
    }
    return _cameras;
}

void Scene::onProjectionChanged(EventCustom*) {
    if (_defaultCamera) _defaultCamera->initDefault();
}

// Only the 2D world can opt out, by turning auto step off; the other two advance on every call.
void Scene::stepSimulations(float dt) {
    if (_physicsWorld && _physicsWorld->isAutoStep()) _physicsWorld->update(dt, false);
    if (_physics3DWorld) _physics3DWorld->stepWorld(dt);
    if (_navMesh) _navMesh->update(dt);
}

// --- Rendering ---

void Scene::render(Renderer* renderer, const Mat4& eyeTransform, const Mat4* eyeProjection) {
    // The single transform is passed as an array of one; a null projection stays null and leaves
    // the camera's own in use.
    render(renderer, &eyeTransform, eyeProjection, 1);
}

namespace {

// Gives the camera each view's eye projection and transform and loads its
// view-projection into that view's projection stack.
void pushCameraViews(Director* director, Camera* camera, const Mat4* eyeTransforms, const Mat4* eyeProjections,
                     unsigned int viewCount) {
    for (unsigned int i = 0; i < viewCount; ++i) {
        // Multiplying this factor onto the camera's present projection P yields the eye projection
        // E, since E * P^-1 * P = E.
        if (eyeProjections) camera->setAdditionalProjection(eyeProjections[i] * camera->getProjectionMatrix().getInverse());
        if (eyeTransforms) camera->setAdditionalTransformRef(eyeTransforms[i].getInverse());
        director->pushProjectionMatrix(i);
        // Read after the two setters, so the matrix includes this view's eye; each view index has
        // its own stack.
        director->loadProjectionMatrix(camera->getViewProjectionMatrix(), i);
    }
}

// Needs the same view count as the matching push, or the stacks become unbalanced.
void popCameraViews(Director* director, unsigned int viewCount) {
    for (unsigned int i = 0; i < viewCount; ++i) director->popProjectionMatrix(i);
}

}  // namespace

void Scene::render(Renderer* renderer, const Mat4* eyeTransforms, const Mat4* eyeProjections, unsigned int viewCount) {
    const Mat4& transform = getNodeToParentTransform();
    Camera* defaultCamera = nullptr;

    // A copy: a node visited below may add or remove cameras.
    const std::vector<Camera*> cameras = sortedCameras();
    for (Camera* camera : cameras) {
        // A hidden camera is also not recorded as the default, so the 3D debug pass below cannot
        // fall back to it.
        if (!camera->isVisible()) continue;

        Camera::setCurrentVisitingCamera(camera);
        if (camera->getCameraFlag() == CameraFlag::DEFAULT) defaultCamera = camera;

        pushCameraViews(_director, camera, eyeTransforms, eyeProjections, viewCount);
        camera->apply();
        camera->clearBackground();

        // The whole tree is visited again for each visible camera.
        visit(renderer, transform, 0);

        if (_navMesh && _navMeshDebugCamera == camera) _navMesh->debugDraw(renderer);

        // Flushed per camera, while its view-projection is still loaded and before restore undoes
        // apply.
        if (renderer) renderer->render();

        camera->restore();
        popCameraViews(_director, viewCount);
    }

    // Runs after the camera passes, with its own push, flush and pop. Without a debug camera it
    // uses the visible default one; with neither, nothing is drawn.
    if (_physics3DWorld && _physics3DWorld->isDebugDrawEnabled()) {
        Camera* camera = _physics3DDebugCamera ? _physics3DDebugCamera : defaultCamera;
        if (camera) {
            Camera::setCurrentVisitingCamera(camera);
            pushCameraViews(_director, camera, eyeTransforms, eyeProjections, viewCount);
            camera->apply();
            camera->clearBackground();
            _physics3DWorld->debugDraw(renderer);
            if (renderer) renderer->render();
            camera->restore();
            popCameraViews(_director, viewCount);
        }
    }

    Camera::setCurrentVisitingCamera(nullptr);
}

}  // namespace mosaic
