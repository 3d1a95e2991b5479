// A navigation obstacle and its synchronisation with its node.
#include "core/NavObstacle.h"

#include <DetourTileCache.h>

#include "core/Mat4.h"
#include "core/NavMesh.h"
#include "core/Node.h"
#include "core/Vec3.h"

namespace mosaic {

// Keeps a cylinder in a Detour tile cache and its owner node in the same place. joinTileCache adds
// the cylinder at the owner's world position and records the reference that later calls look up;
// leaveTileCache removes it and clears that state. In between, preUpdate pushes node changes into
// the cache and postUpdate copies the cylinder back to the node, each only if its bit of _syncFlag
// is set.
const std::string& NavObstacle::getNavObstacleComponentName() {
    static const std::string name = "___NavObstacleComponent___";
    return name;
}

NavObstacle* NavObstacle::create(float radius, float height) {
    // The negated comparisons also refuse NaN, which a plain "radius <= 0" would let through.
    if (!(radius > 0.0f) || !(height > 0.0f)) return nullptr;
    auto* obstacle = new NavObstacle();
    obstacle->_radius = radius;
    obstacle->_height = height;
    obstacle->setName(getNavObstacleComponentName());
    obstacle->autorelease();
    return obstacle;
}

bool NavObstacle::joinTileCache(NavMesh* navMesh, dtTileCache* tileCache) {
    if (!tileCache || !_owner) return false;
    leaveTileCache();
    Vec3 position;
    _owner->getNodeToWorldTransform().getTranslation(&position);
    const float point[3] = {position.x, position.y, position.z};
    dtObstacleRef ref = 0;
    if (dtStatusFailed(tileCache->addObstacle(point, _radius, _height, &ref))) return false;
    _navMesh = navMesh;
    _tileCache = tileCache;
    _obstacleID = ref;
    return true;
}

void NavObstacle::leaveTileCache() {
    if (_tileCache && _obstacleID) _tileCache->removeObstacle(_obstacleID);
    _tileCache = nullptr;
    _navMesh = nullptr;
    _obstacleID = 0;
}

void NavObstacle::onRemove() {
    if (_navMesh) _navMesh->removeNavMeshObstacle(this);
    Component::onRemove();
}

void NavObstacle::preUpdate(float) {
    if (!(_syncFlag & NODE_TO_OBSTACLE) || !_tileCache || !_owner) return;
    const dtTileCacheObstacle* obstacle = _tileCache->getObstacleByRef(_obstacleID);
    if (!obstacle) return;
    Vec3 position;
    _owner->getNodeToWorldTransform().getTranslation(&position);
    const float* current = obstacle->cylinder.pos;
    // Exact equality is enough because the cylinder holds the floats passed to addObstacle;
    // without this early return a still obstacle would be removed and added again on each update.
    if (position.x == current[0] && position.y == current[1] && position.z == current[2] &&
        obstacle->cylinder.radius == _radius && obstacle->cylinder.height == _height) {
        return;
    }
    _tileCache->removeObstacle(_obstacleID);
    const float point[3] = {position.x, position.y, position.z};
    dtObstacleRef ref = 0;
    _obstacleID = dtStatusSucceed(_tileCache->addObstacle(point, _radius, _height, &ref)) ? ref : 0;
}

void NavObstacle::postUpdate(float) {
    if (!(_syncFlag & OBSTACLE_TO_NODE) || !_tileCache || !_owner) return;
    const dtTileCacheObstacle* obstacle = _tileCache->getObstacleByRef(_obstacleID);
    if (!obstacle) return;
    Vec3 position(obstacle->cylinder.pos[0], obstacle->cylinder.pos[1], obstacle->cylinder.pos[2]);
    // The cylinder is in world space while setPosition3D takes parent space; without a parent the
    // two are the same.
    if (Node* parent = _owner->getParent()) parent->getWorldToNodeTransform().transformPoint(&position);
    _owner->setPosition3D(position);
    _radius = obstacle->cylinder.radius;
    _height = obstacle->cylinder.height;
}

}  // namespace mosaic
