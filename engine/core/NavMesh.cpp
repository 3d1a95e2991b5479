// The navigation mesh: building a tile cache and its Detour mesh from
// triangles, the per-frame step and the debug drawing.
#include "core/NavMesh.h"

#include <DebugDraw.h>
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourDebugDraw.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "core/NavAgent.h"
#include "core/NavMeshDebugDraw.h"
#include "core/NavObstacle.h"

namespace mosaic {

namespace {

// Tile layers are kept as they are: the tile cache lives in memory only.
struct PlainCompressor : public dtTileCacheCompressor {
    // The bound is exact, since compress copies the bytes unchanged; Detour sizes its output
    // buffer from this value.
    int maxCompressedSize(const int bufferSize) override { return bufferSize; }
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxCompressedSize, int* compressedSize) override {
        // The copy is refused before a byte is written, so a short output buffer is left untouched
        // and compressedSize keeps its old value.
        if (bufferSize > maxCompressedSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(compressed, buffer, static_cast<size_t>(bufferSize));
        *compressedSize = bufferSize;
        return DT_SUCCESS;
    }
    dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                        const int maxBufferSize, int* bufferSize) override {
        // Mirrors compress: here the stored size is what must fit into the caller's buffer.
        if (compressedSize > maxBufferSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(buffer, compressed, static_cast<size_t>(compressedSize));
        *bufferSize = compressedSize;
        return DT_SUCCESS;
    }
};

// Every walkable polygon gets area 0 and flag 1, which the crowd's default
// filter includes.
struct WalkableMeshProcess : public dtTileCacheMeshProcess {
    void process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) override {
        for (int i = 0; i < params->polyCount; ++i) {
            // Areas other than the tile cache's walkable one keep their number; only that one is
            // remapped to 0.
            if (polyAreas[i] == DT_TILECACHE_WALKABLE_AREA) polyAreas[i] = 0;
            // A polygon whose flags are 0 matches no include mask, so Detour's queries would skip
            // it and agents could not stand on it.
            polyFlags[i] = 1;
        }
    }
};

// An average, not a limit for one tile: build multiplies it by the tile count to size a pool that
// all tiles share. A tile with six layers is fine while others use fewer; once the pool is empty,
// addTile fails and so does the build.
constexpr int kExpectedLayersPerTile = 4;
// With 4 layers each, 4096 tiles give 16384 mesh tiles, exactly the 14 tile bits that build allows
// at most. Raising either constant breaks that fit.
constexpr int kMaxTiles = 4096;

// Rounds up and leaves exact powers alone: 24 gives 32, 32 gives 32, and anything below 2 gives 1.
int nextPowerOfTwo(int value) {
    int power = 1;
    while (power < value) power <<= 1;
    return power;
}

// Counts the halvings until 1 is left: 32 gives 5. After nextPowerOfTwo the result is exact, so
// the pair yields the bits needed to number that many tiles.
int log2Floor(int value) {
    int bits = 0;
    while (value > 1) {
        value >>= 1;
        ++bits;
    }
    return bits;
}

}  // namespace

NavMesh::NavMesh() = default;

// Also runs on a half-built mesh when create gives up, so each Detour pointer may still be null,
// which the dtFree functions accept. Agents and obstacles leave first, while the crowd and tile
// cache they joined still exist. The allocator, compressor and mesh process are members, destroyed
// after this body, so they outlive the tile cache that points to them.
NavMesh::~NavMesh() {
    for (NavAgent* agent : _agentList) {
        agent->leaveCrowd();
        agent->release();
    }
    for (NavObstacle* obstacle : _obstacleList) {
        obstacle->leaveTileCache();
        obstacle->release();
    }
    dtFreeCrowd(_crowd);
    dtFreeNavMeshQuery(_navMeshQuery);
    dtFreeNavMesh(_navMesh);
    dtFreeTileCache(_tileCache);
}

