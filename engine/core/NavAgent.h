// A navigation agent: a component that walks its owner node over the
// scene's navigation mesh as one agent of its Detour crowd. The mesh keeps
// the node and the crowd agent in step each frame (see NavMesh::update).
// Engine thread only.
#pragma once

#include <functional>
#include <string>

#include "core/Component.h"
#include "core/Vec3.h"

class dtCrowd;
class dtNavMeshQuery;

namespace mosaic {

class NavMesh;

struct NavAgentParam {
    float radius = 0.6f;
    float height = 2.0f;
    float maxAcceleration = 8.0f;
    float maxSpeed = 3.5f;
    // 0: 12 radii.
    float collisionQueryRange = 0.0f;
    // 0: 30 radii.
    float pathOptimizationRange = 0.0f;
    float separationWeight = 2.0f;
    // Detour's crowd update flags; 0xff: anticipate turns, optimise the path
    // by sight and topology, avoid obstacles.
    unsigned char updateFlags = 0xff;
    unsigned char obstacleAvoidanceType = 3;
    unsigned char queryFilterType = 0;
};

class NavAgent : public Component {
public:
    enum NavAgentSyncFlag { NONE = 0, NODE_TO_AGENT = 1, AGENT_TO_NODE = 2, NODE_AND_NODE = 3 };
    // Crowd agent states.
    enum State : unsigned char { STATE_INVALID = 0, STATE_WALKING = 1, STATE_OFFMESH = 2 };
    // Called every frame while the agent is valid, with the time since its
    // last move request.
    using MoveCallback = std::function<void(NavAgent* agent, float totalTimeAfterMove)>;

    static const std::string& getNavAgentComponentName();
    // Autoreleased.
    static NavAgent* create(const NavAgentParam& param);

    // Asks the crowd, at the next update, to walk to the nearest point of
    // the mesh to the destination.
    void move(const Vec3& destination, const MoveCallback& callback = nullptr);
    // Drops the current move target.
    void stop();

    void setRadius(float radius);
    float getRadius() const { return _param.radius; }
    void setHeight(float height);
    float getHeight() const { return _param.height; }
    void setMaxSpeed(float maxSpeed);
    float getMaxSpeed() const { return _param.maxSpeed; }
    void setMaxAcceleration(float maxAcceleration);
    void setSeparationWeight(float weight);
    void setSyncFlag(NavAgentSyncFlag flag) { _syncFlag = flag; }
    NavAgentSyncFlag getSyncFlag() const { return _syncFlag; }
    void setAutoOrientation(bool on) { _needAutoOrientation = on; }
    // The node's axis that is turned towards the walking direction.
    void setOrientationRefAxes(const Vec3& axis) { _rotRefAxes = axis; }

    Vec3 getCurrentVelocity() const;
    unsigned char getState() const { return _state; }
    int getAgentID() const { return _agentID; }
    const Vec3& getDestination() const { return _destination; }

    void onRemove() override;

private:
    friend class NavMesh;

    NavAgent();
    bool initWith(const NavAgentParam& param);
    // Joins the crowd at the owner's world position.
    bool joinCrowd(NavMesh* navMesh, dtCrowd* crowd, dtNavMeshQuery* query);
    void leaveCrowd();
    void preUpdate(float dt);
    void postUpdate(float dt);
    void syncToAgent();
    void syncToNode();
    void copyParamsTo(void* crowdAgentParams) const;

    NavMesh* _navMesh = nullptr;
    dtCrowd* _crowd = nullptr;
    dtNavMeshQuery* _navMeshQuery = nullptr;
    NavAgentParam _param;
    Vec3 _destination;
    int _agentID = -1;
    unsigned char _state = STATE_INVALID;
    NavAgentSyncFlag _syncFlag = NODE_AND_NODE;
    bool _needAutoOrientation = true;
    Vec3 _rotRefAxes{0.0f, 0.0f, -1.0f};
    bool _needMove = false;
    bool _paramsChanged = false;
    float _totalTimeAfterMove = 0.0f;
    MoveCallback _moveCallback;
};

}  // namespace mosaic
