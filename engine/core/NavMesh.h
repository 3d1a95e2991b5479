// A scene's navigation mesh over Recast/Detour: a tiled Detour mesh built
// from triangle geometry through a tile cache (so obstacles can be added and
// removed at run time), its query object and its crowd. Each frame the scene
// calls update: agents and obstacles are synchronised with their nodes
// around the crowd's and the tile cache's own updates. debugDraw draws the
// mesh, agents and obstacles when debug drawing is on. Engine thread only.
#pragma once

#include <memory>
#include <vector>

#include "core/Ref.h"
#include "core/Vec3.h"

class dtCrowd;
class dtNavMesh;
class dtNavMeshQuery;
class dtTileCache;
struct dtTileCacheAlloc;
struct dtTileCacheCompressor;
struct dtTileCacheMeshProcess;

namespace mosaic {

class NavAgent;
class NavMeshDebugDraw;
class NavObstacle;
class Renderer;

struct NavMeshBuildSettings {
    float cellSize = 0.3f;
    float cellHeight = 0.2f;
    float agentHeight = 2.0f;
    float agentRadius = 0.6f;
    float agentMaxClimb = 0.9f;
    float agentMaxSlope = 45.0f;  // degrees
    float regionMinSize = 8.0f;
    float regionMergeSize = 20.0f;
    float edgeMaxLength = 12.0f;
    float edgeMaxError = 1.3f;
    int tileSize = 48;  // cells
    int maxObstacles = 128;
    int maxAgents = 128;
    float maxAgentRadius = 2.0f;
};

class NavMesh : public Ref {
public:
    // Builds the mesh from triangles (three vertex indices each, counter-
    // clockwise seen from above). Autoreleased; null (with a log line) for
    // bad geometry or when Detour refuses it.
    static NavMesh* create(const std::vector<Vec3>& vertices, const std::vector<int>& triangles,
                           const NavMeshBuildSettings& settings = NavMeshBuildSettings());

    // The per-frame step.
    virtual void update(float dt);
    // Queues the debug geometry when debug drawing is on.
    virtual void debugDraw(Renderer* renderer);

    void setDebugDrawEnable(bool enable);
    bool isDebugDrawEnabled() const { return _isDebugDrawEnabled; }

    // The mesh retains what it holds. An agent or obstacle joins at its
    // owner's world position, so add the component to its node first.
    bool addNavMeshAgent(NavAgent* agent);
    void removeNavMeshAgent(NavAgent* agent);
    bool addNavMeshObstacle(NavObstacle* obstacle);
    void removeNavMeshObstacle(NavObstacle* obstacle);

    // The nearest point of the mesh within the crowd's query extents;
    // false when there is none.
    bool findNearestPoint(const Vec3& point, Vec3* nearest) const;

    dtNavMesh* getNavMesh() const { return _navMesh; }
    dtNavMeshQuery* getNavMeshQuery() const { return _navMeshQuery; }
    dtCrowd* getCrowd() const { return _crowd; }
    dtTileCache* getTileCache() const { return _tileCache; }
    const std::vector<NavAgent*>& getAgents() const { return _agentList; }
    const std::vector<NavObstacle*>& getObstacles() const { return _obstacleList; }
    NavMeshDebugDraw* getDebugDraw() const { return _debugDraw.get(); }

protected:
    NavMesh();
    ~NavMesh() override;
    bool build(const std::vector<Vec3>& vertices, const std::vector<int>& triangles,
               const NavMeshBuildSettings& settings);
    void drawObstacles();
    void drawAgents();
    void drawOffMeshConnections();

    dtNavMesh* _navMesh = nullptr;
    dtNavMeshQuery* _navMeshQuery = nullptr;
    dtCrowd* _crowd = nullptr;
    dtTileCache* _tileCache = nullptr;
    std::unique_ptr<dtTileCacheAlloc> _allocator;
    std::unique_ptr<dtTileCacheCompressor> _compressor;
    std::unique_ptr<dtTileCacheMeshProcess> _meshProcess;
    std::vector<NavAgent*> _agentList;
    std::vector<NavObstacle*> _obstacleList;
    bool _isDebugDrawEnabled = false;
    std::unique_ptr<NavMeshDebugDraw> _debugDraw;
};

}  // namespace mosaic