NavMesh* NavMesh::create(const std::vector<Vec3>& vertices, const std::vector<int>& triangles,
                         const NavMeshBuildSettings& settings) {
    auto* navMesh = new NavMesh();
    // A failed build may stop at any step; deleting the object lets the destructor release
    // whatever had been allocated by then.
    if (!navMesh->build(vertices, triangles, settings)) {
        delete navMesh;
        return nullptr;
    }
    navMesh->autorelease();
    return navMesh;
}

bool NavMesh::build(const std::vector<Vec3>& vertices, const std::vector<int>& triangles,
                    const NavMeshBuildSettings& s) {
    // --- Checking the geometry ---
    if (vertices.empty() || triangles.empty() || triangles.size() % 3 != 0) {
        mosaic::log("NavMesh::create error: no triangles");
        return false;
    }
    // Recast indexes the vertex array with these values without checking them, so a negative or
    // too large index has to be stopped here.
    for (int index : triangles) {
        if (index < 0 || static_cast<size_t>(index) >= vertices.size()) {
            mosaic::log("NavMesh::create error: triangle index %d out of range", index);
            return false;
        }
    }
    // The negated comparisons also reject NaN. The upper limit on tileSize keeps layer widths and
    // heights within the unsigned char fields of the layer header filled below.
    if (!(s.cellSize > 0.0f) || !(s.cellHeight > 0.0f) || s.tileSize < 8 || s.tileSize > 250 ||
        s.maxObstacles <= 0 || s.maxAgents <= 0) {
        mosaic::log("NavMesh::create error: bad build settings");
        return false;
    }
    std::vector<float> points;
    points.reserve(vertices.size() * 3);
    // The bounds start from the first vertex, which the loop then checks for finiteness like the
    // others.
    float bmin[3] = {vertices[0].x, vertices[0].y, vertices[0].z};
    float bmax[3] = {bmin[0], bmin[1], bmin[2]};
    for (const Vec3& v : vertices) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
            mosaic::log("NavMesh::create error: vertex not finite");
            return false;
        }
        const float p[3] = {v.x, v.y, v.z};
        dtVmin(bmin, p);
        dtVmax(bmax, p);
        // Recast takes a flat float array, three per vertex, so the triangle indices stay valid
        // for it.
        points.insert(points.end(), p, p + 3);
    }

    // Recast turns the extent in cells into an int: keep it far from the limit.
    const float cellsX = (bmax[0] - bmin[0]) / s.cellSize;
    const float cellsZ = (bmax[2] - bmin[2]) / s.cellSize;
    // Written as a negation so that an extent that overflowed to infinity, or became NaN, fails
    // too.
    if (!(cellsX < 1e7f) || !(cellsZ < 1e7f)) {
        mosaic::log("NavMesh::create error: the geometry is too large");
        return false;
    }
    int gridWidth = 0;
    int gridHeight = 0;
    rcCalcGridSize(bmin, bmax, s.cellSize, &gridWidth, &gridHeight);
    // Rounds up, so a partly filled last tile still counts: 100 cells with tiles of 48 give (100 +
    // 47) / 48 = 3.
    const int tilesX = (gridWidth + s.tileSize - 1) / s.tileSize;
    const int tilesY = (gridHeight + s.tileSize - 1) / s.tileSize;
    // Geometry with no extent along x or z gives 0 cells and so 0 tiles, and is refused here. The
    // product is taken as long long because two large int counts could overflow.
    if (tilesX <= 0 || tilesY <= 0 || static_cast<long long>(tilesX) * tilesY > kMaxTiles) {
        mosaic::log("NavMesh::create error: %d x %d tiles", tilesX, tilesY);
        return false;
    }

    rcConfig config{};
    config.cs = s.cellSize;
    config.ch = s.cellHeight;
    config.walkableSlopeAngle = s.agentMaxSlope;
    // From here sizes turn from world units into cells, rounded to the cautious side: height and
    // radius up, climb down. With the defaults, 2.0 / 0.2 gives 10 cells of height, 0.9 / 0.2 =
    // 4.5 gives 4 of climb, and 0.6 / 0.3 gives 2 of radius.
    config.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / config.ch));
    config.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / config.ch));
    config.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / config.cs));
    config.maxEdgeLen = static_cast<int>(s.edgeMaxLength / s.cellSize);
    config.maxSimplificationError = s.edgeMaxError;
    // The setting is the side of a square in cells, the config wants its area: 8 becomes 64, and
    // the merge size 20 becomes 400.
    config.minRegionArea = static_cast<int>(s.regionMinSize * s.regionMinSize);
    config.mergeRegionArea = static_cast<int>(s.regionMergeSize * s.regionMergeSize);
    config.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    config.tileSize = s.tileSize;
    // Each tile is rasterised with a margin wider than the erosion radius, so that its edge is
    // worked out from the neighbouring geometry as well. With a radius of 2 cells the border is 5,
    // and a 48-cell tile is rasterised as 58 by 58.
    config.borderSize = config.walkableRadius + 3;
    config.width = config.tileSize + config.borderSize * 2;
    config.height = config.tileSize + config.borderSize * 2;

    // --- The tile cache and the Detour mesh ---
    _allocator = std::make_unique<dtTileCacheAlloc>();
    _compressor = std::make_unique<PlainCompressor>();
    _meshProcess = std::make_unique<WalkableMeshProcess>();

    dtTileCacheParams cacheParams{};
    dtVcopy(cacheParams.orig, bmin);
    cacheParams.cs = config.cs;
    cacheParams.ch = config.ch;
    cacheParams.width = config.tileSize;
    cacheParams.height = config.tileSize;
    // Unlike rcConfig, the tile cache takes the agent's height, radius and climb in world units.
    cacheParams.walkableHeight = s.agentHeight;
    cacheParams.walkableRadius = s.agentRadius;
    cacheParams.walkableClimb = s.agentMaxClimb;
    cacheParams.maxSimplificationError = s.edgeMaxError;
    cacheParams.maxTiles = tilesX * tilesY * kExpectedLayersPerTile;
    cacheParams.maxObstacles = s.maxObstacles;

    _tileCache = dtAllocTileCache();
    if (!_tileCache ||
        dtStatusFailed(_tileCache->init(&cacheParams, _allocator.get(), _compressor.get(), _meshProcess.get()))) {
        mosaic::log("NavMesh::create error: tile cache refused");
        return false;
    }

    // A 32-bit polygon reference holds a salt, a tile index and a polygon index. Tile and polygon
    // share 22 bits here, leaving 10 for the salt, the fewest Detour accepts. For 3 x 2 tiles: 24
    // layers round up to 32, so 5 tile bits, 32 tiles and 1 << 17 polygons per tile. At the 14-bit
    // maximum 256 polygons per tile remain.
    const int tileBits = std::min(log2Floor(nextPowerOfTwo(tilesX * tilesY * kExpectedLayersPerTile)), 14);
    dtNavMeshParams meshParams{};
    // Origin and tile size must match those of the tile cache, since both address a tile by the
    // same tx and ty.
    dtVcopy(meshParams.orig, bmin);
    meshParams.tileWidth = config.tileSize * config.cs;
    meshParams.tileHeight = config.tileSize * config.cs;
    meshParams.maxTiles = 1 << tileBits;
    meshParams.maxPolys = 1 << (22 - tileBits);
    _navMesh = dtAllocNavMesh();
    if (!_navMesh || dtStatusFailed(_navMesh->init(&meshParams))) {
        mosaic::log("NavMesh::create error: navigation mesh refused");
        return false;
    }

    // --- Rasterising each tile into tile-cache layers ---
    rcContext context(false);
    const int triangleCount = static_cast<int>(triangles.size() / 3);
    // One buffer serves all tiles; it holds an area per triangle of the whole input, not per tile.
    std::vector<unsigned char> areas(static_cast<size_t>(triangleCount));
    for (int ty = 0; ty < tilesY; ++ty) {
        for (int tx = 0; tx < tilesX; ++tx) {
            rcConfig tile = config;
            const float tileWorld = config.tileSize * config.cs;
            // The tile's own square comes first, then the border is added on all four sides. With
            // the defaults a tile is 48 * 0.3 = 14.4 wide, so tile 1 spans 14.4 to 28.8 from the
            // origin and is widened by 1.5 to 12.9 and 30.3. The vertical range is that of the
            // whole geometry and gets no border.
            tile.bmin[0] = bmin[0] + tx * tileWorld;
            tile.bmin[1] = bmin[1];
            tile.bmin[2] = bmin[2] + ty * tileWorld;
            tile.bmax[0] = bmin[0] + (tx + 1) * tileWorld;
            tile.bmax[1] = bmax[1];
            tile.bmax[2] = bmin[2] + (ty + 1) * tileWorld;
            tile.bmin[0] -= config.borderSize * config.cs;
            tile.bmin[2] -= config.borderSize * config.cs;
            tile.bmax[0] += config.borderSize * config.cs;
            tile.bmax[2] += config.borderSize * config.cs;

            rcHeightfield* solid = rcAllocHeightfield();
            rcCompactHeightfield* compact = rcAllocCompactHeightfield();
            rcHeightfieldLayerSet* layers = rcAllocHeightfieldLayerSet();
            // From here ok carries the first failure past the remaining steps to the common
            // clean-up, so no step returns early and leaks the three Recast objects.
            bool ok = solid && compact && layers &&
                      rcCreateHeightfield(&context, *solid, tile.width, tile.height, tile.bmin, tile.bmax, tile.cs,
                                          tile.ch);
            if (ok) {
                // rcMarkWalkableTriangles writes only the triangles that are flat enough, so the
                // rest must already be 0, meaning not walkable.
                std::fill(areas.begin(), areas.end(), 0);
                rcMarkWalkableTriangles(&context, tile.walkableSlopeAngle, points.data(),
                                        static_cast<int>(vertices.size()), triangles.data(), triangleCount,
                                        areas.data());
                ok = rcRasterizeTriangles(&context, points.data(), static_cast<int>(vertices.size()), triangles.data(),
                                          areas.data(), triangleCount, *solid, tile.walkableClimb);
            }
            if (ok) {
                // The order matters: the first filter makes low steps walkable again, and the two
                // after it take away ledges and places without headroom. Run later, it could
                // restore spans that had not been tested.
                rcFilterLowHangingWalkableObstacles(&context, tile.walkableClimb, *solid);
                rcFilterLedgeSpans(&context, tile.walkableHeight, tile.walkableClimb, *solid);
                rcFilterWalkableLowHeightSpans(&context, tile.walkableHeight, *solid);
                // Erosion pulls the walkable area back from walls and edges by the agent's radius,
                // so that paths can treat the agent as a point. It must precede the layers, which
                // copy the areas and cut off the border.
                ok = rcBuildCompactHeightfield(&context, tile.walkableHeight, tile.walkableClimb, *solid, *compact) &&
                     rcErodeWalkableArea(&context, tile.walkableRadius, *compact) &&
                     rcBuildHeightfieldLayers(&context, *compact, tile.borderSize, tile.walkableHeight, *layers);
            }
            // Floors that overlap in height, such as a bridge and the ground below it, come out as
            // separate layers, told apart by tlayer. A tile without walkable ground has no layers
            // and is not an error.
            for (int i = 0; ok && i < layers->nlayers; ++i) {
                const rcHeightfieldLayer& layer = layers->layers[i];
                dtTileCacheLayerHeader header{};
                header.magic = DT_TILECACHE_MAGIC;
                header.version = DT_TILECACHE_VERSION;
                header.tx = tx;
                header.ty = ty;
                header.tlayer = i;
                dtVcopy(header.bmin, layer.bmin);
                dtVcopy(header.bmax, layer.bmax);
                header.width = static_cast<unsigned char>(layer.width);
                header.height = static_cast<unsigned char>(layer.height);
                // The min and max fields bound the usable cells within the layer; hmin and hmax
                // bound its heights.
                header.minx = static_cast<unsigned char>(layer.minx);
                header.maxx = static_cast<unsigned char>(layer.maxx);
                header.miny = static_cast<unsigned char>(layer.miny);
                header.maxy = static_cast<unsigned char>(layer.maxy);
                header.hmin = static_cast<unsigned short>(layer.hmin);
                header.hmax = static_cast<unsigned short>(layer.hmax);
                unsigned char* data = nullptr;
                int dataSize = 0;
                // With DT_COMPRESSEDTILE_FREE_DATA the tile cache takes over the buffer, but only
                // when addTile succeeds. After a failure it is still owned here and is freed
                // below; data is null if the layer could not be built at all, which dtFree
                // accepts.
                ok = dtStatusSucceed(dtBuildTileCacheLayer(_compressor.get(), &header, layer.heights, layer.areas,
                                                           layer.cons, &data, &dataSize)) &&
                     dtStatusSucceed(_tileCache->addTile(data, dataSize, DT_COMPRESSEDTILE_FREE_DATA, nullptr));
                if (!ok) dtFree(data);
            }
            // Reached on success and failure alike, before the return below; the free functions
            // accept null for an allocation that failed.
            rcFreeHeightfieldLayerSet(layers);
            rcFreeCompactHeightfield(compact);
            rcFreeHeightField(solid);
            if (!ok) {
                mosaic::log("NavMesh::create error: tile %d, %d cannot be built", tx, ty);
                return false;
            }
            // Runs once all layers of this position are in the cache, since it builds mesh tiles
            // from those it finds there. Doing it here means that create returns a mesh ready for
            // queries, without waiting for update.
            _tileCache->buildNavMeshTilesAt(tx, ty, _navMesh);
        }
    }

    // Both need the initialised Detour mesh. 2048 is the size of the query's search node pool,
    // which limits how far one path search can spread. The crowd derives its query extents, used
    // by findNearestPoint, from maxAgentRadius.
    _navMeshQuery = dtAllocNavMeshQuery();
    _crowd = dtAllocCrowd();
    if (!_navMeshQuery || dtStatusFailed(_navMeshQuery->init(_navMesh, 2048)) || !_crowd ||
        !_crowd->init(s.maxAgents, s.maxAgentRadius, _navMesh)) {
        mosaic::log("NavMesh::create error: query or crowd refused");
        return false;
    }
    _debugDraw = std::make_unique<NavMeshDebugDraw>();
    return true;
}

