// Quad commands and the index array they share.
#include "renderer/QuadCommand.h"

#include <algorithm>

#include "core/Log.h"
#include "renderer/Texture2D.h"

namespace mosaic {

namespace {

// Turns an array of quads into a triangles command by pairing the caller's vertices with a shared
// index array. Each init checks the quad count, grows the shared array if needed, then passes the
// pointers to TrianglesCommand::init. Capacity stays -1 until the first array exists.
std::unique_ptr<unsigned short[]> sharedIndices;
int sharedIndicesCapacity = -1;

// Tells init to draw nothing; the refusal has been logged.
constexpr TrianglesCommand::Triangles NO_TRIANGLES{};

}  // namespace

const unsigned short* QuadCommand::getSharedIndices() { return sharedIndices.get(); }
int QuadCommand::getSharedIndicesCapacity() { return sharedIndicesCapacity; }

bool QuadCommand::prepareIndices(int quadCount) {
    if (quadCount < 0 || quadCount > MAX_QUADS) {
        log("QuadCommand::init error: %d quads exceed the %d the shared index array can hold; nothing is drawn",
            quadCount, MAX_QUADS);
        return false;
    }
    // Since _indexSize starts at -1, even a first init with 0 quads gets an array.
    if (quadCount * 6 > _indexSize) {
        reIndex(quadCount * 6);
    }
    return true;
}

void QuadCommand::reIndex(int indices) {
    // The very first request is raised to 2048, which the growth below turns into a capacity of
    // 2560, enough for 426 quads.
    if (sharedIndicesCapacity == -1 && indices <= 2048) {
        indices = 2048;
    }
    if (indices > sharedIndicesCapacity) {
        // The cap can't fall below the request, as MAX_QUADS is 10922 and needs 65532 indices.
        indices = std::min(static_cast<int>(indices * 1.25), MAX_SHARED_INDICES);
        if (sharedIndices) {
            // Earlier commands may still hold raw pointers into the old array, so it is moved here
            // instead of freed.
            _ownedIndices.push_back(std::move(sharedIndices));
        }
        sharedIndices.reset(new unsigned short[indices]);
        sharedIndicesCapacity = indices;
        // The pattern never changes, so an array is filled once, when made.
        unsigned short* out = sharedIndices.get();
        // Only whole quads are filled; up to five trailing entries stay unset and are never used.
        // The highest index, 43687, fits an unsigned short.
        for (int q = 0; q < indices / 6; ++q) {
            const auto base = static_cast<unsigned short>(q * 4);
            out[0] = base;
            out[1] = static_cast<unsigned short>(base + 1);
            out[2] = static_cast<unsigned short>(base + 2);
            out[3] = static_cast<unsigned short>(base + 3);
            out[4] = static_cast<unsigned short>(base + 2);
            out[5] = static_cast<unsigned short>(base + 1);
            out += 6;
        }
    }
    _indexSize = indices;
}

void QuadCommand::init(float globalOrder, GLuint textureID, GLProgramState* programState,
                       const BlendFunc& blendFunc, QuadPosColorTex* quads, int quadCount, const Mat4& modelView,
                       std::uint32_t flags) {
    Triangles triangles = NO_TRIANGLES;
    if (prepareIndices(quadCount)) {
        // Relies on a quad being four consecutive vertices; they are not copied, so the caller
        // must keep them until the draw.
        triangles.verts = reinterpret_cast<VertexPosColorTex*>(quads);
        triangles.vertCount = quadCount * 4;
        triangles.indices = sharedIndices.get();
        triangles.indexCount = quadCount * 6;
    }
    TrianglesCommand::init(globalOrder, textureID, programState, blendFunc, triangles, modelView, flags);
}

void QuadCommand::init(float globalOrder, Texture2D* texture, GLProgramState* programState,
                       const BlendFunc& blendFunc, QuadPosColorTex* quads, int quadCount, const Mat4& modelView,
                       std::uint32_t flags) {
    init(globalOrder, texture ? texture->getName() : 0, programState, blendFunc, quads, quadCount, modelView,
         flags);
    _alphaTextureID = texture ? texture->getAlphaTextureName() : 0;
}

}  // namespace mosaic
