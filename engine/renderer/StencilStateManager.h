// Nested stencil clipping for clipping nodes and clipping layouts: each
// nesting level owns one bit of the 8-bit stencil buffer; a level past the
// target's stencil bits clips nothing (logged once). The owner queues,
// inside its own render group, custom commands running beginClipping, then
// its stencil's commands, beginClippedContent, its clipped children's
// commands, and endClipping, which puts back the stencil state it found.
// Engine thread only (the layer counter is process-wide and unlocked).
#pragma once

#include "renderer/GL.h"

namespace mosaic {

class StencilStateManager {
public:
    StencilStateManager() = default;

    // Only stored: a clipping node that uses a threshold gives its stencil
    // an alpha-test program itself.
    void setAlphaThreshold(GLfloat threshold) { _alphaThreshold = threshold; }
    GLfloat getAlphaThreshold() const { return _alphaThreshold; }
    // Inverted: the content shows where the stencil did not draw.
    void setInverted(bool inverted) { _inverted = inverted; }
    bool isInverted() const { return _inverted; }

    // Takes the next stencil bit, saves the stencil and depth-write state,
    // clears the bit over the whole target (sets it when inverted) and
    // prepares the following draws to write only that bit, never colour.
    void beginClipping();
    // The following draws show only where this level's bit and every outer
    // level's bit are set.
    void beginClippedContent();
    // Puts back the saved stencil state and gives the bit back.
    void endClipping();

    // The same three steps under the names the clipping owners use.
    void beforeVisit() { beginClipping(); }
    void afterDrawStencil() { beginClippedContent(); }
    void afterVisit() { endClipping(); }

    // Draws a quad over the whole target with the current stencil settings.
    void clearStencilLayerWithQuad();

    // The innermost clipping level now active; -1 outside any clipping.
    static int getStencilLayer();

private:
    GLfloat _alphaThreshold = 1.0f;
    bool _inverted = false;

    GLboolean _currentStencilEnabled = GL_FALSE;
    GLuint _currentStencilWriteMask = ~0u;
    GLenum _currentStencilFunc = GL_ALWAYS;
    GLint _currentStencilRef = 0;
    GLuint _currentStencilValueMask = ~0u;
    GLenum _currentStencilFail = GL_KEEP;
    GLenum _currentStencilPassDepthFail = GL_KEEP;
    GLenum _currentStencilPassDepthPass = GL_KEEP;
    GLboolean _currentDepthWriteMask = GL_TRUE;
    GLint _mask_layer_le = 0;
    // A level past the target's stencil bits is logged once per owner.
    bool _loggedNoStencilBit = false;
};

}  // namespace mosaic
