// Vertex and index buffers.
#include "renderer/VertexIndexBuffer.h"

#include "core/Log.h"

namespace mosaic {

namespace {

// A GL buffer of the given size bound to target only while it is filled.
GLuint createBuffer(GLenum target, GLsizeiptr bytes, GLenum usage) {
    GLuint name = 0;
    gl::GenBuffers(1, &name);
    gl::BindBuffer(target, name);
    // Null data reserves the storage without filling it; the contents are undefined until an
    // update writes them.
    gl::BufferData(target, bytes, nullptr, usage);
    // The index target's binding belongs to the current vertex array object, so creating or
    // updating an index buffer while one is bound also clears that array's index buffer.
    gl::BindBuffer(target, 0);
    return name;
}

bool updateBuffer(GLenum target, GLuint name, int elementSize, int capacity, const void* data, int count,
                  int begin, const char* operation) {
    // Subtracting avoids the overflow that begin + count could cause. With capacity 100 and begin
    // 90, a count of 10 passes and 11 is refused. A count of 0 passes and uploads nothing.
    if (!data || count < 0 || begin < 0 || count > capacity - begin) {
        log("%s error: %d elements from %d do not fit in %d", operation, count, begin, capacity);
        return false;
    }
    gl::BindBuffer(target, name);
    // Elements become bytes here, widened before multiplying: starting at vertex 4 with 24-byte
    // vertices writes from byte 96.
    gl::BufferSubData(target, static_cast<GLintptr>(begin) * elementSize,
                      static_cast<GLsizeiptr>(count) * elementSize, data);
    gl::BindBuffer(target, 0);
    return true;
}

}  // namespace

// Both sizes must be positive, and they stay fixed: updates write within this capacity and never
// grow the buffer.
VertexBuffer* VertexBuffer::create(int sizePerVertex, int vertexCount, GLenum usage) {
    if (sizePerVertex <= 0 || vertexCount <= 0) {
        log("VertexBuffer::create error: %d vertices of %d bytes", vertexCount, sizePerVertex);
        return nullptr;
    }
    auto* buffer = new VertexBuffer();
    buffer->_sizePerVertex = sizePerVertex;
    buffer->_vertexCount = vertexCount;
    // The cast makes the multiplication run in GLsizeiptr instead of int, which a large buffer
    // could overflow where the pointer size is 64 bits.
    buffer->_vbo = createBuffer(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizePerVertex) * vertexCount, usage);
    buffer->autorelease();
    return buffer;
}

VertexBuffer::~VertexBuffer() {
    if (_vbo) {
        gl::DeleteBuffers(1, &_vbo);
    }
}

// Count and begin are in vertices, not bytes. On a false return the GL buffer is untouched.
bool VertexBuffer::updateVertices(const void* vertices, int count, int begin) {
    return updateBuffer(GL_ARRAY_BUFFER, _vbo, _sizePerVertex, _vertexCount, vertices, count, begin,
                        "VertexBuffer::updateVertices");
}

IndexBuffer* IndexBuffer::create(IndexType type, int indexCount, GLenum usage) {
    if (indexCount <= 0) {
        log("IndexBuffer::create error: %d indices", indexCount);
        return nullptr;
    }
    auto* buffer = new IndexBuffer();
    buffer->_type = type;
    buffer->_indexCount = indexCount;
    buffer->_vbo = createBuffer(GL_ELEMENT_ARRAY_BUFFER,
                                static_cast<GLsizeiptr>(buffer->getSizePerIndex()) * indexCount, usage);
    buffer->autorelease();
    return buffer;
}

// The GL name is deleted with the object, so the last release must happen while the GL context is
// current.
IndexBuffer::~IndexBuffer() {
    if (_vbo) {
        gl::DeleteBuffers(1, &_vbo);
    }
}

// The same range check as for vertices, counted in indices; the index values themselves are not
// compared with any vertex count.
bool IndexBuffer::updateIndices(const void* indices, int count, int begin) {
    return updateBuffer(GL_ELEMENT_ARRAY_BUFFER, _vbo, getSizePerIndex(), _indexCount, indices, count, begin,
                        "IndexBuffer::updateIndices");
}

}  // namespace mosaic
