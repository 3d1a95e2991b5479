// A body of the outside rigid-body engine as the 3D physics glue sees it: a
// rigid body or a collider (ghost object), the engine's own handle for it,
// and an optional callback for its collisions. Engine thread only.
#pragma once

#include <functional>
#include <vector>

#include "core/Ref.h"
#include "core/Vec3.h"

namespace mosaic {

class Physics3DObject;
class Physics3DWorld;

struct Physics3DCollisionInfo {
    struct CollisionPoint {
        Vec3 localPositionOnA;
        Vec3 worldPositionOnA;
        Vec3 localPositionOnB;
        Vec3 worldPositionOnB;
        Vec3 worldNormalOnB;
    };
    Physics3DObject* objA = nullptr;
    Physics3DObject* objB = nullptr;
    std::vector<CollisionPoint> collisionPointList;
};

class Physics3DObject : public Ref {
public:
    enum class PhysicsObjType { UNKNOWN = 0, RIGID_BODY = 1, COLLIDER = 2 };
    using CollisionCallbackFunc = std::function<void(const Physics3DCollisionInfo&)>;

    // Autoreleased; null without a body.
    static Physics3DObject* create(PhysicsObjType type, void* body);

    PhysicsObjType getObjType() const { return _type; }
    // The outside engine's body (rigid body) or ghost object (collider).
    void* getBody() const { return _body; }

    // Tells the world that its cached "some object has a callback" is stale.
    void setCollisionCallback(const CollisionCallbackFunc& callback);
    const CollisionCallbackFunc& getCollisionCallback() const { return _collisionCallback; }
    bool needCollisionCallback() const { return static_cast<bool>(_collisionCallback); }

    void setPhysicsWorld(Physics3DWorld* world) { _physicsWorld = world; }
    Physics3DWorld* getPhysicsWorld() const { return _physicsWorld; }

private:
    Physics3DObject() = default;

    PhysicsObjType _type = PhysicsObjType::UNKNOWN;
    void* _body = nullptr;
    CollisionCallbackFunc _collisionCallback;
    // Not retained: the world retains its objects.
    Physics3DWorld* _physicsWorld = nullptr;
};

}  // namespace mosaic
