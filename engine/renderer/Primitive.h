// A drawable piece of geometry: vertex streams, an optional index buffer,
// the first vertex or index, how many, and the GL primitive mode. Primitive
// commands draw it. Engine thread only.
#pragma once

#include "core/Ref.h"
#include "renderer/GL.h"

namespace mosaic {

class IndexBuffer;
class VertexData;

class Primitive : public Ref {
public:
    // Retains both; the index buffer may be null. Autoreleased; null
    // (logged) without vertex data.
    static Primitive* create(VertexData* vertexData, IndexBuffer* indexBuffer, GLenum type);
    ~Primitive() override;

    // Nothing without vertex data.
    void draw();

    void setStart(int start) { _start = start; }
    int getStart() const { return _start; }
    void setCount(int count) { _count = count; }
    int getCount() const { return _count; }
    GLenum getType() const { return _type; }
    VertexData* getVertexData() const { return _vertexData; }
    IndexBuffer* getIndexData() const { return _indices; }

private:
    Primitive() = default;

    VertexData* _vertexData = nullptr;
    IndexBuffer* _indices = nullptr;
    int _start = 0;
    int _count = 0;
    GLenum _type = GL_POINTS;
};

}  // namespace mosaic
