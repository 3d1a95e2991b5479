// Ties a node to a physics object: each frame the world copies the node's
// world transform to the body (scale left out) before stepping, and the
// body's simulated transform back into the node afterwards, as the sync
// flags say. The body may sit off the node by a fixed transform.
// Engine thread only.
#pragma once

#include <string>

#include "core/Component.h"
#include "core/Mat4.h"
#include "core/Quaternion.h"
#include "core/Vec3.h"

namespace mosaic {

class Physics3DDynamicsWorld;
class Physics3DObject;

class Physics3DComponent : public Component {
public:
    enum PhysicsSyncFlag { NONE = 0, NODE_TO_PHYSICS = 1, PHYSICS_TO_NODE = 2, NODE_AND_NODE = 3 };

    static const std::string& getPhysics3DComponentName();
    // Autoreleased; the object is retained.
    static Physics3DComponent* create(Physics3DObject* object, const Vec3& translateInPhysics = Vec3(),
                                      const Quaternion& rotInPhysics = Quaternion());

    void setPhysics3DObject(Physics3DObject* object);
    Physics3DObject* getPhysics3DObject() const { return _physics3DObj; }
    void setSyncFlag(PhysicsSyncFlag flag) { _syncFlag = flag; }
    PhysicsSyncFlag getSyncFlag() const { return _syncFlag; }
    // Where the body sits relative to the node.
    void setTransformInPhysics(const Vec3& translateInPhysics, const Quaternion& rotInPhysics);

    void syncNodeToPhysics();
    void syncPhysicsToNode();

    void onRemove() override;

protected:
    Physics3DComponent();
    ~Physics3DComponent() override;

    // The dynamics world a body or collider of this component is kept in
    // step with; null when there is nothing to keep in step.
    Physics3DDynamicsWorld* syncedDynamicsWorld() const;

    Physics3DObject* _physics3DObj = nullptr;
    PhysicsSyncFlag _syncFlag = NODE_AND_NODE;
    Mat4 _transformInPhysics;
    Mat4 _invTransformInPhysics;
};

}  // namespace mosaic
