// Triangles commands: material ids and material set-up.
#include "renderer/TrianglesCommand.h"

#include <xxhash.h>

#include <cstring>

#include "core/Log.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"

namespace mosaic {

// Both forms of init in one body the compiler copies into each: sprites
// init one command per frame each.
inline void TrianglesCommand::setUp(float globalOrder, GLuint textureID, GLuint alphaTextureID,
                                    GLProgramState* programState, const BlendFunc& blendFunc,
                                    const Triangles& triangles, const Mat4& modelView, std::uint32_t flags) {
    RenderCommand::init(globalOrder, modelView, flags);
    _triangles = triangles;
    // The renderer copies a command into its fixed batch buffers in one go;
    // larger geometry would run past them. (Unsigned: negative counts too.)
    if (static_cast<unsigned>(_triangles.vertCount) > static_cast<unsigned>(MAX_VERTICES) ||
        static_cast<unsigned>(_triangles.indexCount) > static_cast<unsigned>(MAX_INDICES)) {
        log("TrianglesCommand::init error: %d vertices and %d indices do not fit the batch buffers (%d, %d); "
            "nothing is drawn",
            _triangles.vertCount, _triangles.indexCount, MAX_VERTICES, MAX_INDICES);
        _triangles.vertCount = 0;
        _triangles.indexCount = 0;
    }
    _triangles.indexCount -= _triangles.indexCount % 3;
    _mv = modelView;
    _alphaTextureID = alphaTextureID;
    if (_textureID != textureID || _blendType.src != blendFunc.src || _blendType.dst != blendFunc.dst ||
        _glProgramState != programState) {
        _textureID = textureID;
        _blendType = blendFunc;
        _glProgramState = programState;
        generateMaterialID();
    }
}

void TrianglesCommand::init(float globalOrder, GLuint textureID, GLProgramState* programState,
                            const BlendFunc& blendFunc, const Triangles& triangles, const Mat4& modelView,
                            std::uint32_t flags) {
    setUp(globalOrder, textureID, _alphaTextureID, programState, blendFunc, triangles, modelView, flags);
}

void TrianglesCommand::init(float globalOrder, Texture2D* texture, GLProgramState* programState,
                            const BlendFunc& blendFunc, const Triangles& triangles, const Mat4& modelView,
                            std::uint32_t flags) {
    GLuint textureID = 0;
    GLuint alphaTextureID = 0;
    if (texture) {
        textureID = texture->getName();
        // Most textures have no alpha companion; asking costs a call.
        if (texture->getAlphaTexture()) alphaTextureID = texture->getAlphaTextureName();
    }
    setUp(globalOrder, textureID, alphaTextureID, programState, blendFunc, triangles, modelView, flags);
}

void TrianglesCommand::generateMaterialID() {
    // Program state pointer, texture, blend source and destination, and four
    // zero bytes: 24 bytes in the machine's byte order.
    struct {
        void* programState;
        GLuint textureID;
        GLenum src;
        GLenum dst;
        std::uint32_t zero;
    } hashMe;
    static_assert(sizeof(hashMe) == 24, "the material record is hashed as 24 bytes");
    std::memset(&hashMe, 0, sizeof(hashMe));
    hashMe.programState = _glProgramState;
    hashMe.textureID = _textureID;
    hashMe.src = _blendType.src;
    hashMe.dst = _blendType.dst;
    _materialID = XXH32(&hashMe, sizeof(hashMe), 0);
}

void TrianglesCommand::useMaterial() const {
    GLStateCache::bindTextureUnit0(_textureID);
    if (_alphaTextureID != 0) {
        GLStateCache::bindTextureToUnit(1, _alphaTextureID);
    }
    GLStateCache::setBlendFactors(_blendType.src, _blendType.dst);
    if (_glProgramState) {
        _glProgramState->apply(_mv);
    }
}

}  // namespace mosaic
