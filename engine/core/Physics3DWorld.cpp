// The 3D physics world: object and component lists, the per-frame step with
// synchronisation and collision reports, debug drawing.
#include "core/Physics3DWorld.h"

#include <algorithm>

#include "core/Physics3DComponent.h"
#include "core/Physics3DDebugDrawer.h"

namespace mosaic {

// Keeps retained lists of objects and components around an owned dynamics world and drives them
// once per step. A step refreshes the ghost-pair setting if colliders came or went, pushes node
// transforms to bodies, simulates, pulls the results back and then reports contacts. Costly
// questions about the object list are answered lazily: adding or removing objects only sets flags,
// which the next step resolves. Debug drawing is separate, with a drawer that is installed in the
// dynamics world while enabled.
Physics3DWorld* Physics3DWorld::create(std::unique_ptr<Physics3DDynamicsWorld> dynamicsWorld) {
    if (!dynamicsWorld) return nullptr;
    auto* world = new Physics3DWorld();
    world->_btPhyiscsWorld = std::move(dynamicsWorld);
    world->autorelease();
    return world;
}

Physics3DWorld::Physics3DWorld() = default;

Physics3DWorld::~Physics3DWorld() {
    // The dynamics world holds a plain pointer to the drawer, and members are destroyed in reverse
    // order, so the drawer goes first. Detaching it here keeps that pointer from dangling.
    if (_btPhyiscsWorld) _btPhyiscsWorld->setDebugDrawer(nullptr);
    for (Physics3DComponent* component : _physicsComponents) component->release();
    _physicsComponents.clear();
    // Also clears each object's world pointer, since objects retained elsewhere outlive this
    // world.
    removeAllPhysics3DObjects();
}

// --- Objects and components ---

void Physics3DWorld::addPhysics3DObject(Physics3DObject* object) {
    // A duplicate is ignored, so one removal balances one retain.
    if (!object || std::find(_objects.begin(), _objects.end(), object) != _objects.end()) return;
    object->retain();
    object->setPhysicsWorld(this);
    _objects.push_back(object);
    if (object->getObjType() == Physics3DObject::PhysicsObjType::COLLIDER) _needGhostPairCallbackChecking = true;
    _collisionCheckingDirty = true;
}

void Physics3DWorld::removePhysics3DObject(Physics3DObject* object) {
    auto it = std::find(_objects.begin(), _objects.end(), object);
    if (it == _objects.end()) return;
    _objects.erase(it);
    // This may have been the last collider; stepWorld looks again before it simulates.
    if (object->getObjType() == Physics3DObject::PhysicsObjType::COLLIDER) _needGhostPairCallbackChecking = true;
    _collisionCheckingDirty = true;
    // Must precede release, which may destroy the object.
    object->setPhysicsWorld(nullptr);
    object->release();
}

void Physics3DWorld::removeAllPhysics3DObjects() {
    std::vector<Physics3DObject*> objects;
    // The member list is already empty when the releases run, so code they trigger finds no
    // half-released entries.
    objects.swap(_objects);
    for (Physics3DObject* object : objects) {
        object->setPhysicsWorld(nullptr);
        object->release();
    }
    _needGhostPairCallbackChecking = true;
    _collisionCheckingDirty = true;
}

void Physics3DWorld::addPhysics3DComponent(Physics3DComponent* component) {
    if (!component || std::find(_physicsComponents.begin(), _physicsComponents.end(), component) !=
                          _physicsComponents.end()) {
        return;
    }
    component->retain();
    _physicsComponents.push_back(component);
    // Harmless when several components share an object, as addPhysics3DObject ignores one already
    // listed.
    if (Physics3DObject* object = component->getPhysics3DObject()) addPhysics3DObject(object);
}

void Physics3DWorld::removePhysics3DComponent(Physics3DComponent* component) {
    auto it = std::find(_physicsComponents.begin(), _physicsComponents.end(), component);
    if (it == _physicsComponents.end()) return;
    // Erased before release, which may destroy the component. Its object stays in the world.
    _physicsComponents.erase(it);
    component->release();
}

// --- Stepping ---

bool Physics3DWorld::needCollisionChecking() {
    // The scan runs only after the object list or a callback has changed; other steps reuse the
    // stored answer.
    if (_collisionCheckingDirty) {
        _needCollisionChecking = std::any_of(_objects.begin(), _objects.end(),
                                             [](Physics3DObject* object) { return object->needCollisionCallback(); });
        _collisionCheckingDirty = false;
    }
    return _needCollisionChecking;
}

void Physics3DWorld::stepWorld(float dt) {
    if (!_btPhyiscsWorld) return;
    // Set when a collider is added or an object list change may have removed one, so ordinary
    // steps skip the scan.
    if (_needGhostPairCallbackChecking) {
        const bool anyCollider = std::any_of(_objects.begin(), _objects.end(), [](Physics3DObject* object) {
            return object->getObjType() == Physics3DObject::PhysicsObjType::COLLIDER;
        });
        _btPhyiscsWorld->setGhostPairCallbackInstalled(anyCollider);
        _needGhostPairCallbackChecking = false;
    }

    // Copies: a sync may remove a component from its node.
    const std::vector<Physics3DComponent*> components = _physicsComponents;
    for (Physics3DComponent* component : components) {
        // The flags are bits: NODE_AND_NODE is 3 and passes both this test and the one after the
        // simulation, while NONE passes neither.
        if ((component->getSyncFlag() & Physics3DComponent::NODE_TO_PHYSICS) && component->getPhysics3DObject() &&
            component->getOwner()) {
            component->syncNodeToPhysics();
        }
    }
    // A dt of 0.1 s would need six steps of 1/60 s, but at most three are allowed, or 0.05 s of
    // simulation.
    _btPhyiscsWorld->stepSimulation(dt, 3, 1.0f / 60.0f);
    for (Physics3DComponent* component : _physicsComponents) {
        if ((component->getSyncFlag() & Physics3DComponent::PHYSICS_TO_NODE) && component->getPhysics3DObject() &&
            component->getOwner()) {
            component->syncPhysicsToNode();
        }
    }
    // Comes after the write-back, so callbacks see nodes already at their simulated places.
    if (needCollisionChecking()) collisionChecking();
}

// A linear search by the engine's handle; null means that the body belongs to no object listed
// here.
Physics3DObject* Physics3DWorld::getPhysicsObject(const void* body) const {
    for (Physics3DObject* object : _objects) {
        if (object->getBody() == body) return object;
    }
    return nullptr;
}

void Physics3DWorld::collisionChecking() {
    for (const auto& manifold : _btPhyiscsWorld->getContactManifolds()) {
        // A pair without contact points is not reported as a collision.
        if (manifold.points.empty()) continue;
        Physics3DObject* a = getPhysicsObject(manifold.bodyA);
        Physics3DObject* b = getPhysicsObject(manifold.bodyB);
        // Both bodies must be known here, but one callback is enough for the pair to be reported.
        if (!a || !b || (!a->needCollisionCallback() && !b->needCollisionCallback())) continue;
        Physics3DCollisionInfo info;
        info.objA = a;
        info.objB = b;
        info.collisionPointList = manifold.points;
        // Copies: a callback may change either object's callback.
        const auto callbackA = a->getCollisionCallback();
        const auto callbackB = b->getCollisionCallback();
        // Both callbacks get the same info, with objA standing for bodyA. The callback of b thus
        // finds its own object in objB, and one function set on both objects runs twice.
        if (callbackA) callbackA(info);
        if (callbackB) callbackB(info);
    }
}

// --- Debug drawing ---

bool Physics3DWorld::isDebugDrawEnabled() const {
    return _btPhyiscsWorld && _btPhyiscsWorld->getDebugDrawer() != nullptr;
}

void Physics3DWorld::setDebugDrawEnable(bool enable) {
    if (!_btPhyiscsWorld) return;
    // Created on first enable and kept afterwards: disabling only detaches it, and
    // isDebugDrawEnabled goes by what is installed.
    if (enable && !_debugDrawer) _debugDrawer = std::make_unique<Physics3DDebugDrawer>();
    _btPhyiscsWorld->setDebugDrawer(enable ? _debugDrawer.get() : nullptr);
}

void Physics3DWorld::debugDraw(Renderer* renderer) {
    if (!_debugDrawer || !_btPhyiscsWorld) return;
    // The lines are gathered anew on each call; without this they would pile up on those of
    // earlier frames.
    _debugDrawer->clear();
    _btPhyiscsWorld->debugDrawWorld();
    _debugDrawer->draw(renderer);
}

}  // namespace mosaic