// --- Agents and obstacles ---

bool NavMesh::addNavMeshAgent(NavAgent* agent) {
    // Null and an agent already held are refused without a log line; the search keeps an agent
    // from taking two crowd slots and two references.
    if (!agent || std::find(_agentList.begin(), _agentList.end(), agent) != _agentList.end()) return false;
    if (!agent->joinCrowd(this, _crowd, _navMeshQuery)) {
        mosaic::log("NavMesh::addNavMeshAgent error: the agent has no owner or the crowd is full");
        return false;
    }
    // Retained only after joining, so a refused agent keeps its reference count and the list holds
    // only agents that joined.
    agent->retain();
    _agentList.push_back(agent);
    return true;
}

void NavMesh::removeNavMeshAgent(NavAgent* agent) {
    auto it = std::find(_agentList.begin(), _agentList.end(), agent);
    // An agent that is not held here, null included, is ignored, so calling this twice does no
    // harm to the count.
    if (it == _agentList.end()) return;
    // The release comes last because it may destroy the agent, and leaveCrowd still needs it.
    _agentList.erase(it);
    agent->leaveCrowd();
    agent->release();
}

bool NavMesh::addNavMeshObstacle(NavObstacle* obstacle) {
    // Follows addNavMeshAgent: no null, no duplicates, and a reference is taken only after the
    // tile cache has accepted the obstacle.
    if (!obstacle || std::find(_obstacleList.begin(), _obstacleList.end(), obstacle) != _obstacleList.end()) {
        return false;
    }
    if (!obstacle->joinTileCache(this, _tileCache)) {
        mosaic::log("NavMesh::addNavMeshObstacle error: the obstacle has no owner or the tile cache is full");
        return false;
    }
    obstacle->retain();
    _obstacleList.push_back(obstacle);
    return true;
}

