// Indexed geometry in GL buffers of its own, drawn either with a program
// state, texture and state block, or with the passes of a material.
// Consecutive mesh commands of one material id share their buffer set-up
// (the renderer's mesh batch). Engine thread only.
#pragma once

#include <cstdint>

#include "renderer/GL.h"
#include "renderer/RenderCommand.h"
#include "renderer/RenderState.h"

namespace mosaic {

class GLProgramState;
class Material;

class MeshCommand : public RenderCommand {
public:
    MeshCommand() : RenderCommand(Type::MESH) {}
    ~MeshCommand() override;
    MeshCommand(const MeshCommand&) = delete;
    MeshCommand& operator=(const MeshCommand&) = delete;

    // With a program state, texture and state block (retained; may be null).
    void init(float globalOrder, GLuint textureID, GLProgramState* programState, RenderState::StateBlock* stateBlock,
              GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive, GLenum indexFormat, int indexCount,
              const Mat4& modelView, std::uint32_t flags);
    // With a material (retained), whose current technique's passes draw it.
    void init(float globalOrder, Material* material, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive,
              GLenum indexFormat, int indexCount, const Mat4& modelView, std::uint32_t flags);

    std::uint32_t getMaterialID() const { return _materialID; }

    // The renderer's mesh batch: set-up once, one draw per command, then
    // tear-down.
    void preBatchDraw();
    void batchDraw();
    void postBatchDraw();
    // Everything at once, for a command that skips batching.
    void execute();

    // Deletes the vertex array object (built again on the next batch).
    void releaseVAO();

private:
    // What both forms of init share: the geometry, then the material id.
    void initGeometry(GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive, GLenum indexFormat, int indexCount,
                      const Mat4& modelView);
    void genMaterialID();
    void buildVAO();
    void draw();
    void drawPasses(bool bindAttributes);
    void setMaterial(Material* material);
    void setStateBlock(RenderState::StateBlock* block);

    std::uint32_t _materialID = 0;
    GLuint _vao = 0;
    GLuint _vertexBuffer = 0;
    GLuint _indexBuffer = 0;
    GLenum _primitive = GL_TRIANGLES;
    GLenum _indexFormat = GL_UNSIGNED_SHORT;
    int _indexCount = 0;
    Mat4 _mv;
    Material* _material = nullptr;                   // retained
    GLProgramState* _glProgramState = nullptr;       // not retained
    RenderState::StateBlock* _stateBlock = nullptr;  // retained
    GLuint _textureID = 0;
};

}  // namespace mosaic
