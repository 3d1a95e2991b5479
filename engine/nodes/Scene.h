// The root of a node tree that the director runs: owns the scene's cameras
// (at least its default camera), renders the tree once per visible camera in
// camera order and steps the optional physics and navigation worlds once per
// frame. Engine thread only.
#pragma once

#include <string>
#include <vector>

#include "core/Mat4.h"
#include "core/Node.h"

namespace mosaic {

class Camera;
class EventCustom;
class EventListenerCustom;
class NavMesh;
class Physics3DWorld;
class PhysicsWorld;
class Renderer;

class Scene : public Node {
public:
    // Null when init fails.
    static Scene* create();

    // "<Scene | tag = %d>".
    std::string describe() const override;
    // Keeps the default camera: it is taken out with the rest and added back.
    void removeAllChildren() override;
    void onEnter() override;

    // Single view: the multi-view form with one view.
    virtual void render(Renderer* renderer, const Mat4& eyeTransform, const Mat4* eyeProjection = nullptr);
    virtual void render(Renderer* renderer, const Mat4* eyeTransforms, const Mat4* eyeProjections,
                        unsigned int viewCount);

    // The camera list in render order, re-sorted first when flagged.
    const std::vector<Camera*>& sortedCameras();
    Camera* getDefaultCamera() const { return _defaultCamera; }
    // Per-frame step of the attached physics and navigation worlds, if any.
    void stepSimulations(float dt);
    // Re-initialises the default camera for the director's new projection.
    void onProjectionChanged(EventCustom* event);

    // Attachment points; nothing attaches them in this engine's games.
    PhysicsWorld* getPhysicsWorld() const { return _physicsWorld; }
    Physics3DWorld* getPhysics3DWorld() const { return _physics3DWorld; }
    Camera* getPhysics3DDebugCamera() const { return _physics3DDebugCamera; }
    NavMesh* getNavMesh() const { return _navMesh; }
    Camera* getNavMeshDebugCamera() const { return _navMeshDebugCamera; }

protected:
    Scene();
    ~Scene() override;
    bool init() override;

    // Cameras join and leave the list themselves as they enter and exit.
    friend class Camera;

    std::vector<Camera*> _cameras;
    Camera* _defaultCamera = nullptr;
    bool _camerasOrderDirty = true;
    EventListenerCustom* _projectionListener = nullptr;
    PhysicsWorld* _physicsWorld = nullptr;
    Physics3DWorld* _physics3DWorld = nullptr;
    Camera* _physics3DDebugCamera = nullptr;
    NavMesh* _navMesh = nullptr;
    Camera* _navMeshDebugCamera = nullptr;
};

}  // namespace mosaic
