// Render queues: sub-queue choice, sorting, and the GL states saved around
// drawing one.
#include "renderer/RenderQueue.h"

#include <algorithm>
#include <cmath>

#include "renderer/GLStateCache.h"
#include "renderer/RenderCommand.h"
#include "renderer/RenderState.h"

namespace mosaic {

void RenderQueue::addOther(RenderCommand* command, float z) {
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
    sortStably(_commands[TRANSPARENT_3D], [](const RenderCommand* c) { return -c->getDepth(); });
    sortStably(_commands[NEGATIVE_Z], [](const RenderCommand* c) { return c->getGlobalOrder(); });
    sortStably(_commands[POSITIVE_Z], [](const RenderCommand* c) { return c->getGlobalOrder(); });
}

template <class Key>
void RenderQueue::sortStably(std::vector<RenderCommand*>& commands, Key key) {
    if (commands.size() < 2) {
        return;
    }
    // Painter's order within one key is the visit order, so ties keep the
    // order of adding. The position as second key makes an unstable sort
    // stable, and the scratch array is kept, so a frame allocates nothing
    // (std::stable_sort takes a new buffer on every call).
    _sortScratch.clear();
    for (std::size_t i = 0; i < commands.size(); ++i) {
        float k = key(commands[i]);
        // NaN would break the ordering the sort relies on.
        if (std::isnan(k)) {
            k = 0.0f;
        }
        _sortScratch.push_back(SortEntry{k, static_cast<std::uint32_t>(i), commands[i]});
    }
    std::sort(_sortScratch.begin(), _sortScratch.end(), [](const SortEntry& a, const SortEntry& b) {
        return a.key < b.key || (a.key == b.key && a.position < b.position);
    });
    for (std::size_t i = 0; i < commands.size(); ++i) {
        commands[i] = _sortScratch[i].command;
    }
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
