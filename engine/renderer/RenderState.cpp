// State blocks, the default block that mirrors GL, and render-state chains.
#include "renderer/RenderState.h"

#include <vector>

#include "core/RetainedSlot.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"

namespace mosaic {

namespace {

// Shared mirror of the GL state: the setters record values and bits in it without touching GL,
// restore and bindNoRestore compare against it to decide which GL calls to issue. While it is
// null, both return without issuing any.
RenderState::StateBlock* defaultBlock = nullptr;

}  // namespace

// --- StateBlock ---

RenderState::StateBlock* RenderState::StateBlock::create() {
    auto* block = new StateBlock();
    block->autorelease();
    return block;
}

void RenderState::StateBlock::initializeDefault() {
    if (!defaultBlock) {
        defaultBlock = new StateBlock();
    }
}

void RenderState::StateBlock::releaseDefault() {
    if (defaultBlock) {
        defaultBlock->release();
        // Cleared so that getDefault reports null and a later initializeDefault builds a fresh
        // block.
        defaultBlock = nullptr;
    }
}

RenderState::StateBlock* RenderState::StateBlock::getDefault() { return defaultBlock; }

void RenderState::StateBlock::restore(std::uint32_t overrideBits) {
    StateBlock* d = defaultBlock;
    // True when the override bits already cover every marked state. With 0x14 marked (cull face
    // and depth write), an override of 0x14 returns here, while 0x4 goes on and puts back depth
    // write only.
    if (!d || (overrideBits | d->_bits) == overrideBits) {
        return;
    }
    // Only states the default block marks as changed and the caller does
    // not override are put back.
    const auto putBack = [&](std::uint32_t bit) {
        if ((overrideBits & bit) || !(d->_bits & bit)) {
            return false;
        }
        // The mark goes away here, so each branch below must also write the initial value into the
        // default block; otherwise bindNoRestore would compare against a stale value and skip a
        // call GL needs.
        d->_bits &= ~bit;
        return true;
    };
    if (putBack(RS_BLEND)) {
        // Blending is switched through the state cache, which must not be
        // bypassed; the cache turns it on with the factors GL holds.
        d->_blendEnabled = true;
        GLStateCache::setBlendFactors(d->_blendSrc, d->_blendDst);
    }
    if (putBack(RS_BLEND_FUNC)) {
        GLStateCache::setBlendFactors(GL_ONE, GL_ZERO);
        d->_blendSrc = GL_ONE;
        d->_blendDst = GL_ZERO;
    }
    if (putBack(RS_CULL_FACE)) {
        gl::Disable(GL_CULL_FACE);
        d->_cullFaceEnabled = false;
    }
    if (putBack(RS_CULL_FACE_SIDE)) {
        gl::CullFace(GL_BACK);
        d->_cullFaceSide = GL_BACK;
    }
    if (putBack(RS_FRONT_FACE)) {
        gl::FrontFace(GL_CCW);
        d->_frontFace = GL_CCW;
    }
    if (putBack(RS_DEPTH_TEST)) {
        // The initial value here is enabled, so the bit marks a disabled depth test and putting it
        // back means enabling.
        gl::Enable(GL_DEPTH_TEST);
        d->_depthTestEnabled = true;
    }
    if (putBack(RS_DEPTH_WRITE)) {
        gl::DepthMask(GL_FALSE);
        d->_depthWriteEnabled = false;
    }
    if (putBack(RS_DEPTH_FUNC)) {
        gl::DepthFunc(GL_LESS);
        d->_depthFunction = GL_LESS;
    }
}

void RenderState::StateBlock::bind() {
    // This block's own states are left alone, as bindNoRestore sets them next; resetting them
    // first would only add GL calls.
    restore(_bits);
    bindNoRestore();
}

void RenderState::StateBlock::bindNoRestore() {
    StateBlock* d = defaultBlock;
    if (!d) {
        return;
    }
    if ((_bits & RS_BLEND) && _blendEnabled != d->_blendEnabled) {
        // Through the state cache, as in restore.
        d->_blendEnabled = _blendEnabled;
        if (_blendEnabled) {
            GLStateCache::setBlendFactors(d->_blendSrc, d->_blendDst);
        } else {
            // The default block keeps its recorded factors, so that turning blending on again can
            // use them.
            GLStateCache::setBlendFactors(GL_ONE, GL_ZERO);
        }
    }
    if ((_bits & RS_BLEND_FUNC) && (_blendSrc != d->_blendSrc || _blendDst != d->_blendDst)) {
        GLStateCache::setBlendFactors(_blendSrc, _blendDst);
        d->_blendSrc = _blendSrc;
        d->_blendDst = _blendDst;
    }
    if ((_bits & RS_CULL_FACE) && _cullFaceEnabled != d->_cullFaceEnabled) {
        _cullFaceEnabled ? gl::Enable(GL_CULL_FACE) : gl::Disable(GL_CULL_FACE);
        d->_cullFaceEnabled = _cullFaceEnabled;
    }
    if ((_bits & RS_CULL_FACE_SIDE) && _cullFaceSide != d->_cullFaceSide) {
        gl::CullFace(_cullFaceSide);
        d->_cullFaceSide = _cullFaceSide;
    }
    if ((_bits & RS_FRONT_FACE) && _frontFace != d->_frontFace) {
        gl::FrontFace(_frontFace);
        d->_frontFace = _frontFace;
    }
    if ((_bits & RS_DEPTH_TEST) && _depthTestEnabled != d->_depthTestEnabled) {
        _depthTestEnabled ? gl::Enable(GL_DEPTH_TEST) : gl::Disable(GL_DEPTH_TEST);
        d->_depthTestEnabled = _depthTestEnabled;
    }
    if ((_bits & RS_DEPTH_WRITE) && _depthWriteEnabled != d->_depthWriteEnabled) {
        gl::DepthMask(_depthWriteEnabled ? GL_TRUE : GL_FALSE);
        d->_depthWriteEnabled = _depthWriteEnabled;
    }
    if ((_bits & RS_DEPTH_FUNC) && _depthFunction != d->_depthFunction) {
        gl::DepthFunc(_depthFunction);
        d->_depthFunction = _depthFunction;
    }
    // Marks are added, not replaced: states set earlier by other blocks stay marked until restore
    // puts them back.
    d->_bits |= _bits;
}

namespace {

void setBit(std::uint32_t& bits, std::uint32_t bit, bool set) {
    if (set) {
        bits |= bit;
    } else {
        bits &= ~bit;
    }
}

}  // namespace

void RenderState::StateBlock::setBlend(bool enabled) {
    _blendEnabled = enabled;
    // Inverted because blending is initially enabled: the bit means that it was turned off.
    setBit(_bits, RS_BLEND, !enabled);
}

// Goes through setBlendFunc because the bit depends on both factors together.
void RenderState::StateBlock::setBlendSrc(GLenum source) { setBlendFunc(source, _blendDst); }

void RenderState::StateBlock::setBlendDst(GLenum destination) { setBlendFunc(_blendSrc, destination); }

void RenderState::StateBlock::setBlendFunc(GLenum source, GLenum destination) {
    _blendSrc = source;
    _blendDst = destination;
    // Either factor alone can set the bit: GL_ONE with GL_ONE_MINUS_SRC_ALPHA is marked, and only
    // GL_ONE with GL_ZERO clears it.
    setBit(_bits, RS_BLEND_FUNC, !(source == GL_ONE && destination == GL_ZERO));
}

void RenderState::StateBlock::setCullFace(bool enabled) {
    _cullFaceEnabled = enabled;
    setBit(_bits, RS_CULL_FACE, enabled);
}

void RenderState::StateBlock::setCullFaceSide(GLenum side) {
    _cullFaceSide = side;
    setBit(_bits, RS_CULL_FACE_SIDE, side != GL_BACK);
}

void RenderState::StateBlock::setFrontFace(GLenum winding) {
    _frontFace = winding;
    setBit(_bits, RS_FRONT_FACE, winding != GL_CCW);
}

void RenderState::StateBlock::setDepthTest(bool enabled) {
    _depthTestEnabled = enabled;
    setBit(_bits, RS_DEPTH_TEST, !enabled);
}

void RenderState::StateBlock::setDepthWrite(bool enabled) {
    _depthWriteEnabled = enabled;
    setBit(_bits, RS_DEPTH_WRITE, enabled);
}

void RenderState::StateBlock::setDepthFunction(GLenum function) {
    _depthFunction = function;
    // Renderer::setDepthTest records GL_LEQUAL on the default block, which sets this bit there;
    // the next restore that does not override it returns GL to GL_LESS.
    setBit(_bits, RS_DEPTH_FUNC, function != GL_LESS);
}

// --- RenderState ---

RenderState::~RenderState() {
    if (_state) {
        _state->release();
    }
    if (_texture) {
        _texture->release();
    }
}

RenderState::StateBlock* RenderState::getStateBlock() {
    if (!_state) {
        // Not autoreleased, unlike in create: this state holds the reference until the destructor
        // or setStateBlock gives it up.
        _state = new StateBlock();
    }
    return _state;
}

void RenderState::setStateBlock(StateBlock* block) {
    setRetained(_state, block);
}

void RenderState::setTexture(Texture2D* texture) {
    setRetained(_texture, texture);
}

void RenderState::bind(Pass*) {
    if (_texture) {
        GLStateCache::bindTextureUnit0(_texture->getName());
    }
    // The union for the whole chain: a parent with 0x4 and a child with 0x10 give 0x14, so restore
    // resets neither.
    std::uint32_t bits = 0;
    // Walked from this state up; bound from the top down, so a child's
    // block wins over its parents'.
    std::vector<StateBlock*> blocks;
    // For pass, technique and material the list runs in that order, and the reverse loop below
    // binds the material first. A child overrides only states whose bit it has set:
    // setCullFace(false) clears the bit, so a parent's enabled culling stays in force.
    for (RenderState* state = this; state; state = state->_parent) {
        if (state->_state) {
            bits |= state->_state->_bits;
            blocks.push_back(state->_state);
        }
    }
    StateBlock::restore(bits);
    // Uses bindNoRestore because bind would restore with one block's bits alone and undo what the
    // parents' blocks have just set.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
        (*it)->bindNoRestore();
    }
}

}  // namespace mosaic
