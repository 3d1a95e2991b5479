// GL vertex and index buffers owned by reference-counted objects, for the
// geometry of primitives and meshes. Engine thread only.
#pragma once

#include "core/Ref.h"
#include "renderer/GL.h"

namespace mosaic {

class VertexBuffer : public Ref {
public:
    // Storage for vertexCount vertices of sizePerVertex bytes; autoreleased.
    // Null (logged) for non-positive sizes.
    static VertexBuffer* create(int sizePerVertex, int vertexCount, GLenum usage = GL_STATIC_DRAW);
    ~VertexBuffer() override;

    // False (logged) when the range lies outside the buffer.
    bool updateVertices(const void* vertices, int count, int begin);

    GLuint getVBO() const { return _vbo; }
    int getSizePerVertex() const { return _sizePerVertex; }
    int getVertexCount() const { return _vertexCount; }

private:
    VertexBuffer() = default;

    GLuint _vbo = 0;
    int _sizePerVertex = 0;
    int _vertexCount = 0;
};

class IndexBuffer : public Ref {
public:
    enum class IndexType : int { INDEX_TYPE_SHORT_16 = 0, INDEX_TYPE_UINT_32 = 1 };

    // Storage for indexCount indices; autoreleased. Null (logged) for a
    // non-positive count.
    static IndexBuffer* create(IndexType type, int indexCount, GLenum usage = GL_STATIC_DRAW);
    ~IndexBuffer() override;

    // False (logged) when the range lies outside the buffer.
    bool updateIndices(const void* indices, int count, int begin);

    GLuint getVBO() const { return _vbo; }
    IndexType getType() const { return _type; }
    int getSizePerIndex() const { return _type == IndexType::INDEX_TYPE_SHORT_16 ? 2 : 4; }
    int getIndexCount() const { return _indexCount; }

private:
    IndexBuffer() = default;

    GLuint _vbo = 0;
    IndexType _type = IndexType::INDEX_TYPE_SHORT_16;
    int _indexCount = 0;
};

}  // namespace mosaic
