// The vertex streams of a primitive: for each attribute location, the
// vertex buffer it reads and how (offset, component count, type,
// normalisation). Engine thread only.
#pragma once

#include <map>

#include "core/Ref.h"
#include "renderer/GL.h"

namespace mosaic {

class VertexBuffer;

struct VertexStreamAttribute {
    int offset = 0;     // bytes into a vertex
    int semantic = 0;   // attribute location
    GLenum type = GL_FLOAT;
    int size = 0;       // components
    bool normalize = false;
};

class VertexData : public Ref {
public:
    // Autoreleased.
    static VertexData* create();
    ~VertexData() override;

    // Replaces the stream of the attribute's semantic; retains the buffer.
    // False for a null buffer.
    bool setStream(VertexBuffer* buffer, const VertexStreamAttribute& stream);
    void removeStream(int semantic);
    std::size_t getStreamCount() const { return _streams.size(); }

    // Enables exactly the streams' attributes and points them at their
    // buffers, in attribute order.
    void use();

private:
    VertexData() = default;

    struct Stream {
        VertexBuffer* buffer;  // retained
        VertexStreamAttribute attribute;
    };
    std::map<int, Stream> _streams;
};

}  // namespace mosaic
