// Draws every quad of a texture atlas with one program, blend function and
// model-view matrix: the command of sprite batch nodes. Engine thread only.
#pragma once

#include "renderer/GL.h"
#include "renderer/RenderCommand.h"
#include "renderer/Types.h"

namespace mosaic {

class GLProgram;
class TextureAtlas;

class BatchCommand : public RenderCommand {
public:
    BatchCommand() : RenderCommand(Type::BATCH) {}

    // Nothing is retained; the owner keeps the program and atlas alive.
    void init(float globalOrder, GLProgram* program, const BlendFunc& blendFunc, TextureAtlas* textureAtlas,
              const Mat4& modelView, std::uint32_t flags);

    void execute();

    GLuint getTextureID() const { return _textureID; }
    GLProgram* getGLProgram() const { return _shader; }
    const BlendFunc& getBlendType() const { return _blendType; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    const Mat4& getModelView() const { return _mv; }

private:
    GLuint _textureID = 0;
    GLProgram* _shader = nullptr;
    BlendFunc _blendType = BlendFunc::DISABLE;
    TextureAtlas* _textureAtlas = nullptr;
    Mat4 _mv;
};

}  // namespace mosaic
