// Primitives.
#include "renderer/Primitive.h"

#include "core/Log.h"
#include "renderer/VertexData.h"
#include "renderer/VertexIndexBuffer.h"

namespace mosaic {

// Holds a reference to its vertex and index buffers from create to destruction, and issues one GL
// draw call over them. The count starts at 0, so setCount must be called before draw shows
// anything. Callers that keep the result must retain it, as create hands it out autoreleased.
Primitive* Primitive::create(VertexData* vertexData, IndexBuffer* indexBuffer, GLenum type) {
    if (!vertexData) {
        log("Primitive::create error: no vertex data");
        return nullptr;
    }
    auto* primitive = new Primitive();
    vertexData->retain();
    primitive->_vertexData = vertexData;
    if (indexBuffer) {
        indexBuffer->retain();
    }
    primitive->_indices = indexBuffer;
    primitive->_type = type;
    primitive->autorelease();
    return primitive;
}

Primitive::~Primitive() {
    if (_vertexData) {
        _vertexData->release();
    }
    if (_indices) {
        _indices->release();
    }
}

void Primitive::draw() {
    if (!_vertexData) {
        return;
    }
    _vertexData->use();
    if (_indices) {
        const GLenum indexType =
            _indices->getType() == IndexBuffer::IndexType::INDEX_TYPE_SHORT_16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indices->getVBO());
        // With an index buffer bound, GL reads the pointer argument as a byte offset: start 6 with
        // 2-byte indices gives 12.
        gl::DrawElements(_type, _count, indexType,
                         reinterpret_cast<const void*>(static_cast<std::uintptr_t>(_start) *
                                                       static_cast<std::uintptr_t>(_indices->getSizePerIndex())));
    } else {
        // Without indices, start and count are in vertices.
        gl::DrawArrays(_type, _start, _count);
    }
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl::BindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace mosaic