void NavMesh::removeNavMeshObstacle(NavObstacle* obstacle) {
    auto it = std::find(_obstacleList.begin(), _obstacleList.end(), obstacle);
    if (it == _obstacleList.end()) return;
    // As with agents: out of the list, out of the tile cache, and only then released.
    _obstacleList.erase(it);
    obstacle->leaveTileCache();
    obstacle->release();
}

bool NavMesh::findNearestPoint(const Vec3& point, Vec3* nearest) const {
    if (!_navMeshQuery || !_crowd) return false;
    const float p[3] = {point.x, point.y, point.z};
    float found[3] = {p[0], p[1], p[2]};
    dtPolyRef polygon = 0;
    // Uses the crowd's own extents and its filter 0, so a point found here is judged by the same
    // rules as the agents' default filter. The polygon reference, not the returned status, tells
    // whether something was found: it stays 0 when nothing lies within the extents.
    _navMeshQuery->findNearestPoly(p, _crowd->getQueryExtents(), _crowd->getFilter(0), &polygon, found);
    if (!polygon) return false;
    // nearest may be null when the caller only wants to know whether the mesh is near.
    if (nearest) *nearest = Vec3(found[0], found[1], found[2]);
    return true;
}

// --- Per-frame step ---

void NavMesh::update(float dt) {
    // Copies: a move callback may add or remove agents.
    const std::vector<NavAgent*> agents = _agentList;
    // The preUpdate calls come before the crowd and tile cache steps, so what they hand over is
    // taken into account in this same frame.
    for (NavAgent* agent : agents) agent->preUpdate(dt);
    const std::vector<NavObstacle*> obstacles = _obstacleList;
    for (NavObstacle* obstacle : obstacles) obstacle->preUpdate(dt);

    if (_crowd) _crowd->update(dt, nullptr);
    // Runs after the crowd, so agents meet a changed mesh from the next frame on. Detour rebuilds
    // at most one tile per call, so an obstacle touching several tiles takes several frames to cut
    // them all.
    if (_tileCache) _tileCache->update(dt, _navMesh);

    // Uses the current list rather than the copy: an agent added by a callback is included, and
    // one removed is not touched.
    for (NavAgent* agent : _agentList) agent->postUpdate(dt);
    for (NavObstacle* obstacle : _obstacleList) obstacle->postUpdate(dt);
}

