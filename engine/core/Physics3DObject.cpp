// A physics object of the 3D physics glue.
#include "core/Physics3DObject.h"

#include "core/Physics3DWorld.h"

namespace mosaic {

// Wraps an outside body of known type in a reference-counted object; changing its callback later
// marks the collision cache stale in the world it has joined, if any.
Physics3DObject* Physics3DObject::create(PhysicsObjType type, void* body) {
    if (!body || type == PhysicsObjType::UNKNOWN) return nullptr;
    auto* object = new Physics3DObject();
    object->_type = type;
    object->_body = body;
    object->autorelease();
    return object;
}

void Physics3DObject::setCollisionCallback(const CollisionCallbackFunc& callback) {
    _collisionCallback = callback;
    if (_physicsWorld) _physicsWorld->setCollisionListDirty();
}

}  // namespace mosaic
