// Stencil clipping levels.
#include "renderer/StencilStateManager.h"

#include <algorithm>

#include "core/Director.h"
#include "core/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderState.h"
#include "renderer/Renderer.h"

namespace mosaic {

namespace {

// Clips drawing to nested shapes by giving each nesting level its own stencil bit. The counter
// below is shared by all managers: beginClipping raises it and endClipping lowers it, so the calls
// must pair up and nest like brackets. Between beginClipping and beginClippedContent, draws shape
// the level's bit; after that, draws are tested against it and the outer bits. The GL state found
// at the start is saved in the manager itself, so one manager must not begin again before its
// endClipping.
int layer = -1;

void recordDepthWrite(bool enabled) {
    // Keeps the render state's record in step with the direct gl::DepthMask calls here; there may
    // be no default block yet.
    if (RenderState::StateBlock* mirror = RenderState::StateBlock::getDefault()) {
        mirror->setDepthWrite(enabled);
    }
}

GLint getInteger(GLenum name) {
    // Starts at 0 because a failed query leaves the value unwritten.
    GLint value = 0;
    gl::GetIntegerv(name, &value);
    return value;
}

}  // namespace

int StencilStateManager::getStencilLayer() { return layer; }

void StencilStateManager::beginClipping() {
    ++layer;
    // Past the target's stencil bits a level has no bit of its own (and a
    // shift by the level would soon be undefined): it clips nothing, its
    // content is clipped by the outer levels alone, and its stencil draws
    // nothing at all. Kept below 31 so the masks stay defined whatever the
    // target reports.
    const int bits = std::min(getInteger(GL_STENCIL_BITS), 30);
    const bool hasBit = layer < bits;
    const GLint maskLayer = hasBit ? 1 << layer : 0;
    // This level's bit and all lower ones. At layer 2 with 8 stencil bits, maskLayer is 4 and this
    // is 4 | 3 = 7; at layer 8 they are 0 and 255.
    _mask_layer_le = hasBit ? maskLayer | (maskLayer - 1) : (1 << bits) - 1;
    if (!hasBit && !_loggedNoStencilBit) {
        log("StencilStateManager::beginClipping: clipping level %d is past the %d stencil bits of the target; "
            "its content is drawn unclipped",
            layer + 1, bits);
        _loggedNoStencilBit = true;
    }

    // Saved before the first stencil change below, as endClipping puts these values back.
    _currentStencilEnabled = gl::IsEnabled(GL_STENCIL_TEST);
    _currentStencilWriteMask = static_cast<GLuint>(getInteger(GL_STENCIL_WRITEMASK));
    _currentStencilFunc = static_cast<GLenum>(getInteger(GL_STENCIL_FUNC));
    _currentStencilRef = getInteger(GL_STENCIL_REF);
    _currentStencilValueMask = static_cast<GLuint>(getInteger(GL_STENCIL_VALUE_MASK));
    _currentStencilFail = static_cast<GLenum>(getInteger(GL_STENCIL_FAIL));
    _currentStencilPassDepthFail = static_cast<GLenum>(getInteger(GL_STENCIL_PASS_DEPTH_FAIL));
    _currentStencilPassDepthPass = static_cast<GLenum>(getInteger(GL_STENCIL_PASS_DEPTH_PASS));

    gl::Enable(GL_STENCIL_TEST);
    // Only this level's bit may change from here to the end of the level.
    gl::StencilMask(static_cast<GLuint>(maskLayer));

    gl::GetBooleanv(GL_DEPTH_WRITEMASK, &_currentDepthWriteMask);
    // Keeps the stencil shape out of the depth buffer, where it could hide the content drawn after
    // it.
    gl::DepthMask(GL_FALSE);
    recordDepthWrite(false);

    if (!hasBit) {
        gl::StencilFunc(GL_NEVER, 0, 0);
        gl::StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        return;
    }

    // GL_NEVER: the quad and the stencil draw no colour, they only run the
    // fail operation on this bit.
    gl::StencilFunc(GL_NEVER, maskLayer, static_cast<GLuint>(maskLayer));
    // Normally the quad zeroes the bit; inverted, it writes the reference value and so sets it.
    gl::StencilOp(_inverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);
    clearStencilLayerWithQuad();

    gl::StencilFunc(GL_NEVER, maskLayer, static_cast<GLuint>(maskLayer));
    // The opposite of the quad's operation: the shape sets the bit where it draws, or clears it
    // when inverted.
    gl::StencilOp(_inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
}

void StencilStateManager::beginClippedContent() {
    gl::DepthMask(_currentDepthWriteMask);
    recordDepthWrite(_currentDepthWriteMask != GL_FALSE);
    // At layer 1 the mask is 3: a pixel holding 3 passes, while one holding 1 is inside the outer
    // shape only and fails.
    gl::StencilFunc(GL_EQUAL, _mask_layer_le, static_cast<GLuint>(_mask_layer_le));
    gl::StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void StencilStateManager::endClipping() {
    gl::StencilFunc(_currentStencilFunc, _currentStencilRef, _currentStencilValueMask);
    gl::StencilOp(_currentStencilFail, _currentStencilPassDepthFail, _currentStencilPassDepthPass);
    gl::StencilMask(_currentStencilWriteMask);
    // Only the disabled case needs work, since beginClipping turned the test on.
    if (!_currentStencilEnabled) {
        gl::Disable(GL_STENCIL_TEST);
    }
    // The next clipping at this depth reuses the same bit, which is why beginClipping first resets
    // it over the whole target.
    --layer;
}

void StencilStateManager::clearStencilLayerWithQuad() {
    Director* director = Director::getInstance();
    // With both matrices at identity, corners at -1 and 1 span the viewport whatever the camera
    // is.
    director->pushMatrix(Director::MatrixStackType::MODELVIEW);
    director->loadIdentityMatrix(Director::MatrixStackType::MODELVIEW);
    director->pushMatrix(Director::MatrixStackType::PROJECTION);
    director->loadIdentityMatrix(Director::MatrixStackType::PROJECTION);

    GLProgramCache* cache = GLProgramCache::getInstance();
    if (GLProgram* program = cache ? cache->findProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR) : nullptr) {
        const GLint colorLocation = program->getUniformLocation("u_color");
        static const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        program->bind();
        program->setBuiltinUniforms();
        program->setUniformFloat4v(colorLocation, white, 1);

        static const GLfloat vertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f};
        // With no buffer bound, GL reads the last argument of VertexAttribPointer as a memory
        // address and not as a buffer offset.
        gl::BindBuffer(GL_ARRAY_BUFFER, 0);
        GLStateCache::setVertexAttribMask(GLStateCache::VERTEX_ATTRIB_FLAG_POSITION);
        gl::VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
        gl::DrawArrays(GL_TRIANGLE_FAN, 0, 4);
        Renderer::countDrawCall(4);
    } else {
        log("StencilStateManager::clearStencilLayerWithQuad error: no program %s",
            GLProgram::SHADER_NAME_POSITION_U_COLOR);
    }

    director->popMatrix(Director::MatrixStackType::PROJECTION);
    director->popMatrix(Director::MatrixStackType::MODELVIEW);
}

}  // namespace mosaic