// --- Debug drawing ---

void NavMesh::setDebugDrawEnable(bool enable) { _isDebugDrawEnabled = enable; }

void NavMesh::debugDraw(Renderer* renderer) {
    if (!_isDebugDrawEnabled || !_debugDraw) return;
    // The geometry is collected afresh on each call; without clearing, the previous frame's shapes
    // would pile up.
    _debugDraw->clear();
    drawObstacles();
    // Each primitive records the depth mask in force when it begins. The obstacles above write
    // depth; the translucent mesh, agents and connections do not, so they do not hide one another.
    _debugDraw->depthMask(false);
    if (_navMesh) duDebugDrawNavMesh(_debugDraw.get(), *_navMesh, DU_DRAWNAVMESH_OFFMESHCONS);
    drawAgents();
    drawOffMeshConnections();
    // clear leaves the mask as it is, so it is set back here for the obstacles of the next frame.
    _debugDraw->depthMask(true);
    _debugDraw->draw(renderer);
}

// Relies on debugDraw having checked _debugDraw, as do the two drawing methods below.
void NavMesh::drawObstacles() {
    if (!_tileCache) return;
    for (int i = 0; i < _tileCache->getObstacleCount(); ++i) {
        const dtTileCacheObstacle* obstacle = _tileCache->getObstacle(i);
        // The count covers every slot of the obstacle pool, used or not, so empty ones are
        // skipped.
        if (obstacle->state == DT_OBSTACLE_EMPTY) continue;
        float bmin[3];
        float bmax[3];
        _tileCache->getObstacleBounds(obstacle, bmin, bmax);
        // Blue is an obstacle already cut into the mesh, yellow one still being applied, red one
        // being removed.
        unsigned int color = duRGBA(0, 192, 255, 192);
        if (obstacle->state == DT_OBSTACLE_PROCESSING) color = duRGBA(255, 255, 0, 128);
        if (obstacle->state == DT_OBSTACLE_REMOVING) color = duRGBA(220, 0, 0, 128);
        duDebugDrawCylinder(_debugDraw.get(), bmin[0], bmin[1], bmin[2], bmax[0], bmax[1], bmax[2], color);
        duDebugDrawCylinderWire(_debugDraw.get(), bmin[0], bmin[1], bmin[2], bmax[0], bmax[1], bmax[2],
                                duDarkenCol(color), 2);
    }
}

