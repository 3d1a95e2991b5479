// Frame buffers, their render targets and the registry cleared every frame.
#include "renderer/FrameBuffer.h"

#include "core/Log.h"

#include <new>

namespace mosaic {

namespace {

// The set holds bare pointers and retains nothing: the FrameBuffer constructor adds an entry and
// the destructor removes it. As a function-local static it is built on first use, so it exists
// before the first insertion.
std::set<FrameBuffer*>& registry() {
    static std::set<FrameBuffer*> frameBuffers;
    return frameBuffers;
}

}  // namespace

// --- RenderTarget ---

RenderTarget* RenderTarget::createRenderBuffer(GLsizei width, GLsizei height, GLenum format) {
    GLuint name = 0;
    gl::GenRenderbuffers(1, &name);
    if (!name) {
        log("RenderTarget::createRenderBuffer error: no render buffer name");
        return nullptr;
    }
    // The binding is saved and put back because storage can only be given to the bound render
    // buffer, and the caller's own binding must survive.
    GLint previous = 0;
    gl::GetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
    gl::BindRenderbuffer(GL_RENDERBUFFER, name);
    gl::RenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    gl::BindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
    auto* target = new (std::nothrow) RenderTarget(Type::RenderBuffer, name, true);
    if (!target) {
        // No RenderTarget took over the name, so it has to be deleted here or it would leak.
        gl::DeleteRenderbuffers(1, &name);
        return nullptr;
    }
    target->autorelease();
    return target;
}

RenderTarget* RenderTarget::createTexture(GLuint textureName) {
    // Passing false keeps the destructor from deleting the caller's texture.
    auto* target = new (std::nothrow) RenderTarget(Type::Texture2D, textureName, false);
    if (target) {
        target->autorelease();
    }
    return target;
}

RenderTarget::~RenderTarget() {
    if (_owned && _type == Type::RenderBuffer && _name) {
        gl::DeleteRenderbuffers(1, &_name);
    }
}

// --- FrameBuffer ---

FrameBuffer* FrameBuffer::create() {
    GLuint name = 0;
    gl::GenFramebuffers(1, &name);
    if (!name) {
        log("FrameBuffer::create error: no frame buffer name");
        return nullptr;
    }
    auto* frameBuffer = new (std::nothrow) FrameBuffer(name, false);
    if (!frameBuffer) {
        gl::DeleteFramebuffers(1, &name);
        return nullptr;
    }
    frameBuffer->autorelease();
    return frameBuffer;
}

FrameBuffer* FrameBuffer::createDefault(GLuint name) {
    auto* frameBuffer = new (std::nothrow) FrameBuffer(name, true);
    if (frameBuffer) {
        frameBuffer->autorelease();
    }
    return frameBuffer;
}

FrameBuffer::FrameBuffer(GLuint name, bool isDefault) : _fbo(name), _isDefault(isDefault) {
    registry().insert(this);
}

FrameBuffer::~FrameBuffer() {
    // Leaving the registry comes first, so applyToAll cannot reach an object whose targets are
    // already released.
    registry().erase(this);
    if (_renderTarget) {
        _renderTarget->release();
    }
    if (_depthStencilTarget) {
        _depthStencilTarget->release();
    }
    // The default frame buffer's name came from outside, so only names generated by create are
    // deleted.
    if (!_isDefault && _fbo) {
        gl::DeleteFramebuffers(1, &_fbo);
    }
}

const std::set<FrameBuffer*>& FrameBuffer::getFrameBuffers() {
    return registry();
}

void FrameBuffer::setRenderTarget(RenderTarget* target) {
    if (target == _renderTarget) {
        return;
    }
    if (target) {
        target->retain();
    }
    if (_renderTarget) {
        _renderTarget->release();
    }
    _renderTarget = target;
    // Setters make no GL calls; the flag defers the attachment to the next attachRenderTargets.
    _fboBindingDirty = true;
}

void FrameBuffer::setDepthStencilTarget(RenderTarget* target) {
    if (target == _depthStencilTarget) {
        return;
    }
    if (target) {
        target->retain();
    }
    if (_depthStencilTarget) {
        _depthStencilTarget->release();
    }
    _depthStencilTarget = target;
    _fboBindingDirty = true;
}

void FrameBuffer::attachRenderTargets() {
    GLint previous = 0;
    gl::GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    // There is one slot, so each attach needs its bindFrameBuffer before the next attach.
    // Attaching twice in a row would store this buffer's own name as the previous one.
    _previousFBO = static_cast<GLuint>(previous);
    gl::BindFramebuffer(GL_FRAMEBUFFER, _fbo);
    if (!_fboBindingDirty || _isDefault) {
        return;
    }
    if (_renderTarget) {
        if (_renderTarget->getType() == RenderTarget::Type::Texture2D) {
            gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _renderTarget->getName(), 0);
        } else {
            gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                        _renderTarget->getName());
        }
    }
    // One packed buffer serves both attachment points below, as core ES 2 has no combined one.
    // Without a target the name is 0, which detaches both.
    const GLuint depthStencil = _depthStencilTarget ? _depthStencilTarget->getName() : 0;
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
    _fboBindingDirty = false;
}

void FrameBuffer::bindFrameBuffer() {
    gl::BindFramebuffer(GL_FRAMEBUFFER, _previousFBO);
}

void FrameBuffer::clearFrameBuffer() {
    // glClear acts on the bound frame buffer, so binding and any pending attachments come before
    // it; bindFrameBuffer then restores the earlier binding.
    attachRenderTargets();
    gl::ClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    gl::ClearDepthf(_clearDepth);
    gl::ClearStencil(_clearStencil);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    bindFrameBuffer();
}

void FrameBuffer::applyToAll() {
    // The loop walks the live set, so no frame buffer may be created or destroyed during it.
    // Default ones are registered too and get cleared as well.
    for (FrameBuffer* frameBuffer : registry()) {
        frameBuffer->clearFrameBuffer();
    }
}

}  // namespace mosaic
