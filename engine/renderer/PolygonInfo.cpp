// Polygon infos: owned and borrowed triangle arrays.
#include "renderer/PolygonInfo.h"

#include <algorithm>
#include <new>

#include "core/Log.h"

namespace mosaic {

namespace {

// Every quad shares this index list.
unsigned short s_quadIndices[] = {0, 1, 2, 3, 2, 1};

}  // namespace

// No release is needed first, since a new object holds no arrays yet. Copying a quad gives the
// copy its own 4 vertices and 6 indices, so it doesn't depend on the sprite's quad.
PolygonInfo::PolygonInfo(const PolygonInfo& other) : rect(other.rect), filename(other.filename) {
    copyArraysFrom(other.triangles);
}

PolygonInfo& PolygonInfo::operator=(const PolygonInfo& other) {
    // Without this test, self-assignment would release the arrays and then copy from the emptied
    // set.
    if (this != &other) {
        releaseVertsAndIndices();
        filename = other.filename;
        rect = other.rect;
        copyArraysFrom(other.triangles);
    }
    return *this;
}

PolygonInfo::~PolygonInfo() { releaseVertsAndIndices(); }

void PolygonInfo::copyArraysFrom(const TrianglesCommand::Triangles& source) {
    // Ownership is set before allocating, so a failed copy still ends in a consistent state:
    // default triangles, with rect and filename already taken over.
    _ownsVertices = true;
    triangles = TrianglesCommand::Triangles();
    const int vertCount = std::max(source.vertCount, 0);
    const int indexCount = std::max(source.indexCount, 0);
    auto* verts = vertCount > 0 ? new (std::nothrow) VertexPosColorTex[vertCount] : nullptr;
    auto* indices = indexCount > 0 ? new (std::nothrow) unsigned short[indexCount] : nullptr;
    // Either both arrays are kept or neither is. A count of zero or less is no failure; it just
    // leaves that pointer null.
    if ((vertCount > 0 && !verts) || (indexCount > 0 && !indices)) {
        log("PolygonInfo::operator= error: no memory for %d vertices and %d indices", vertCount, indexCount);
        delete[] verts;
        delete[] indices;
        return;
    }
    if (vertCount > 0) std::copy(source.verts, source.verts + vertCount, verts);
    if (indexCount > 0) std::copy(source.indices, source.indices + indexCount, indices);
    triangles.verts = verts;
    triangles.indices = indices;
    triangles.vertCount = vertCount;
    triangles.indexCount = indexCount;
}

void PolygonInfo::setQuad(QuadPosColorTex* quad) {
    // Must run before the flag changes: releaseVertsAndIndices reads _ownsVertices to decide
    // whether the old arrays are deleted.
    releaseVertsAndIndices();
    _ownsVertices = false;
    // The quad's four vertices lie one after another in memory.
    triangles.verts = &quad->tl;
    // This array is static, so it must never be paired with _ownsVertices = true.
    triangles.indices = s_quadIndices;
    triangles.vertCount = 4;
    triangles.indexCount = 6;
}

void PolygonInfo::setTriangles(const TrianglesCommand::Triangles& other) {
    releaseVertsAndIndices();
    _ownsVertices = false;
    triangles = other;
}

void PolygonInfo::adoptTriangles(const TrianglesCommand::Triangles& other) {
    releaseVertsAndIndices();
    _ownsVertices = true;
    triangles = other;
}

void PolygonInfo::releaseVertsAndIndices() {
    if (_ownsVertices) {
        delete[] triangles.verts;
        delete[] triangles.indices;
    }
    // Dropping the pointers keeps a later release from deleting the same arrays twice. The
    // ownership flag is left for the caller to set.
    triangles = TrianglesCommand::Triangles();
}

}  // namespace mosaic
