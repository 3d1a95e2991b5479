// Render queues: sub-queue choice, sorting, and the GL states saved around
// drawing one.
#include "renderer/RenderQueue.h"

#include <algorithm>

#include "renderer/GLStateCache.h"
#include "renderer/RenderCommand.h"
#include "renderer/RenderState.h"

namespace mosaic {

void RenderQueue::add(RenderCommand* command) {
    const float z = command->getGlobalOrder();
    if (z < 0.0f) {
        _commands[NEGATIVE_Z].push_back(command);
    } else if (z > 0.0f) {
        _commands[POSITIVE_Z].push_back(command);
    } else if (!command->is3D()) {
        _commands[ZERO_Z].push_back(command);
    } else if (command->isTransparent()) {
        _commands[TRANSPARENT_3D].push_back(command);
    } else {
        _commands[OPAQUE_3D].push_back(command);
    }
}

std::size_t RenderQueue::size() const {
    std::size_t total = 0;
    for (const auto& commands : _commands) {
        total += commands.size();
    }
    return total;
}

void RenderQueue::sortCommands() {
    const auto byOrder = [](const RenderCommand* a, const RenderCommand* b) {
        return a->getGlobalOrder() < b->getGlobalOrder();
    };
    // Painter's order within one global order is the visit order, so every
    // sort here is stable.
    std::stable_sort(_commands[TRANSPARENT_3D].begin(), _commands[TRANSPARENT_3D].end(),
                     [](const RenderCommand* a, const RenderCommand* b) { return a->getDepth() > b->getDepth(); });
    std::stable_sort(_commands[NEGATIVE_Z].begin(), _commands[NEGATIVE_Z].end(), byOrder);
    std::stable_sort(_commands[POSITIVE_Z].begin(), _commands[POSITIVE_Z].end(), byOrder);
}

void RenderQueue::clear() {
    for (auto& commands : _commands) {
        commands.clear();
    }
}

void RenderQueue::saveGLState() {
    _isDepthEnabled = gl::IsEnabled(GL_DEPTH_TEST);
    _isCullEnabled = gl::IsEnabled(GL_CULL_FACE);
    gl::GetBooleanv(GL_DEPTH_WRITEMASK, &_isDepthWrite);
    // Mesh commands and material passes put the depth function back to its
    // initial value, whatever it was before the queue.
    gl::GetIntegerv(GL_DEPTH_FUNC, &_depthFunc);
    _isBlendEnabled = gl::IsEnabled(GL_BLEND);
    gl::GetIntegerv(GL_BLEND_SRC_RGB, &_blendSrc);
    gl::GetIntegerv(GL_BLEND_DST_RGB, &_blendDst);
}

void RenderQueue::restoreGLState() {
    RenderState::StateBlock* mirror = RenderState::StateBlock::getDefault();
    _isCullEnabled ? gl::Enable(GL_CULL_FACE) : gl::Disable(GL_CULL_FACE);
    _isDepthEnabled ? gl::Enable(GL_DEPTH_TEST) : gl::Disable(GL_DEPTH_TEST);
    gl::DepthMask(_isDepthWrite);
    gl::DepthFunc(static_cast<GLenum>(_depthFunc));
    // Blending belongs to the state cache, which would skip later changes
    // if GL were changed behind its back. Factors left in GL while blending
    // is off have no effect and stay as they are.
    if (_isBlendEnabled) {
        GLStateCache::setBlendFactors(static_cast<GLenum>(_blendSrc), static_cast<GLenum>(_blendDst));
    } else {
        GLStateCache::setBlendFactors(GL_ONE, GL_ZERO);
    }
    if (mirror) {
        mirror->setCullFace(_isCullEnabled);
        mirror->setDepthTest(_isDepthEnabled);
        mirror->setDepthWrite(_isDepthWrite != GL_FALSE);
        mirror->setDepthFunction(static_cast<GLenum>(_depthFunc));
    }
}

}  // namespace mosaic
