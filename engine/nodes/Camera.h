// A node that supplies the view and projection a scene is rendered through,
// and maps between screen and world coordinates. Each scene has a default
// camera; while a camera's pass visits the scene it is the process-wide
// visiting camera that nodes test their camera mask against.
// Engine thread only.
#pragma once

#include <cstdint>

#include "core/Geometry.h"
#include "core/Mat4.h"
#include "core/Node.h"
#include "core/Vec2.h"
#include "core/Vec3.h"

namespace mosaic {

class Camera;
class FrameBuffer;
class Scene;

// Draws a camera's background at the start of its pass (a colour, a depth
// clear, a sky box). No camera of the engine's games has one.
class CameraBackgroundBrush : public Ref {
public:
    virtual void drawBackground(Camera* camera) = 0;
};

// One bit of the 16-bit camera mask that nodes carry.
enum class CameraFlag : unsigned short {
    DEFAULT = 1,
    USER1 = 1 << 1,
    USER2 = 1 << 2,
    USER3 = 1 << 3,
    USER4 = 1 << 4,
    USER5 = 1 << 5,
    USER6 = 1 << 6,
    USER7 = 1 << 7,
    USER8 = 1 << 8,
};

class Camera : public Node {
public:
    enum class Type : int { NONE = 0, PERSPECTIVE = 1, ORTHOGRAPHIC = 2 };

    // A camera set up for the director's projection, with depth 0; autoreleased.
    static Camera* createDefault();

    // The camera whose pass is visiting the scene, null outside a pass.
    static Camera* currentVisitingCamera() { return _visitingCamera; }
    static void setCurrentVisitingCamera(Camera* camera) { _visitingCamera = camera; }
    // The default camera of the director's running scene, or null.
    static Camera* defaultCameraOfRunningScene();
    // The viewport (left, bottom, width, height in frame pixels) that cameras
    // without a frame buffer apply; (0, 0, 1, 1) until the GL view sets one.
    static void setDefaultViewportRect(const Rect& viewport) { _defaultViewport = viewport; }
    static const Rect& getDefaultViewport() { return _defaultViewport; }

    // (Re)configures the camera for the director's current projection.
    bool initDefault();

    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    virtual void lookAt(const Vec3& target, const Vec3& up = Vec3(0.0f, 1.0f, 0.0f));

    const Mat4& getProjectionMatrix() const { return _projection; }
    const Mat4& getViewMatrix() const;
    const Mat4& getViewProjectionMatrix() const;
    // projection = matrix x projection.
    void setAdditionalProjection(const Mat4& matrix);

    // World point to window point (origin bottom left, y up).
    Vec2 projectToScreen(const Vec3& worldPoint) const;
    // Window point with a depth -1..1 (-1 near plane, 1 far plane, as the
    // hit test casts its ray) to world, for the director's window.
    Vec3 unprojectFromScreen(const Vec3& screenPoint) const;
    // The same for a viewport of the given size, with a depth 0..1 (0 near
    // plane, 1 far plane, as a depth buffer holds it).
    void unproject(const Size& viewportSize, const Vec3* source, Vec3* destination) const;
    // Depth of the transform's origin in front of the camera.
    float viewDepthOf(const Mat4& transform) const;

    Type getType() const { return _type; }
    CameraFlag getCameraFlag() const { return _cameraFlag; }
    void setCameraFlag(CameraFlag flag) { _cameraFlag = flag; }
    int8_t getDepth() const { return _depth; }
    // Flags the scene's camera list for re-sorting when the depth changes.
    void setDepth(int8_t depth);
    int getRenderOrder() const;
    bool isViewProjectionUpdated() const { return _viewProjectionUpdated; }
    float getFOV() const { return _fieldOfView; }
    float getNearPlane() const { return _nearPlane; }
    float getFarPlane() const { return _farPlane; }

    // Both retained. The frame buffer's name becomes part of the render order.
    FrameBuffer* getFrameBuffer() const { return _frameBuffer; }
    void setFrameBuffer(FrameBuffer* frameBuffer);
    CameraBackgroundBrush* getBackgroundBrush() const { return _backgroundBrush; }
    void setBackgroundBrush(CameraBackgroundBrush* brush);
    // In units of the frame buffer's size; kept for cameras that render into
    // a sized target (this engine's frame buffers carry no size, so every
    // camera applies the default viewport).
    void setViewport(const Rect& viewport) { _viewport = viewport; }
    const Rect& getViewport() const { return _viewport; }

    // Bracket one rendering pass of the scene.
    void apply();
    void clearBackground();
    void restore();

    // The scene whose camera list holds this camera (not Node::getScene).
    Scene* getRegisteredScene() const { return _scene; }
    // Registers the camera with the scene's camera list (null unregisters).
    void setScene(Scene* scene);

protected:
    Camera();
    ~Camera() override;

    void applyViewport();

    Scene* _scene = nullptr;
    Mat4 _projection;
    mutable Mat4 _view;
    mutable Mat4 _viewInverse;
    mutable Mat4 _viewProjection;
    Type _type = Type::NONE;
    float _fieldOfView = 0.0f;
    float _zoomX = 0.0f;
    float _zoomY = 0.0f;
    float _aspectRatio = 0.0f;
    float _nearPlane = 0.0f;
    float _farPlane = 0.0f;
    mutable bool _viewProjectionDirty = true;
    bool _viewProjectionUpdated = false;
    CameraFlag _cameraFlag = CameraFlag::DEFAULT;
    int8_t _depth = -1;
    CameraBackgroundBrush* _backgroundBrush = nullptr;
    FrameBuffer* _frameBuffer = nullptr;
    Rect _viewport;
    int _savedViewport[4] = {0, 0, 0, 0};

    static Camera* _visitingCamera;
    static Rect _defaultViewport;
};

}  // namespace mosaic
