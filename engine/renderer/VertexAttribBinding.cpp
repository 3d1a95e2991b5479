// Vertex attribute bindings and the list of live ones.
#include "renderer/VertexAttribBinding.h"

#include "core/Configuration.h"
#include "core/Log.h"
#include "renderer/GLStateCache.h"

#include <algorithm>
#include <new>

namespace mosaic {

namespace {

// The list is built on first use, so it exists before the first binding registers. Its pointers
// own nothing: the constructor adds each one and the destructor removes it.
std::vector<VertexAttribBinding*>& liveBindings() {
    static std::vector<VertexAttribBinding*> bindings;
    return bindings;
}

}  // namespace

VertexAttribBinding* VertexAttribBinding::create(GLuint vertexBuffer, GLuint indexBuffer, GLProgramState* state) {
    if (!state || !state->getGLProgram()) {
        log("VertexAttribBinding::create error: program state is nullptr");
        return nullptr;
    }
    auto* binding = new (std::nothrow) VertexAttribBinding(vertexBuffer, indexBuffer);
    if (!binding) {
        return nullptr;
    }
    GLProgram* program = state->getGLProgram();
    // The state is used just to reach the program's attributes; the binding keeps no pointer to
    // the state itself.
    for (const auto& entry : program->getVertexAttribs()) {
        binding->_attributes.emplace(entry.first, VertexAttribValue(program->getVertexAttrib(entry.first)));
    }
    // The caller must retain the binding to keep it past the current autorelease pool.
    binding->autorelease();
    return binding;
}

VertexAttribBinding::VertexAttribBinding(GLuint vertexBuffer, GLuint indexBuffer)
    : _vertexBuffer(vertexBuffer), _indexBuffer(indexBuffer) {
    liveBindings().push_back(this);
}

// Deletes the vertex array object but not the two buffers, which were passed in by name and remain
// the caller's to delete.
VertexAttribBinding::~VertexAttribBinding() {
    auto& bindings = liveBindings();
    bindings.erase(std::remove(bindings.begin(), bindings.end(), this), bindings.end());
    if (_handle) {
        gl::DeleteVertexArraysOES(1, &_handle);
    }
}

// This is the live list itself, not a copy: creating or destroying a binding while iterating over
// it invalidates the iterators.
const std::vector<VertexAttribBinding*>& VertexAttribBinding::getBindings() {
    return liveBindings();
}

// Call this before createVertexArrayObject. Once an array exists, bind uses its recorded state
// alone, so later pointers have no effect on drawing.
void VertexAttribBinding::setVertexAttribPointer(const std::string& name, GLint size, GLenum type,
                                                 GLboolean normalized, GLsizei stride, std::size_t offset) {
    auto it = _attributes.find(name);
    if (it == _attributes.end() || !it->second.getAttrib()) {
        log("VertexAttribBinding::setVertexAttribPointer error: no attribute named '%s'", name.c_str());
        return;
    }
    // With a buffer bound, GL reads the pointer argument as a byte offset, hence the cast.
    it->second.setPointer(size, type, normalized, stride, reinterpret_cast<const GLvoid*>(offset));
    // One bit per attribute location, so locations 0, 1 and 2 give a mask of 7. The location must
    // be below 32.
    _vertexAttribsFlags |= 1u << it->second.getAttrib()->index;
}

bool VertexAttribBinding::createVertexArrayObject() {
    Configuration* configuration = Configuration::getInstance();
    // A second call records nothing anew and returns true for the array already made; without
    // support or a configuration the handle is 0 and the result false.
    if (_handle || !configuration || !configuration->supportsVertexArrayObject()) {
        return _handle != 0;
    }
    gl::GenVertexArraysOES(1, &_handle);
    if (!_handle) {
        log("VertexAttribBinding::createVertexArrayObject error: no vertex array name");
        return false;
    }
    // The array must be bound first: the index buffer binding and the attribute settings below are
    // recorded into whichever array is current.
    GLStateCache::bindVertexArray(_handle);
    gl::BindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    // The state cache's attribute mask describes vertex array 0 only, so the
    // array's own attributes are enabled directly.
    for (auto& [name, value] : _attributes) {
        if (value.isEnabled()) {
            gl::EnableVertexAttribArray(value.getAttrib()->index);
            value.apply();
        }
    }
    // The array is unbound before the buffers. Clearing the index buffer while it was still
    // current would record buffer 0 in it and break indexed draws.
    GLStateCache::bindVertexArray(0);
    gl::BindBuffer(GL_ARRAY_BUFFER, 0);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

void VertexAttribBinding::bind() {
    if (_handle) {
        GLStateCache::bindVertexArray(_handle);
        return;
    }
    // The vertex buffer has to be bound before the pointers are applied, since each pointer takes
    // the buffer bound at that moment.
    gl::BindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    GLStateCache::setVertexAttribMask(_vertexAttribsFlags);
    for (auto& [name, value] : _attributes) {
        value.apply();
    }
}

// Without an array object just the buffers are unbound; the attribute mask stays as bind set it.
void VertexAttribBinding::unbind() {
    if (_handle) {
        GLStateCache::bindVertexArray(0);
        return;
    }
    gl::BindBuffer(GL_ARRAY_BUFFER, 0);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

}  // namespace mosaic
