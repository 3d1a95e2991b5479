// The 3D physics debug-line drawer.
#include "core/Physics3DDebugDrawer.h"

#include <cstddef>

#include "core/Configuration.h"
#include "core/Mat4.h"
#include "renderer/GL.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderState.h"
#include "renderer/Renderer.h"

namespace mosaic {

namespace {

// Gathers coloured line ends in a CPU-side vector and draws them through a custom command whose
// callback does the GL work. Changes to the vector set a dirty flag, and the next draw that has
// lines uploads them to a vertex buffer created on first need. Where vertex array objects are
// supported, the attribute layout is recorded once in one; elsewhere it is set again on each draw.
// Both paths share this layout, which reads from whichever array buffer is bound at the time of
// the call, so the vertex buffer must be bound first.
void pointAttributes() {
    gl::VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE,
                            sizeof(Physics3DDebugDrawer::V3F_V4F),
                            reinterpret_cast<const void*>(offsetof(Physics3DDebugDrawer::V3F_V4F, position)));
    gl::VertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE,
                            sizeof(Physics3DDebugDrawer::V3F_V4F),
                            reinterpret_cast<const void*>(offsetof(Physics3DDebugDrawer::V3F_V4F, color)));
}

}  // namespace

Physics3DDebugDrawer::Physics3DDebugDrawer() {
    // The callback holds this, so a copied drawer would carry a command that still draws the first
    // one; copying is therefore deleted.
    _customCommand.setCallback([this] { drawImplementation(); });
}

Physics3DDebugDrawer::~Physics3DDebugDrawer() {
    // Zero means the name was never generated, as when no lines were ever drawn. Deleting needs
    // the GL context to be current.
    if (_vbo) gl::DeleteBuffers(1, &_vbo);
    if (_vao) gl::DeleteVertexArraysOES(1, &_vao);
}

void Physics3DDebugDrawer::drawLine(const Vec3& from, const Vec3& to, const Color4F& color) {
    // Both ends carry the full colour, as GL_LINES takes separate vertex pairs and shares none
    // between lines.
    _buffer.push_back({{from.x, from.y, from.z}, {color.r, color.g, color.b, color.a}});
    _buffer.push_back({{to.x, to.y, to.z}, {color.r, color.g, color.b, color.a}});
    _dirty = true;
}

void Physics3DDebugDrawer::clear() {
    _buffer.clear();
    _dirty = true;
}

// Does no GL work itself. drawImplementation reads the vector when the command's callback runs, so
// the drawer must live until then.
void Physics3DDebugDrawer::draw(Renderer* renderer) {
    if (!renderer) return;
    _renderer = renderer;
    _customCommand.init(0.0f, Mat4::IDENTITY, 0);
    renderer->addCommand(&_customCommand);
}

void Physics3DDebugDrawer::drawImplementation() {
    GLProgram* program = GLProgramCache::getInstance()->findProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
    // Leaves before any state is touched and with the dirty flag still set, so pending lines are
    // uploaded by a later draw.
    if (!program || _buffer.empty()) return;
    program->bind();
    program->setBuiltinUniforms(Mat4::IDENTITY);
    gl::Enable(GL_DEPTH_TEST);
    GLStateCache::setBlendFactors(_blendFunc.src, _blendFunc.dst);

    const bool useVAO = Configuration::getInstance()->supportsVertexArrayObject();
    if (!_vbo) {
        gl::GenBuffers(1, &_vbo);
        if (useVAO) {
            gl::GenVertexArraysOES(1, &_vao);
            GLStateCache::bindVertexArray(_vao);
            // The attribute pointers record the buffer bound now, so this must precede
            // pointAttributes.
            gl::BindBuffer(GL_ARRAY_BUFFER, _vbo);
            gl::EnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
            gl::EnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
            pointAttributes();
            GLStateCache::bindVertexArray(0);
        }
    }
    // The array buffer binding is not part of a vertex array object's state, so the upload below
    // needs it on both paths.
    gl::BindBuffer(GL_ARRAY_BUFFER, _vbo);
    if (_dirty) {
        // Replaces the whole store: 10 lines are 20 vertices of 28 bytes, or 560 bytes.
        gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V3F_V4F) * _buffer.size()), _buffer.data(),
                       GL_STREAM_DRAW);
        _dirty = false;
    }
    if (useVAO && _vao) {
        GLStateCache::bindVertexArray(_vao);
    } else {
        GLStateCache::setVertexAttribMask((1u << GLProgram::VERTEX_ATTRIB_POSITION) |
                                          (1u << GLProgram::VERTEX_ATTRIB_COLOR));
        pointAttributes();
    }
    gl::DrawArrays(GL_LINES, 0, static_cast<GLsizei>(_buffer.size()));
    if (_renderer) {
        _renderer->addDrawnBatches(1);
        _renderer->addDrawnVertices(_buffer.size());
    }
    // Unbinds so that later attribute calls do not alter the recorded layout.
    if (useVAO && _vao) GLStateCache::bindVertexArray(0);
    gl::BindBuffer(GL_ARRAY_BUFFER, 0);
    gl::Disable(GL_DEPTH_TEST);
    // The default state block must know the depth test is off again.
    if (RenderState::StateBlock* block = RenderState::StateBlock::getDefault()) block->setDepthTest(false);
}

}  // namespace mosaic
