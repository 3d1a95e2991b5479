// A navigation agent: its crowd agent and the per-frame synchronisation with
// its node.
#include "core/NavAgent.h"

#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <cmath>

#include "core/Mat4.h"
#include "core/NavMesh.h"
#include "core/Node.h"
#include "core/Quaternion.h"

namespace mosaic {

// Ties a node to one agent in a Detour crowd and keeps the two in step. joinCrowd enters the crowd
// at the node's world position and stores the agent id that the other methods depend on;
// leaveCrowd gives it back. Setters and move() only record what is wanted: preUpdate passes it to
// the crowd, and postUpdate copies the crowd's position, state and heading back to the node. The
// sync flags decide which of the two directions is active.
const std::string& NavAgent::getNavAgentComponentName() {
    static const std::string name = "___NavAgentComponent___";
    return name;
}

NavAgent* NavAgent::create(const NavAgentParam& param) {
    auto* agent = new NavAgent();
    // A refused agent has not been autoreleased yet, so it is deleted directly.
    if (!agent->initWith(param)) {
        delete agent;
        return nullptr;
    }
    agent->autorelease();
    return agent;
}

NavAgent::NavAgent() = default;

bool NavAgent::initWith(const NavAgentParam& param) {
    // Written as negated comparisons so that NaN is refused along with zero and negative sizes.
    if (!(param.radius > 0.0f) || !(param.height > 0.0f)) return false;
    _param = param;
    // Ranges of zero or less are derived from the radius: 0.5 gives a collision range of 6 and a
    // path range of 15.
    if (_param.collisionQueryRange <= 0.0f) _param.collisionQueryRange = _param.radius * 12.0f;
    if (_param.pathOptimizationRange <= 0.0f) _param.pathOptimizationRange = _param.radius * 30.0f;
    // 0xff asks for this default set. Separation is not in it, so a caller that wants
    // separationWeight to count must pass its own flags.
    if (_param.updateFlags == 0xff) {
        _param.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                             DT_CROWD_OBSTACLE_AVOIDANCE;
    }
    setName(getNavAgentComponentName());
    return true;
}

// The cast is unchecked: out must point to a dtCrowdAgentParams.
void NavAgent::copyParamsTo(void* out) const {
    auto* params = static_cast<dtCrowdAgentParams*>(out);
    *params = dtCrowdAgentParams();
    params->radius = _param.radius;
    params->height = _param.height;
    params->maxAcceleration = _param.maxAcceleration;
    params->maxSpeed = _param.maxSpeed;
    params->collisionQueryRange = _param.collisionQueryRange;
    params->pathOptimizationRange = _param.pathOptimizationRange;
    params->separationWeight = _param.separationWeight;
    params->updateFlags = _param.updateFlags;
    params->obstacleAvoidanceType = _param.obstacleAvoidanceType;
    params->queryFilterType = _param.queryFilterType;
    // A plain pointer back to this agent, without ownership; the agent must leave the crowd before
    // it is destroyed.
    params->userData = const_cast<NavAgent*>(this);
}

bool NavAgent::joinCrowd(NavMesh* navMesh, dtCrowd* crowd, dtNavMeshQuery* query) {
    if (!crowd || !_owner) return false;
    // Gives up any earlier place first, so the agent never holds two. If addAgent then fails, the
    // agent is in no crowd at all.
    leaveCrowd();
    dtCrowdAgentParams params;
    copyParamsTo(&params);
    Vec3 position;
    _owner->getNodeToWorldTransform().getTranslation(&position);
    const float point[3] = {position.x, position.y, position.z};
    // The id is negative when the crowd is full. The crowd pointer is still null at that point, so
    // the other methods treat the agent as outside.
    _agentID = crowd->addAgent(point, &params);
    if (_agentID < 0) return false;
    _navMesh = navMesh;
    _crowd = crowd;
    _navMeshQuery = query;
    _state = crowd->getAgent(_agentID)->state;
    return true;
}

// May be called repeatedly: after the first call there is no crowd left to remove from. A move()
// not yet sent stays pending for the next crowd.
void NavAgent::leaveCrowd() {
    if (_crowd && _agentID >= 0) _crowd->removeAgent(_agentID);
    _crowd = nullptr;
    _navMeshQuery = nullptr;
    _navMesh = nullptr;
    _agentID = -1;
    _state = STATE_INVALID;
}

void NavAgent::onRemove() {
    // The mesh holds the agent; it lets go here, before the owner goes.
    if (_navMesh) _navMesh->removeNavMeshAgent(this);
    Component::onRemove();
}

// Only records the request; preUpdate sends it. A second call before then replaces the first.
void NavAgent::move(const Vec3& destination, const MoveCallback& callback) {
    _destination = destination;
    _moveCallback = callback;
    _needMove = true;
}

void NavAgent::stop() {
    _needMove = false;
    if (_crowd && _agentID >= 0) _crowd->resetMoveTarget(_agentID);
}

// Like the other setters, this only marks the parameters as changed; syncToAgent then sends them
// all in one update, however many were set.
void NavAgent::setRadius(float radius) {
    _param.radius = radius;
    _paramsChanged = true;
}

void NavAgent::setHeight(float height) {
    _param.height = height;
    _paramsChanged = true;
}

void NavAgent::setMaxSpeed(float maxSpeed) {
    _param.maxSpeed = maxSpeed;
    _paramsChanged = true;
}

void NavAgent::setMaxAcceleration(float maxAcceleration) {
    _param.maxAcceleration = maxAcceleration;
    _paramsChanged = true;
}

void NavAgent::setSeparationWeight(float weight) {
    _param.separationWeight = weight;
    _paramsChanged = true;
}

Vec3 NavAgent::getCurrentVelocity() const {
    if (!_crowd || _agentID < 0) return Vec3();
    const float* velocity = _crowd->getAgent(_agentID)->vel;
    return Vec3(velocity[0], velocity[1], velocity[2]);
}

void NavAgent::syncToAgent() {
    if (!_crowd || _agentID < 0 || !_owner) return;
    dtCrowdAgent* agent = _crowd->getEditableAgent(_agentID);
    Vec3 position;
    _owner->getNodeToWorldTransform().getTranslation(&position);
    agent->npos[0] = position.x;
    agent->npos[1] = position.y;
    agent->npos[2] = position.z;
    if (_paramsChanged) {
        dtCrowdAgentParams params;
        copyParamsTo(&params);
        _crowd->updateAgentParameters(_agentID, &params);
        agent->state = _state;
        _paramsChanged = false;
    }
}

void NavAgent::syncToNode() {
    if (!_crowd || _agentID < 0 || !_owner) return;
    const dtCrowdAgent* agent = _crowd->getAgent(_agentID);
    Node* parent = _owner->getParent();
    // The crowd works in world space while the node's position is relative to its parent, so
    // results go through the parent's inverse transform. A node without a parent needs no
    // conversion.
    const Mat4 parentMatrix = parent ? parent->getWorldToNodeTransform() : Mat4::IDENTITY;
    Vec3 position;
    parentMatrix.transformPoint(Vec3(agent->npos[0], agent->npos[1], agent->npos[2]), &position);
    _owner->setPosition3D(position);
    _state = agent->state;

    // A nearly still agent keeps its heading instead of turning with every jitter. The test is per
    // axis: (0.25, 0, 0.25) does not turn the node, although its length is about 0.35.
    if (_needAutoOrientation &&
        (std::fabs(agent->vel[0]) > 0.3f || std::fabs(agent->vel[1]) > 0.3f || std::fabs(agent->vel[2]) > 0.3f)) {
        const Vec3 axis = _rotRefAxes.getNormalized();
        Vec3 direction;
        // Transformed as a direction, so the parent's position has no effect; its scale can change
        // the length, hence the normalize.
        parentMatrix.transformVector(Vec3(agent->vel[0], agent->vel[1], agent->vel[2]), &direction);
        direction.normalize();
        Vec3 rotationAxis;
        // The turn that takes the reference axis onto the direction of travel. From (0, 0, 1) to
        // (1, 0, 0) the cross product is (0, 1, 0) and the cosine 0: a quarter turn about y.
        Vec3::cross(axis, direction, &rotationAxis);
        // Rounding can push the dot product of two unit vectors just past 1, where acos returns
        // NaN.
        const float cosine = std::fmax(-1.0f, std::fmin(1.0f, Vec3::dot(axis, direction)));
        _owner->setRotationQuat(Quaternion(rotationAxis, std::acos(cosine)));
    }
}

void NavAgent::preUpdate(float dt) {
    if (_state != STATE_INVALID) {
        _totalTimeAfterMove += dt;
        if (_moveCallback) _moveCallback(this, _totalTimeAfterMove);
    }
    if ((_syncFlag & NODE_TO_AGENT) && _crowd) syncToAgent();

    // While the agent crosses an off-mesh connection the request waits, with _needMove still set,
    // until a later frame.
    if (_needMove && _crowd && _navMeshQuery && _agentID >= 0 && _state != STATE_OFFMESH) {
        _state = STATE_WALKING;
        _totalTimeAfterMove = 0.0f;
        const float destination[3] = {_destination.x, _destination.y, _destination.z};
        const dtQueryFilter* filter = _crowd->getFilter(0);
        const float* extents = _crowd->getQueryExtents();
        dtPolyRef polygon = 0;
        float nearest[3] = {destination[0], destination[1], destination[2]};
        _navMeshQuery->findNearestPoly(destination, extents, filter, &polygon, nearest);
        // polygon stays 0 when no polygon lies within the query extents of the destination. No
        // target is requested then, and the move is dropped rather than retried.
        if (polygon) _crowd->requestMoveTarget(_agentID, polygon, nearest);
        _needMove = false;
    }
}

void NavAgent::postUpdate(float) {
    if ((_syncFlag & AGENT_TO_NODE) && _crowd) syncToNode();
}

}  // namespace mosaic
