// A scene's 3D physics world: the glue between the scene graph and an
// outside rigid-body engine, which the engine does not contain and reaches
// through Physics3DDynamicsWorld. Each frame the scene calls stepWorld: node
// transforms go to the bodies, the engine steps, simulated transforms come
// back to the nodes and collisions are reported to the objects' callbacks.
// Engine thread only.
#pragma once

#include <memory>
#include <vector>

#include "core/Mat4.h"
#include "core/Physics3DObject.h"
#include "core/Ref.h"

namespace mosaic {

class Physics3DComponent;
class Physics3DDebugDrawer;
class Renderer;

// What the glue needs of the outside engine's dynamics world.
class Physics3DDynamicsWorld {
public:
    struct ContactManifold {
        const void* bodyA = nullptr;
        const void* bodyB = nullptr;
        std::vector<Physics3DCollisionInfo::CollisionPoint> points;
    };

    virtual ~Physics3DDynamicsWorld() = default;
    virtual void stepSimulation(float dt, int maxSubSteps, float fixedTimeStep) = 0;
    // The broadphase's ghost-pair callback, which colliders need.
    virtual void setGhostPairCallbackInstalled(bool installed) = 0;
    virtual std::vector<ContactManifold> getContactManifolds() const = 0;
    // A rigid body's motion state, a collider's ghost object.
    virtual void setMotionStateTransform(void* body, const Mat4& transform) = 0;
    virtual void setGhostObjectTransform(void* ghost, const Mat4& transform) = 0;
    virtual Mat4 getWorldTransform(const void* body) const = 0;
    // Null: no debug drawing.
    virtual void setDebugDrawer(Physics3DDebugDrawer* drawer) = 0;
    virtual Physics3DDebugDrawer* getDebugDrawer() const = 0;
    // Feeds the installed drawer the world's lines.
    virtual void debugDrawWorld() = 0;
};

class Physics3DWorld : public Ref {
public:
    // Autoreleased; owns the dynamics world. Null without one.
    static Physics3DWorld* create(std::unique_ptr<Physics3DDynamicsWorld> dynamicsWorld);

    // The world retains its objects and components.
    void addPhysics3DObject(Physics3DObject* object);
    void removePhysics3DObject(Physics3DObject* object);
    void removeAllPhysics3DObjects();
    // Its object joins too when it has not yet.
    void addPhysics3DComponent(Physics3DComponent* component);
    void removePhysics3DComponent(Physics3DComponent* component);

    // The per-frame step: at most 3 substeps of 1/60 s.
    virtual void stepWorld(float dt);
    virtual bool isDebugDrawEnabled() const;
    void setDebugDrawEnable(bool enable);
    virtual void debugDraw(Renderer* renderer);

    // Some object's collision callback changed.
    void setCollisionListDirty() { _collisionCheckingDirty = true; }
    bool needCollisionChecking();

    Physics3DDynamicsWorld* getDynamicsWorld() const { return _btPhyiscsWorld.get(); }
    const std::vector<Physics3DObject*>& getPhysicsObjects() const { return _objects; }
    Physics3DDebugDrawer* getDebugDrawer() const { return _debugDrawer.get(); }

protected:
    Physics3DWorld();
    ~Physics3DWorld() override;
    void collisionChecking();
    Physics3DObject* getPhysicsObject(const void* body) const;

    std::vector<Physics3DObject*> _objects;
    std::vector<Physics3DComponent*> _physicsComponents;
    bool _collisionCheckingDirty = true;
    bool _needCollisionChecking = false;
    bool _needGhostPairCallbackChecking = false;
    std::unique_ptr<Physics3DDynamicsWorld> _btPhyiscsWorld;
    std::unique_ptr<Physics3DDebugDrawer> _debugDrawer;
};

}  // namespace mosaic
