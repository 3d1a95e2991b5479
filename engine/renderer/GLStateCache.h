// The GL state cache: remembers the current program, the texture bound on
// each of 16 units, the active unit, the blend factors, the bound vertex
// array object and the enabled vertex attributes, and calls GL only when a
// requested value differs. Every change of these states goes through here,
// so the cache never lies. Engine thread only (plain process-wide values).
#pragma once

#include "renderer/GL.h"

#include <cstdint>

namespace mosaic {

class Texture2D;

namespace GLStateCache {

// Bits of the enabled-attribute mask; bit n is attribute location n.
enum : std::uint32_t {
    VERTEX_ATTRIB_FLAG_NONE = 0,
    VERTEX_ATTRIB_FLAG_POSITION = 1 << 0,
    VERTEX_ATTRIB_FLAG_COLOR = 1 << 1,
    VERTEX_ATTRIB_FLAG_TEX_COORD = 1 << 2,
    VERTEX_ATTRIB_FLAG_POS_COLOR_TEX =
        VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_COLOR | VERTEX_ATTRIB_FLAG_TEX_COORD,
};

// Texture units 0 to MAX_TEXTURE_UNITS - 1 are cached; others are refused.
constexpr GLuint MAX_TEXTURE_UNITS = 16;

// Forgets everything cached (except the active unit) and resets the
// director's matrix stacks; the next request of any state reaches GL.
void invalidateStateCache();

void useCachedProgram(GLuint program);
// Forgets the program if it is current, then deletes it.
void deleteCachedProgram(GLuint program);

// (GL_ONE, GL_ZERO) turns blending off; any other pair turns it on.
void setBlendFactors(GLenum source, GLenum destination);

// Leaves the active unit on the unit it bound to.
void bindTextureToUnit(GLuint unit, GLuint texture);
void bindTextureUnit0(GLuint texture);
// As bindTextureToUnit for another target (GL_TEXTURE_CUBE_MAP); all targets
// share one cached name per unit.
void bindTextureToUnitWithTarget(GLuint unit, GLuint texture, GLenum target);
// The texture's name on unit 0 and, when it has one, its alpha texture's on
// unit 1.
void bindTexture2DWithAlpha(const Texture2D* texture);
// Forgets the texture on every unit that holds it, then deletes it.
void deleteCachedTexture(GLuint texture);

// Does nothing when vertex array objects are not supported.
void bindVertexArray(GLuint vertexArray);
// Unbinds any vertex array object first, so the mask always describes
// vertex array 0.
void setVertexAttribMask(std::uint32_t mask);

}  // namespace GLStateCache
}  // namespace mosaic
