// Off-screen frame buffers and their render targets. Every frame buffer is
// registered while it lives, and applyToAll clears them all once per frame.
// Engine thread only.
#pragma once

#include "core/Ref.h"
#include "renderer/GL.h"
#include "renderer/Types.h"

#include <set>

namespace mosaic {

// A colour target (a render buffer or a texture) or a depth-stencil render
// buffer of a frame buffer.
class RenderTarget : public Ref {
public:
    enum class Type { RenderBuffer = 0, Texture2D = 1 };

    // A new render buffer of the format (GL_RGBA4, GL_DEPTH24_STENCIL8_OES,
    // ...), deleted with the target. Null when GL gives no name.
    static RenderTarget* createRenderBuffer(GLsizei width, GLsizei height, GLenum format);
    // A texture the caller owns and keeps alive while the target uses it.
    static RenderTarget* createTexture(GLuint textureName);

    ~RenderTarget() override;

    Type getType() const { return _type; }
    // The render-buffer name, or the texture name for a texture target.
    GLuint getName() const { return _name; }

private:
    RenderTarget(Type type, GLuint name, bool owned) : _type(type), _name(name), _owned(owned) {}

    Type _type;
    GLuint _name;
    bool _owned;
};

class FrameBuffer : public Ref {
public:
    // A new GL frame buffer; null when GL gives no name.
    static FrameBuffer* create();
    // The screen's frame buffer: never re-attached, never deleted.
    static FrameBuffer* createDefault(GLuint name);

    ~FrameBuffer() override;

    // Binds this frame buffer (remembering the one bound before) and makes
    // the attachments when they changed.
    void attachRenderTargets();
    // Binds the frame buffer that was bound before attachRenderTargets.
    void bindFrameBuffer();
    void clearFrameBuffer();
    // Clears every registered frame buffer, in the registry's order.
    static void applyToAll();

    void setRenderTarget(RenderTarget* target);
    void setDepthStencilTarget(RenderTarget* target);
    RenderTarget* getRenderTarget() const { return _renderTarget; }
    RenderTarget* getDepthStencilTarget() const { return _depthStencilTarget; }

    void setClearColor(const Color4F& color) { _clearColor = color; }
    void setClearDepth(float depth) { _clearDepth = depth; }
    void setClearStencil(GLint stencil) { _clearStencil = stencil; }

    GLuint getFBO() const { return _fbo; }
    bool isDefaultFBO() const { return _isDefault; }

    // The registered frame buffers (ordered by address).
    static const std::set<FrameBuffer*>& getFrameBuffers();

private:
    FrameBuffer(GLuint name, bool isDefault);

    GLuint _fbo;
    GLuint _previousFBO = 0;
    bool _fboBindingDirty = true;
    Color4F _clearColor{1.0f, 1.0f, 1.0f, 1.0f};
    float _clearDepth = 1.0f;
    GLint _clearStencil = 0;
    RenderTarget* _renderTarget = nullptr;        // retained
    RenderTarget* _depthStencilTarget = nullptr;  // retained
    bool _isDefault;
};

}  // namespace mosaic
