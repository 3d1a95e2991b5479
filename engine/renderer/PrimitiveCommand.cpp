// Primitive commands.
#include "renderer/PrimitiveCommand.h"

#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Primitive.h"
#include "renderer/Renderer.h"

namespace mosaic {

// Records the state for one draw, which execute later applies in order: texture, blending,
// program, geometry. The base init stores the sort keys. Only pointers to the program state and
// primitive are kept, so changes made to them before execute show up in the draw.
void PrimitiveCommand::init(float globalOrder, GLuint textureID, GLProgramState* programState,
                            const BlendFunc& blendFunc, Primitive* primitive, const Mat4& modelView,
                            std::uint32_t flags) {
    RenderCommand::init(globalOrder, modelView, flags);
    _textureID = textureID;
    _glProgramState = programState;
    _blendType = blendFunc;
    _primitive = primitive;
    _mv = modelView;
}

void PrimitiveCommand::execute() const {
    if (!_primitive || !_glProgramState) {
        return;
    }
    GLStateCache::bindTextureUnit0(_textureID);
    GLStateCache::setBlendFactors(_blendType.src, _blendType.dst);
    _glProgramState->apply(_mv);
    _primitive->draw();
    // The count passed on is in indices for an indexed primitive, otherwise in vertices.
    Renderer::countDrawCall(static_cast<std::size_t>(_primitive->getCount()));
}

}  // namespace mosaic
