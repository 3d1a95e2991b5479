// The base of every render command: what kind of drawing it is and where it
// sorts (global z order, 3D flag and view depth, transparency). A command
// lives inside the node that draws, is initialised again in every draw and
// must outlive the frame's Renderer::render. Engine thread only.
#pragma once

#include <cstdint>

#include "core/Mat4.h"

namespace mosaic {

class RenderCommand {
public:
    enum class Type : int {
        UNKNOWN = 0,
        QUAD = 1,  // never produced: quad commands are triangles commands
        CUSTOM = 2,
        BATCH = 3,
        GROUP = 4,
        MESH = 5,
        PRIMITIVE = 6,
        TRIANGLES = 7,
    };

    virtual ~RenderCommand() = default;

    // Node::FLAGS_RENDER_AS_3D, the bit of the visit flags init looks at.
    static constexpr std::uint32_t RENDER_AS_3D = 8;

    // With the render-as-3D bit (8) in the flags, the depth becomes the
    // visiting camera's view depth of the matrix (kept when no camera is
    // visiting); otherwise the command is 2D with depth 0. Inline: every
    // drawing node inits a command per frame, nearly always a 2D one.
    void init(float globalOrder, const Mat4& modelView, std::uint32_t flags) {
        _globalOrder = globalOrder;
        if (flags & RENDER_AS_3D) {
            init3D(modelView);
        } else {
            _is3D = false;
            _depth = 0.0f;
        }
    }

    Type getType() const { return _type; }
    float getGlobalOrder() const { return _globalOrder; }
    void setGlobalOrder(float order) { _globalOrder = order; }
    bool isTransparent() const { return _isTransparent; }
    void setTransparent(bool transparent) { _isTransparent = transparent; }
    // A command that skips batching is never merged with its neighbours.
    bool isSkipBatching() const { return _skipBatching; }
    void setSkipBatching(bool skip) { _skipBatching = skip; }
    bool is3D() const { return _is3D; }
    void set3D(bool is3D) { _is3D = is3D; }
    float getDepth() const { return _depth; }

protected:
    RenderCommand() = default;
    void init3D(const Mat4& modelView);
    explicit RenderCommand(Type type) : _type(type) {}

    Type _type = Type::UNKNOWN;
    float _globalOrder = 0.0f;
    bool _isTransparent = true;
    bool _skipBatching = false;
    bool _is3D = false;
    float _depth = 0.0f;
};

}  // namespace mosaic
