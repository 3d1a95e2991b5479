// Binds a mesh's vertex and index buffers and its attribute pointers for a
// program state, or just its vertex array object when it has one. Material
// passes bind and unbind it around a draw. Engine thread only.
#pragma once

#include "core/Ref.h"
#include "renderer/GL.h"
#include "renderer/GLProgramState.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace mosaic {

class VertexAttribBinding : public Ref {
public:
    // One disabled attribute value per attribute of the state's program;
    // setVertexAttribPointer enables them. Null without a state.
    static VertexAttribBinding* create(GLuint vertexBuffer, GLuint indexBuffer, GLProgramState* state);

    ~VertexAttribBinding() override;

    void bind();
    void unbind();

    // offset is a byte offset into the vertex buffer.
    void setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                                GLsizei stride, std::size_t offset);
    std::uint32_t getVertexAttribsFlags() const { return _vertexAttribsFlags; }

    // Records the buffers and attribute pointers set so far into a vertex
    // array object, which bind then uses alone. False when the driver has
    // no vertex array objects (bind keeps binding everything itself).
    bool createVertexArrayObject();
    GLuint getVertexArrayObject() const { return _handle; }

    // Every live binding.
    static const std::vector<VertexAttribBinding*>& getBindings();

private:
    VertexAttribBinding(GLuint vertexBuffer, GLuint indexBuffer);

    GLuint _handle = 0;  // vertex array object, 0 = none
    GLuint _vertexBuffer;
    GLuint _indexBuffer;
    std::unordered_map<std::string, VertexAttribValue> _attributes;
    std::uint32_t _vertexAttribsFlags = 0;
};

}  // namespace mosaic
