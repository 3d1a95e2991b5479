// Batch commands.
#include "renderer/BatchCommand.h"

#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

namespace mosaic {

// Records the state of one atlas draw in init and replays it in execute. The blend function and
// matrix are copied, but the texture name is read once here, so a texture changed in the atlas
// later needs another init.
void BatchCommand::init(float globalOrder, GLProgram* program, const BlendFunc& blendFunc,
                        TextureAtlas* textureAtlas, const Mat4& modelView, std::uint32_t flags) {
    RenderCommand::init(globalOrder, modelView, flags);
    Texture2D* texture = textureAtlas ? textureAtlas->getTexture() : nullptr;
    _textureID = texture ? texture->getName() : 0;
    _shader = program;
    _blendType = blendFunc;
    _textureAtlas = textureAtlas;
    _mv = modelView;
}

void BatchCommand::execute() {
    // Without a program or an atlas the command draws nothing and leaves GL state untouched.
    if (!_shader || !_textureAtlas) {
        return;
    }
    _shader->bind();
    _shader->setBuiltinUniforms(_mv);
    GLStateCache::bindTextureUnit0(_textureID);
    GLStateCache::setBlendFactors(_blendType.src, _blendType.dst);
    _textureAtlas->drawQuads();
}

}  // namespace mosaic
