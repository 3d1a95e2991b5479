// The scene. This first form builds the scene with its default camera and
// keeps the camera list; per-camera rendering, the projection-change listener
// and the simulation step are filled in with the frame loop.
// Engine thread only.
#include "nodes/Scene.h"

#include <algorithm>

#include "core/Director.h"
#include "core/StringUtils.h"
#include "nodes/Camera.h"

namespace mosaic {

Scene::Scene() {
    _defaultCamera = Camera::createDefault();
    _camerasOrderDirty = true;
    setOriginPositioning(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    addChild(_defaultCamera);
    Camera::setCurrentVisitingCamera(nullptr);
}

Scene::~Scene() {}

Scene* Scene::create() {
    Scene* scene = new Scene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

bool Scene::init() {
    setContentSize(_director->getWindowSize());
    return true;
}

std::string Scene::describe() const { return StringUtils::format("<Scene | tag = %d>", _tag); }

void Scene::removeAllChildren() {
    if (_defaultCamera) _defaultCamera->retain();
    Node::removeAllChildren();
    if (_defaultCamera) {
        addChild(_defaultCamera);
        _defaultCamera->release();
    }
}

void Scene::onEnter() { Node::onEnter(); }

void Scene::render(Renderer* renderer, const Mat4& eyeTransform, const Mat4* eyeProjection) {
    render(renderer, &eyeTransform, eyeProjection, 1);
}

void Scene::render(Renderer*, const Mat4*, const Mat4*, unsigned int) {}

const std::vector<Camera*>& Scene::sortedCameras() {
    if (_camerasOrderDirty) {
        std::stable_sort(_cameras.begin(), _cameras.end(),
                         [](const Camera* a, const Camera* b) { return a->getRenderOrder() < b->getRenderOrder(); });
        _camerasOrderDirty = false;
    }
    return _cameras;
}

void Scene::stepSimulations(float) {}

void Scene::onProjectionChanged(EventCustom*) {
    if (_defaultCamera) _defaultCamera->initDefault();
}

}  // namespace mosaic
