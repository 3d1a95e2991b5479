// A navigation obstacle: a component whose owner node stands on the scene's
// navigation mesh as a cylinder the crowd walks around (an obstacle of the
// mesh's Detour tile cache). Engine thread only.
#pragma once

#include <string>

#include "core/Component.h"

class dtTileCache;

namespace mosaic {

class NavMesh;

class NavObstacle : public Component {
public:
    enum NavObstacleSyncFlag { NONE = 0, NODE_TO_OBSTACLE = 1, OBSTACLE_TO_NODE = 2, NODE_AND_NODE = 3 };

    static const std::string& getNavObstacleComponentName();
    // Autoreleased.
    static NavObstacle* create(float radius, float height);

    void setRadius(float radius) { _radius = radius; }
    float getRadius() const { return _radius; }
    void setHeight(float height) { _height = height; }
    float getHeight() const { return _height; }
    void setSyncFlag(NavObstacleSyncFlag flag) { _syncFlag = flag; }
    NavObstacleSyncFlag getSyncFlag() const { return _syncFlag; }
    // The tile cache's reference; 0 while not on a mesh.
    unsigned int getObstacleID() const { return _obstacleID; }

    void onRemove() override;

private:
    friend class NavMesh;

    NavObstacle() = default;
    bool joinTileCache(NavMesh* navMesh, dtTileCache* tileCache);
    void leaveTileCache();
    void preUpdate(float dt);
    void postUpdate(float dt);

    NavMesh* _navMesh = nullptr;
    dtTileCache* _tileCache = nullptr;
    float _radius = 0.0f;
    float _height = 0.0f;
    unsigned int _obstacleID = 0;
    NavObstacleSyncFlag _syncFlag = NODE_AND_NODE;
};

}  // namespace mosaic