void NavMesh::drawAgents() {
    if (!_crowd) return;
    for (NavAgent* navAgent : _agentList) {
        // A negative ID means that the agent has no slot in the crowd to look up.
        if (navAgent->getAgentID() < 0) continue;
        const dtCrowdAgent* agent = _crowd->getAgent(navAgent->getAgentID());
        if (!agent || !agent->active) continue;
        const float radius = agent->params.radius;
        const float height = agent->params.height;
        const float* p = agent->npos;
        // The faint black stays for an agent in neither state below, such as one that is not on
        // the mesh.
        unsigned int color = duRGBA(0, 0, 0, 32);
        if (agent->state == DT_CROWDAGENT_STATE_WALKING) color = duRGBA(128, 220, 128, 192);
        if (agent->state == DT_CROWDAGENT_STATE_OFFMESH) color = duRGBA(220, 220, 0, 192);
        duDebugDrawCircle(_debugDraw.get(), p[0], p[1], p[2], radius, duRGBA(0, 0, 0, 32), 2.0f);
        // The bottom is lifted by a tenth of the radius, 0.06 for a radius of 0.6, to keep it
        // clear of the circle drawn at the feet.
        duDebugDrawCylinder(_debugDraw.get(), p[0] - radius, p[1] + radius * 0.1f, p[2] - radius, p[0] + radius,
                            p[1] + height, p[2] + radius, color);
        const float* v = agent->vel;
        // The arrow starts at head height and spans one second of travel: at a speed of 3.5 it is
        // 3.5 units long.
        duDebugDrawArrow(_debugDraw.get(), p[0], p[1] + height, p[2], p[0] + v[0], p[1] + height + v[1], p[2] + v[2],
                         0.0f, 0.4f, duRGBA(0, 0, 0, 160), 2.0f);
    }
}

void NavMesh::drawOffMeshConnections() {
    if (!_navMesh) return;
    const dtNavMesh& mesh = *_navMesh;
    // One line primitive takes the arcs of all tiles, as duAppendArc only adds vertices and needs
    // an open primitive. With no connections it stays empty and is skipped when drawn.
    _debugDraw->begin(DU_DRAW_LINES, 2.0f);
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh.getTile(i);
        // getMaxTiles is the capacity; a slot without a tile has no header.
        if (!tile || !tile->header) continue;
        for (int j = 0; j < tile->header->offMeshConCount; ++j) {
            const dtOffMeshConnection& connection = tile->offMeshCons[j];
            // pos holds both ends in a row: three floats for the start, three for the end.
            const float* a = &connection.pos[0];
            const float* b = &connection.pos[3];
            // The end always gets an arrow head; the start gets one only if the link can be walked
            // both ways.
            duAppendArc(_debugDraw.get(), a[0], a[1], a[2], b[0], b[1], b[2], 0.25f,
                        (connection.flags & DT_OFFMESH_CON_BIDIR) ? 0.6f : 0.0f, 0.6f, duRGBA(0, 48, 64, 196));
        }
    }
    _debugDraw->end();
}

}  // namespace mosaic
