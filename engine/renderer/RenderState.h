// Fixed-function GL state (blend, cull, depth) as render-state blocks. One
// process-wide default block mirrors what is currently set in GL: code that
// changes such state directly records it there, and binding a block issues
// only the GL calls that change something. Render states chain to a parent
// (pass -> technique -> material) and are bound by material passes.
// Engine thread only.
#pragma once

#include <cstdint>

#include "core/Ref.h"
#include "renderer/GL.h"

namespace mosaic {

class Pass;
class Texture2D;

class RenderState : public Ref {
public:
    class StateBlock : public Ref {
    public:
        // Which states hold a value other than the initial one.
        enum : std::uint32_t {
            RS_BLEND = 0x1,
            RS_BLEND_FUNC = 0x2,
            RS_CULL_FACE = 0x4,
            RS_DEPTH_TEST = 0x8,
            RS_DEPTH_WRITE = 0x10,
            RS_DEPTH_FUNC = 0x20,
            RS_CULL_FACE_SIDE = 0x40,
            RS_FRONT_FACE = 0x800,
            RS_ALL_ONES = 0xFFFFFFFF,
        };

        // A new block with the initial values (no bits set); autoreleased.
        static StateBlock* create();

        // The director creates the default block at start-up (and again on
        // restart: nothing happens when it exists) and releases it at shut
        // down. Null outside that span.
        static void initializeDefault();
        static void releaseDefault();
        static StateBlock* getDefault();

        // Puts GL back to the initial value of every state set in the
        // default block and not in overrideBits.
        static void restore(std::uint32_t overrideBits);

        // restore with this block's bits, then bindNoRestore.
        void bind();
        // Issues GL calls for this block's states that differ from the
        // default block and copies them into it.
        void bindNoRestore();

        void setBlend(bool enabled);
        void setBlendSrc(GLenum source);
        void setBlendDst(GLenum destination);
        void setBlendFunc(GLenum source, GLenum destination);
        void setCullFace(bool enabled);
        void setCullFaceSide(GLenum side);
        void setFrontFace(GLenum winding);
        void setDepthTest(bool enabled);
        void setDepthWrite(bool enabled);
        void setDepthFunction(GLenum function);

        bool isBlend() const { return _blendEnabled; }
        GLenum getBlendSrc() const { return _blendSrc; }
        GLenum getBlendDst() const { return _blendDst; }
        bool isCullFace() const { return _cullFaceEnabled; }
        GLenum getCullFaceSide() const { return _cullFaceSide; }
        GLenum getFrontFace() const { return _frontFace; }
        bool isDepthTest() const { return _depthTestEnabled; }
        bool isDepthWrite() const { return _depthWriteEnabled; }
        GLenum getDepthFunction() const { return _depthFunction; }
        std::uint32_t getOverrideBits() const { return _bits; }

    protected:
        friend class RenderState;
        StateBlock() = default;

        bool _cullFaceEnabled = false;
        bool _depthTestEnabled = true;
        bool _depthWriteEnabled = false;
        GLenum _depthFunction = GL_LESS;
        bool _blendEnabled = true;
        GLenum _blendSrc = GL_ONE;
        GLenum _blendDst = GL_ZERO;
        GLenum _cullFaceSide = GL_BACK;
        GLenum _frontFace = GL_CCW;
        std::uint32_t _bits = 0;
    };

    ~RenderState() override;

    // Binds the texture (if any) to unit 0, puts back what no state of the
    // chain overrides, then binds the blocks from the topmost parent down.
    void bind(Pass* pass);

    // Created on first use.
    StateBlock* getStateBlock();
    // Retains the block (null: none).
    void setStateBlock(StateBlock* block);
    RenderState* getParent() const { return _parent; }
    // Not retained: a parent owns its children.
    void setParent(RenderState* parent) { _parent = parent; }
    Texture2D* getTexture() const { return _texture; }
    // Retained.
    void setTexture(Texture2D* texture);

protected:
    RenderState() = default;

    StateBlock* _state = nullptr;   // retained
    RenderState* _parent = nullptr;  // not retained
    Texture2D* _texture = nullptr;   // retained
};

}  // namespace mosaic
