// The GL state cache's remembered values and the calls they filter.
#include "renderer/GLStateCache.h"

#include "core/Configuration.h"
#include "core/Director.h"
#include "core/Log.h"
#include "renderer/RenderState.h"
#include "renderer/Texture2D.h"

namespace mosaic {
namespace GLStateCache {

namespace {

// "Nothing remembered" for names and enums: no real value equals it, so the
// next request always reaches GL.
constexpr GLuint NONE = static_cast<GLuint>(-1);

GLuint currentProgram = NONE;
GLuint boundTextures[MAX_TEXTURE_UNITS] = {NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE,
                                           NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE};
GLenum activeTextureUnit = NONE;
GLenum blendSource = NONE;
GLenum blendDestination = NONE;
// Zero rather than NONE, here and for the attribute mask below: a new GL context starts with no
// vertex array object bound and every attribute array disabled.
GLuint boundVertexArray = 0;
std::uint32_t enabledAttributes = 0;

}  // namespace

void invalidateStateCache() {
    Director::getInstance()->resetMatrixStacks();
    enabledAttributes = 0;
    currentProgram = NONE;
    for (GLuint& texture : boundTextures) {
        texture = NONE;
    }
    blendSource = NONE;
    blendDestination = NONE;
    boundVertexArray = 0;
}

void useCachedProgram(GLuint program) {
    if (program != currentProgram) {
        currentProgram = program;
        gl::UseProgram(program);
    }
}

void deleteCachedProgram(GLuint program) {
    if (program == currentProgram) {
        // GL may give a deleted name to a new program. If the old name were still remembered,
        // useCachedProgram would take the new program for the current one and skip the call.
        currentProgram = NONE;
    }
    gl::DeleteProgram(program);
}

void setBlendFactors(GLenum source, GLenum destination) {
    // Both factors must match for the call to be skipped; a change in just one of them sends the
    // pair again.
    if (source == blendSource && destination == blendDestination) {
        return;
    }
    blendSource = source;
    blendDestination = destination;
    // The default state block mirrors GL, so state blocks applied later
    // issue only the calls that really change something.
    RenderState::StateBlock* mirror = RenderState::StateBlock::getDefault();
    // One times the source plus zero times the destination is plain overwriting, so blending is
    // switched off and the blend function is left as it was, in GL and in the mirror.
    if (source == GL_ONE && destination == GL_ZERO) {
        gl::Disable(GL_BLEND);
        if (mirror) {
            mirror->setBlend(false);
        }
    } else {
        gl::Enable(GL_BLEND);
        gl::BlendFunc(source, destination);
        if (mirror) {
            mirror->setBlend(true);
            mirror->setBlendFunc(source, destination);
        }
    }
}

void bindTextureToUnit(GLuint unit, GLuint texture) {
    bindTextureToUnitWithTarget(unit, texture, GL_TEXTURE_2D);
}

void bindTextureUnit0(GLuint texture) {
    bindTextureToUnit(0, texture);
}

void bindTextureToUnitWithTarget(GLuint unit, GLuint texture, GLenum target) {
    if (unit >= MAX_TEXTURE_UNITS) {
        log("GLStateCache::bindTextureToUnit error: texture unit %u is beyond the cached %u", unit,
            MAX_TEXTURE_UNITS);
        return;
    }
    if (boundTextures[unit] == texture) {
        return;
    }
    boundTextures[unit] = texture;
    const GLenum unitEnum = GL_TEXTURE0 + unit;
    // glBindTexture acts on the active unit, so the unit has to be selected first. Binding to unit
    // 3 twice in a row with different textures selects it once and binds twice.
    if (activeTextureUnit != unitEnum) {
        activeTextureUnit = unitEnum;
        gl::ActiveTexture(unitEnum);
    }
    gl::BindTexture(target, texture);
}

void bindTexture2DWithAlpha(const Texture2D* texture) {
    bindTextureToUnit(0, texture->getName());
    // Without an alpha texture, unit 1 keeps whatever it held. With one, unit 1 may be left as the
    // active unit.
    if (GLuint alpha = texture->getAlphaTextureName()) {
        bindTextureToUnit(1, alpha);
    }
}

void deleteCachedTexture(GLuint texture) {
    // The loop doesn't stop at the first match, because one texture can be bound on several units.
    for (GLuint& bound : boundTextures) {
        if (bound == texture) {
            bound = NONE;
        }
    }
    gl::DeleteTextures(1, &texture);
}

void bindVertexArray(GLuint vertexArray) {
    Configuration* configuration = Configuration::getInstance();
    // Without support the remembered value isn't touched either, so it stays in step with GL.
    if (configuration && configuration->supportsVertexArrayObject() && boundVertexArray != vertexArray) {
        boundVertexArray = vertexArray;
        gl::BindVertexArrayOES(vertexArray);
    }
}

// Switches only the locations whose bit differs from the previous mask. Going from binary 011 to
// 101 leaves location 0 alone, disables 1 and enables 2. Locations from 16 up are never switched.
void setVertexAttribMask(std::uint32_t mask) {
    bindVertexArray(0);
    for (GLuint i = 0; i < 16; ++i) {
        const std::uint32_t bit = 1u << i;
        if ((mask & bit) != (enabledAttributes & bit)) {
            if (mask & bit) {
                gl::EnableVertexAttribArray(i);
            } else {
                gl::DisableVertexAttribArray(i);
            }
        }
    }
    enabledAttributes = mask;
}

}  // namespace GLStateCache
}  // namespace mosaic
