// The triangle set a sprite draws: a quad, the nine-slice grid or a mesh read
// from a sprite sheet. It either owns its vertex and index arrays (copies,
// meshes) or points at arrays its sprite owns (the quad, the slice grid).
// Plain value; engine thread only, like the sprites that hold it.
#pragma once

#include <string>

#include "core/Geometry.h"
#include "renderer/TrianglesCommand.h"
#include "renderer/Types.h"

namespace mosaic {

class PolygonInfo {
public:
    PolygonInfo() = default;
    // Copies own their arrays, whatever the source did.
    PolygonInfo(const PolygonInfo& other);
    PolygonInfo& operator=(const PolygonInfo& other);
    ~PolygonInfo();

    // Points at the four vertices of the quad (not owned), drawn as the
    // triangles (0, 1, 2) and (3, 2, 1).
    void setQuad(QuadPosColorTex* quad);
    // Takes the arrays without owning them.
    void setTriangles(const TrianglesCommand::Triangles& triangles);
    // Takes the arrays (allocated with new[]) and frees them when done.
    void adoptTriangles(const TrianglesCommand::Triangles& triangles);

    const TrianglesCommand::Triangles& getTriangles() const { return triangles; }
    int getVertCount() const { return triangles.vertCount; }
    int getTrianglesCount() const { return triangles.indexCount / 3; }

    TrianglesCommand::Triangles triangles;
    // In pixels: the untrimmed image the mesh covers.
    Rect rect;
    // The image file the mesh was made for.
    std::string filename;

private:
    void releaseVertsAndIndices();
    void copyArraysFrom(const TrianglesCommand::Triangles& source);

    bool _ownsVertices = true;
};

}  // namespace mosaic
