// The camera: its matrices, registration with the scene, coordinate
// mappings and the viewport of a rendering pass. Engine thread only.
#include "nodes/Camera.h"

#include <algorithm>

#include "core/Director.h"
#include "core/Quaternion.h"
#include "core/Vec4.h"
#include "nodes/Scene.h"
#include "renderer/FrameBuffer.h"
#include "renderer/GL.h"

namespace mosaic {

// Builds a camera's projection from the director's window and derives the view from its node
// transform, recomputing the cached matrices only when something changed. The mapping functions
// between world and screen go through getViewProjectionMatrix. On entering a scene the camera puts
// itself in that scene's list, and depth or frame buffer changes mark the list's order dirty. For
// a rendering pass, apply must come before restore, because it saves the viewport that restore
// puts back.
Camera* Camera::_visitingCamera = nullptr;
Rect Camera::_defaultViewport(0.0f, 0.0f, 1.0f, 1.0f);

Camera::Camera() : _viewport(0.0f, 0.0f, 1.0f, 1.0f) {}

Camera::~Camera() {
    // Gives back the references taken by setFrameBuffer and setBackgroundBrush; the scene is not
    // retained and so not released.
    if (_frameBuffer) _frameBuffer->release();
    _frameBuffer = nullptr;
    if (_backgroundBrush) _backgroundBrush->release();
    _backgroundBrush = nullptr;
}

Camera* Camera::createDefault() {
    Camera* camera = new Camera();
    camera->initDefault();
    camera->autorelease();
    camera->setDepth(0);
    return camera;
}

Camera* Camera::defaultCameraOfRunningScene() {
    Scene* scene = Director::getInstance()->getRunningScene();
    return scene ? scene->getDefaultCamera() : nullptr;
}

bool Camera::initDefault() {
    Director* director = Director::getInstance();
    const Size& size = director->getWindowSize();
    switch (director->getProjection()) {
    case Director::Projection::THREE_D: {
        float zEye = director->getEyeDistance();
        _fieldOfView = 60.0f;
        _aspectRatio = size.width / size.height;
        _nearPlane = 10.0f;
        // The distance zEye reaches the plane z = 0, so the far plane lies half a window height
        // behind it: with a height of 640, content down to z = -320 stays visible.
        _farPlane = zEye + size.height / 2.0f;
        Mat4::createPerspective(_fieldOfView, _aspectRatio, _nearPlane, _farPlane, &_projection);
        _viewProjectionDirty = true;
        _type = Type::PERSPECTIVE;
        // The position must be set before lookAt, which takes the viewing direction from it.
        setPosition3D(Vec3(size.width / 2.0f, size.height / 2.0f, zEye));
        lookAt(Vec3(size.width / 2.0f, size.height / 2.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f));
        break;
    }
    case Director::Projection::TWO_D:
        _zoomX = size.width;
        _zoomY = size.height;
        _nearPlane = -1024.0f;
        _farPlane = 1024.0f;
        // One world unit equals one window unit, with the origin at the lower left. The zero
        // position and rotation below keep the view from shifting this.
        Mat4::createOrthographicOffCenter(0.0f, size.width, 0.0f, size.height, -1024.0f, 1024.0f, &_projection);
        _viewProjectionDirty = true;
        _type = Type::ORTHOGRAPHIC;
        setPosition3D(Vec3(0.0f, 0.0f, 0.0f));
        setRotation3D(Vec3(0.0f, 0.0f, 0.0f));
        break;
    case Director::Projection::CUSTOM:
        break;
    }
    return true;
}

void Camera::lookAt(const Vec3& target, const Vec3& up) {
    Vec3 u = up;
    u.normalize();
    // The camera looks along its negative z axis, so z points from the target back to the camera.
    // The target must differ from the position, and up must not be parallel to the line of sight,
    // or the cross products vanish. From (0, 0, 10) towards the origin with up (0, 1, 0), the axes
    // come out as x, y and z themselves, that is, no rotation.
    Vec3 zAxis = getPosition3D() - target;
    zAxis.normalize();
    Vec3 xAxis;
    Vec3::cross(u, zAxis, &xAxis);
    xAxis.normalize();
    Vec3 yAxis;
    Vec3::cross(zAxis, xAxis, &yAxis);
    yAxis.normalize();

    Mat4 rotation;
    // Each axis fills one column of the column-major matrix.
    rotation.m[0] = xAxis.x;
    rotation.m[1] = xAxis.y;
    rotation.m[2] = xAxis.z;
    rotation.m[4] = yAxis.x;
    rotation.m[5] = yAxis.y;
    rotation.m[6] = yAxis.z;
    rotation.m[8] = zAxis.x;
    rotation.m[9] = zAxis.y;
    rotation.m[10] = zAxis.z;
    Quaternion quat;
    rotation.getRotation(&quat);
    quat.normalize();
    setRotationQuat(quat);
}

const Mat4& Camera::getViewMatrix() const {
    Mat4 world = getNodeToWorldTransform();
    // The inverse is costly, so it is taken only when the world transform differs from the one
    // last used. The dirty flag then tells getViewProjectionMatrix to multiply again.
    if (world != _viewInverse) {
        _viewProjectionDirty = true;
        _viewInverse = world;
        _view = world.getInverse();
    }
    return _view;
}

const Mat4& Camera::getViewProjectionMatrix() const {
    // Must run before the flag is tested, since it is what notices that the node has moved.
    getViewMatrix();
    if (_viewProjectionDirty) {
        _viewProjectionDirty = false;
        _viewProjection = _projection * _view;
    }
    return _viewProjection;
}

void Camera::setAdditionalProjection(const Mat4& matrix) {
    // Multiplies onto the current projection, so repeated calls add up; the extra matrix acts
    // after the existing projection.
    _projection = matrix * _projection;
    _viewProjectionDirty = true;
    getViewProjectionMatrix();
}

Vec2 Camera::projectToScreen(const Vec3& worldPoint) const {
    const Size& size = Director::getInstance()->getWindowSize();
    Vec4 clip;
    getViewProjectionMatrix().transformVec4(Vec4(worldPoint.x, worldPoint.y, worldPoint.z, 1.0f), &clip);
    // The division by w gives coordinates from -1 to 1 across the window, which the return maps to
    // 0 up to the size: at width 960, ndcX 0.5 gives 960 * 1.5 * 0.5 = 720. With a perspective
    // projection, the point must not lie in the eye's own plane, where w is 0.
    float ndcX = clip.x / clip.w;
    float ndcY = clip.y / clip.w;
    return Vec2(size.width * (ndcX + 1.0f) * 0.5f, size.height * (ndcY + 1.0f) * 0.5f);
}

Vec3 Camera::unprojectFromScreen(const Vec3& screenPoint) const {
    // Depth comes in as -1 to 1, while unproject expects 0 to 1 and maps it back.
    const Vec3 windowPoint(screenPoint.x, screenPoint.y, (screenPoint.z + 1.0f) * 0.5f);
    Vec3 world;
    unproject(Director::getInstance()->getWindowSize(), &windowPoint, &world);
    return world;
}

void Camera::unproject(const Size& viewportSize, const Vec3* source, Vec3* destination) const {
    // Reverses projectToScreen: window coordinates become -1 to 1 before the inverse matrix is
    // applied. Neither side of viewportSize may be 0.
    Vec4 v(2.0f * source->x / viewportSize.width - 1.0f, 2.0f * source->y / viewportSize.height - 1.0f,
           2.0f * source->z - 1.0f, 1.0f);
    getViewProjectionMatrix().getInverse().transformVec4InPlace(&v);
    // A w of 0 has no finite point, so the undivided values are returned.
    if (v.w != 0.0f) {
        v.x /= v.w;
        v.y /= v.w;
        v.z /= v.w;
    }
    destination->set(v.x, v.y, v.z);
}

float Camera::viewDepthOf(const Mat4& transform) const {
    Mat4 view = getNodeToWorldTransform().getInverse();
    // Computes only the view-space z of the transform's translation. It is negated because the
    // camera looks along negative z, so things in front get a positive depth: an unrotated camera
    // at z = 10 sees the origin at depth 10.
    return -(view.m[2] * transform.m[12] + view.m[6] * transform.m[13] + view.m[10] * transform.m[14] +
             view.m[14]);
}

void Camera::setDepth(int8_t depth) {
    if (_depth == depth) return;
    _depth = depth;
    if (_scene) _scene->_camerasOrderDirty = true;
}

int Camera::getRenderOrder() const {
    const int target = _frameBuffer ? static_cast<int>(_frameBuffer->getFBO()) : 127;
    // Depth spans -128 to 127, so steps of 256 keep cameras of different targets from overlapping.
    // Frame buffer 3 with depth -1 gives 767; no frame buffer with depth 0 gives 32512, behind all
    // ids below 127.
    return target * 256 + _depth;
}

void Camera::setFrameBuffer(FrameBuffer* frameBuffer) {
    if (frameBuffer == _frameBuffer) return;
    // The new buffer is retained before the old one is released, so it cannot be freed in between
    // if the old one held its last other reference.
    if (frameBuffer) frameBuffer->retain();
    if (_frameBuffer) _frameBuffer->release();
    _frameBuffer = frameBuffer;
    // The render order depends on the frame buffer.
    if (_scene) _scene->_camerasOrderDirty = true;
}

void Camera::setBackgroundBrush(CameraBackgroundBrush* brush) {
    if (brush == _backgroundBrush) return;
    if (brush) brush->retain();
    if (_backgroundBrush) _backgroundBrush->release();
    _backgroundBrush = brush;
}

void Camera::onEnter() {
    // A camera already assigned by setScene keeps that scene.
    if (!_scene) {
        if (Scene* scene = getScene()) setScene(scene);
    }
    Node::onEnter();
}

void Camera::onExit() {
    setScene(nullptr);
    Node::onExit();
}

void Camera::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    _viewProjectionUpdated = _transformUpdated;
    Node::visit(renderer, parentTransform, parentFlags);
}

