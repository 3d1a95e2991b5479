// Batchable textured geometry: vertices in the node's space, 16-bit indices,
// and a material (texture, program state, blend function) summed up in a
// 32-bit id, so the renderer can merge consecutive commands of one material
// into one draw call with a single integer comparison. Sprites and labels
// queue these. Engine thread only.
#pragma once

#include <cstdint>

#include "renderer/GL.h"
#include "renderer/RenderCommand.h"
#include "renderer/Types.h"

namespace mosaic {

class GLProgramState;
class Texture2D;

class TrianglesCommand : public RenderCommand {
public:
    // What one command draws; points at the owner's arrays (not copied).
    struct Triangles {
        VertexPosColorTex* verts = nullptr;
        unsigned short* indices = nullptr;
        int vertCount = 0;
        int indexCount = 0;
    };

    // The renderer's batch buffers; a single command must fit in them.
    static constexpr int MAX_VERTICES = 65536;
    static constexpr int MAX_INDICES = MAX_VERTICES * 6 / 4;

    TrianglesCommand() : RenderCommand(Type::TRIANGLES) {}

    // An index count that is not a multiple of 3 is rounded down. Geometry
    // larger than the batch buffers is refused (logged) and the command
    // draws nothing. The material id is recomputed only when the texture,
    // the program state or the blend function changed.
    void init(float globalOrder, GLuint textureID, GLProgramState* programState, const BlendFunc& blendFunc,
              const Triangles& triangles, const Mat4& modelView, std::uint32_t flags);
    // As above with the texture's GL name; also takes its alpha texture.
    void init(float globalOrder, Texture2D* texture, GLProgramState* programState, const BlendFunc& blendFunc,
              const Triangles& triangles, const Mat4& modelView, std::uint32_t flags);

    // Init for a command whose texture, alpha texture, program state and
    // blend function stay as they are: four vertices and six indices (a
    // quad, which always fits) with their matrix and order. Inline: a
    // moving sprite does this every frame.
    void initQuad(float globalOrder, const Triangles& quad, const Mat4& modelView, std::uint32_t flags) {
        RenderCommand::init(globalOrder, modelView, flags);
        _triangles = quad;
        _mv = modelView;
    }

    // Binds the texture (and alpha texture), sets the blend function and
    // applies the program state with the model-view matrix.
    void useMaterial() const;

    // Set by an owner that keeps its vertices already through the
    // model-view matrix (a sprite that moves less often than it draws): the
    // renderer then copies them as they are. The matrix still gives the
    // command its depth and its material its uniforms. Kept across inits.
    void setVerticesTransformed(bool transformed) { _verticesTransformed = transformed; }
    bool areVerticesTransformed() const { return _verticesTransformed; }

    // Four vertices already in world space and six indices, batchable, of
    // the material: a quad the renderer may append to an open batch as is.
    bool isStandaloneQuadOf(std::uint32_t materialID) const {
        return _triangles.indexCount == 6 && _triangles.vertCount == 4 && _verticesTransformed && !_skipBatching &&
               _materialID == materialID;
    }
    std::uint32_t getMaterialID() const { return _materialID; }
    GLuint getTextureID() const { return _textureID; }
    GLuint getAlphaTextureID() const { return _alphaTextureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    const BlendFunc& getBlendType() const { return _blendType; }
    const Triangles& getTriangles() const { return _triangles; }
    VertexPosColorTex* getVertices() const { return _triangles.verts; }
    const unsigned short* getIndices() const { return _triangles.indices; }
    int getVertexCount() const { return _triangles.vertCount; }
    int getIndexCount() const { return _triangles.indexCount; }
    const Mat4& getModelView() const { return _mv; }

protected:
    void setUp(float globalOrder, GLuint textureID, GLuint alphaTextureID, GLProgramState* programState,
               const BlendFunc& blendFunc, const Triangles& triangles, const Mat4& modelView, std::uint32_t flags);
    void generateMaterialID();

    std::uint32_t _materialID = 0;
    GLuint _textureID = 0;
    GLProgramState* _glProgramState = nullptr;  // not retained
    BlendFunc _blendType = BlendFunc::DISABLE;
    Triangles _triangles;
    Mat4 _mv;
    GLuint _alphaTextureID = 0;
    bool _verticesTransformed = false;
};

}  // namespace mosaic
