// Vertex streams.
#include "renderer/VertexData.h"

#include "renderer/GLStateCache.h"
#include "renderer/VertexIndexBuffer.h"

namespace mosaic {

VertexData* VertexData::create() {
    auto* data = new VertexData();
    data->autorelease();
    return data;
}

// Each stream holds one reference to its buffer, so a buffer shared by three streams is released
// three times.
VertexData::~VertexData() {
    for (auto& entry : _streams) {
        entry.second.buffer->release();
    }
}

bool VertexData::setStream(VertexBuffer* buffer, const VertexStreamAttribute& stream) {
    if (!buffer) {
        return false;
    }
    // Retaining comes before removing: if the same buffer is set again and the old stream holds
    // its last reference, the removal would destroy it.
    buffer->retain();
    // The old entry must go first, because emplace leaves an existing key unchanged.
    removeStream(stream.semantic);
    _streams.emplace(stream.semantic, Stream{buffer, stream});
    return true;
}

void VertexData::removeStream(int semantic) {
    auto it = _streams.find(semantic);
    if (it != _streams.end()) {
        it->second.buffer->release();
        _streams.erase(it);
    }
}

void VertexData::use() {
    std::uint32_t mask = 0;
    for (const auto& entry : _streams) {
        // The semantic is used as a bit number, so it must lie in 0 to 31.
        mask |= 1u << entry.first;
    }
    GLStateCache::setVertexAttribMask(mask);
    // 0 is no buffer object's name, so the first stream binds its buffer. Neighbouring streams
    // that share a buffer then bind it once.
    GLuint lastBuffer = 0;
    for (const auto& entry : _streams) {
        const Stream& stream = entry.second;
        const GLuint vbo = stream.buffer->getVBO();
        if (vbo != lastBuffer) {
            gl::BindBuffer(GL_ARRAY_BUFFER, vbo);
            lastBuffer = vbo;
        }
        const VertexStreamAttribute& a = stream.attribute;
        // GL stores the currently bound array buffer with the pointer, so the bind above must
        // precede this call. The stride is the buffer's whole vertex size.
        gl::VertexAttribPointer(static_cast<GLuint>(a.semantic), a.size, a.type, a.normalize ? GL_TRUE : GL_FALSE,
                                stream.buffer->getSizePerVertex(),
                                reinterpret_cast<const void*>(static_cast<std::uintptr_t>(a.offset)));
    }
}

}  // namespace mosaic