void Camera::setScene(Scene* scene) {
    if (_scene == scene) return;
    if (_scene) {
        std::vector<Camera*>& cameras = _scene->_cameras;
        // The list holds plain pointers, so a camera has to be taken out when it leaves. Removal
        // keeps the others in order, so no new sort is requested.
        cameras.erase(std::remove(cameras.begin(), cameras.end(), this), cameras.end());
        _scene = nullptr;
    }
    if (scene) {
        _scene = scene;
        std::vector<Camera*>& cameras = scene->_cameras;
        // Guards against a second entry for the same camera.
        if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) {
            cameras.push_back(this);
            scene->_camerasOrderDirty = true;
        }
    }
}

// --- Rendering pass ---

void Camera::apply() {
    _viewProjectionUpdated = _transformUpdated;
    if (_frameBuffer) _frameBuffer->attachRenderTargets();
    applyViewport();
}

void Camera::applyViewport() {
    // Must be read before the new viewport is set. There is room for one saved viewport, so a
    // second apply on the same camera before restore would overwrite it.
    gl::GetIntegerv(GL_VIEWPORT, _savedViewport);
    const Rect& viewport = _defaultViewport;
    gl::Viewport(static_cast<GLint>(viewport.origin.x), static_cast<GLint>(viewport.origin.y),
                 static_cast<GLsizei>(viewport.size.width), static_cast<GLsizei>(viewport.size.height));
}

void Camera::clearBackground() {
    if (_backgroundBrush) _backgroundBrush->drawBackground(this);
}

void Camera::restore() {
    if (_frameBuffer) _frameBuffer->bindFrameBuffer();
    gl::Viewport(_savedViewport[0], _savedViewport[1], _savedViewport[2], _savedViewport[3]);
}

}  // namespace mosaic
