// The component that keeps a node and its physics object in step.
#include "core/Physics3DComponent.h"

#include "core/Node.h"
#include "core/Physics3DObject.h"
#include "core/Physics3DWorld.h"
#include "core/RetainedSlot.h"

namespace mosaic {

namespace {

// The simulation knows no scale: the three axis columns become unit length.
void normaliseAxes(Mat4* m) {
    // Axis i lies in m[4i] to m[4i+2], so column 1 is m[4], m[5], m[6]. An axis (0, 2, 0) becomes
    // (0, 1, 0), while the translation in m[12] to m[14] is left as it was.
    for (int column = 0; column < 3; ++column) {
        Vec3 axis(m->m[column * 4], m->m[column * 4 + 1], m->m[column * 4 + 2]);
        axis.normalize();
        m->m[column * 4] = axis.x;
        m->m[column * 4 + 1] = axis.y;
        m->m[column * 4 + 2] = axis.z;
    }
}

}  // namespace

const std::string& Physics3DComponent::getPhysics3DComponentName() {
    static const std::string name = "___Physics3DComponent___";
    return name;
}

Physics3DComponent* Physics3DComponent::create(Physics3DObject* object, const Vec3& translateInPhysics,
                                               const Quaternion& rotInPhysics) {
    auto* component = new Physics3DComponent();
    component->setName(getPhysics3DComponentName());
    component->setPhysics3DObject(object);
    component->setTransformInPhysics(translateInPhysics, rotInPhysics);
    component->autorelease();
    return component;
}

Physics3DComponent::Physics3DComponent() = default;

// Balances the reference taken in setPhysics3DObject.
Physics3DComponent::~Physics3DComponent() {
    if (_physics3DObj) _physics3DObj->release();
}

// Changes only this component's reference. The object joins a world through addPhysics3DComponent
// or addPhysics3DObject, not here.
void Physics3DComponent::setPhysics3DObject(Physics3DObject* object) {
    setRetained(_physics3DObj, object);
}

void Physics3DComponent::setTransformInPhysics(const Vec3& translateInPhysics, const Quaternion& rotInPhysics) {
    Mat4 translation;
    Mat4 rotation;
    Mat4::createTranslation(translateInPhysics, &translation);
    Mat4::createRotation(rotInPhysics, &rotation);
    // Rotation applies first, so the offset runs along the node's axes and is not turned by
    // rotInPhysics: with (0, 1, 0) the body's origin sits at (0, 1, 0) whatever the rotation.
    _transformInPhysics = translation * rotation;
    // Kept beside the forward transform because syncPhysicsToNode needs it on each call; the two
    // must change together.
    _invTransformInPhysics = _transformInPhysics.getInverse();
}

void Physics3DComponent::onRemove() {
    // The component keeps no world pointer and reaches the world through its object. The call
    // drops the world's reference to the component, but the object stays in the world.
    if (_physics3DObj && _physics3DObj->getPhysicsWorld()) {
        _physics3DObj->getPhysicsWorld()->removePhysics3DComponent(this);
    }
    Component::onRemove();
}

Physics3DDynamicsWorld* Physics3DComponent::syncedDynamicsWorld() const {
    if (!_physics3DObj || !_owner) return nullptr;
    const auto type = _physics3DObj->getObjType();
    // Letting only these two types through allows syncNodeToPhysics to treat whatever is not a
    // rigid body as a collider.
    if (type != Physics3DObject::PhysicsObjType::RIGID_BODY && type != Physics3DObject::PhysicsObjType::COLLIDER) {
        return nullptr;
    }
    Physics3DWorld* world = _physics3DObj->getPhysicsWorld();
    return world ? world->getDynamicsWorld() : nullptr;
}

void Physics3DComponent::syncNodeToPhysics() {
    Physics3DDynamicsWorld* dynamics = syncedDynamicsWorld();
    if (!dynamics) return;

    Mat4 transform = _owner->getNodeToWorldTransform();
    // Must come before the offset is applied, or the node's scale would stretch it: at scale 2, an
    // offset of 1 would put the body 2 away.
    normaliseAxes(&transform);
    transform = transform * _transformInPhysics;
    if (_physics3DObj->getObjType() == Physics3DObject::PhysicsObjType::RIGID_BODY) {
        dynamics->setMotionStateTransform(_physics3DObj->getBody(), transform);
    } else {
        dynamics->setGhostObjectTransform(_physics3DObj->getBody(), transform);
    }
}

void Physics3DComponent::syncPhysicsToNode() {
    Physics3DDynamicsWorld* dynamics = syncedDynamicsWorld();
    if (!dynamics) return;

    Node* parent = _owner->getParent();
    // The simulated transform is in world space, but a node's position and rotation are relative
    // to its parent. With an unscaled, unrotated parent at x = 10, a body at x = 12 gives 2.
    const Mat4 parentInverse = parent ? parent->getNodeToWorldTransform().getInverse() : Mat4::IDENTITY;
    Mat4 transform = parentInverse * dynamics->getWorldTransform(_physics3DObj->getBody());
    // The parent's inverse may have brought its inverse scale into the axes.
    normaliseAxes(&transform);
    // The body is node * offset, so the node is body * inverse offset.
    transform = transform * _invTransformInPhysics;
    Vec3 translation;
    Quaternion rotation;
    // Scale is not asked for, so only position and rotation are written to the node.
    transform.decompose(nullptr, &rotation, &translation);
    rotation.normalize();
    _owner->setPosition3D(translation);
    _owner->setRotationQuat(rotation);
}

}  // namespace mosaic
