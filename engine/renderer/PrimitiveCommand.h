// Draws one primitive (vertex streams with an optional index buffer) with a
// texture, blend function and program state; never batched.
// Engine thread only.
#pragma once

#include "renderer/GL.h"
#include "renderer/RenderCommand.h"
#include "renderer/Types.h"

namespace mosaic {

class GLProgramState;
class Primitive;

class PrimitiveCommand : public RenderCommand {
public:
    PrimitiveCommand() : RenderCommand(Type::PRIMITIVE) {}

    // Nothing is retained; the owner keeps the state and primitive alive.
    void init(float globalOrder, GLuint textureID, GLProgramState* programState, const BlendFunc& blendFunc,
              Primitive* primitive, const Mat4& modelView, std::uint32_t flags);

    // Nothing without a primitive or program state.
    void execute() const;

    GLuint getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    const BlendFunc& getBlendType() const { return _blendType; }
    Primitive* getPrimitive() const { return _primitive; }
    const Mat4& getModelView() const { return _mv; }

private:
    GLuint _textureID = 0;
    GLProgramState* _glProgramState = nullptr;
    BlendFunc _blendType = BlendFunc::DISABLE;
    Primitive* _primitive = nullptr;
    Mat4 _mv;
};

}  // namespace mosaic
