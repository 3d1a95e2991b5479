// The navigation mesh's debug drawer.
#include "core/NavMeshDebugDraw.h"

#include <cstddef>

#include "core/Mat4.h"
#include "renderer/GL.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderCommand.h"
#include "renderer/RenderState.h"
#include "renderer/Renderer.h"

namespace mosaic {

namespace {

// Render commands test this bit to draw in 3D.
constexpr std::uint32_t kRenderAs3D = 8;

}  // namespace

NavMeshDebugDraw::NavMeshDebugDraw() {
    // The callback captures this, so the object must stay at its address while the command can
    // still run.
    _customCommand.setCallback([this] { drawImplementation(); });
}

NavMeshDebugDraw::~NavMeshDebugDraw() {
    // Both are created on the first drawImplementation, so a drawer that never drew has nothing to
    // release.
    if (_vbo) gl::DeleteBuffers(1, &_vbo);
    if (_stateBlock) _stateBlock->release();
}

void NavMeshDebugDraw::begin(duDebugDrawPrimitives prim, float size) {
    // Primitives do not nest: a second begin before end is ignored, and vertices keep going to the
    // one already open.
    if (_primitiveOpen) return;
    _currentPrimitive = Primitive();
    switch (prim) {
        case DU_DRAW_LINES: _currentPrimitive.type = GL_LINES; break;
        case DU_DRAW_TRIS: _currentPrimitive.type = GL_TRIANGLES; break;
        case DU_DRAW_POINTS:
        default: _currentPrimitive.type = GL_POINTS; break;
    }
    // Stored per primitive, because drawing happens later, when the current mask may have changed.
    _currentPrimitive.depthMask = _currentDepthMask;
    _currentPrimitive.start = static_cast<unsigned short>(_vertices.size());
    _currentPrimitive.size = size;
    _primitiveOpen = true;
}

void NavMeshDebugDraw::vertex(const float x, const float y, const float z, unsigned int color) {
    // A vertex outside begin and end belongs to no primitive and is dropped.
    if (!_primitiveOpen) return;
    V3F_C4F vertex;
    vertex.position[0] = x;
    vertex.position[1] = y;
    vertex.position[2] = z;
    // Detour packs red into the lowest byte and alpha into the highest. duRGBA(0, 192, 255, 192)
    // becomes 0, 0.75, 1 and 0.75.
    vertex.color[0] = static_cast<float>(color & 0xff) / 255.0f;
    vertex.color[1] = static_cast<float>((color >> 8) & 0xff) / 255.0f;
    vertex.color[2] = static_cast<float>((color >> 16) & 0xff) / 255.0f;
    vertex.color[3] = static_cast<float>((color >> 24) & 0xff) / 255.0f;
    _vertices.push_back(vertex);
    _dirtyBuffer = true;
}

void NavMeshDebugDraw::vertex(const float* pos, unsigned int color) { vertex(pos[0], pos[1], pos[2], color); }

// Texture coordinates are dropped here and in the next overload, as the shader takes only position
// and colour.
void NavMeshDebugDraw::vertex(const float* pos, unsigned int color, const float*) {
    vertex(pos[0], pos[1], pos[2], color);
}

void NavMeshDebugDraw::vertex(const float x, const float y, const float z, unsigned int color, const float,
                              const float) {
    vertex(x, y, z, color);
}

void NavMeshDebugDraw::end() {
    if (!_primitiveOpen) return;
    // One past the last vertex: a primitive begun at 6 with six vertices ends at 12.
    _currentPrimitive.end = static_cast<unsigned short>(_vertices.size());
    _primitives.push_back(_currentPrimitive);
    _primitiveOpen = false;
}

void NavMeshDebugDraw::clear() {
    _vertices.clear();
    _primitives.clear();
    // A primitive still open is discarded, and vertices are ignored until the next begin.
    _primitiveOpen = false;
    _dirtyBuffer = true;
}

void NavMeshDebugDraw::draw(Renderer* renderer) {
    if (!renderer) return;
    _renderer = renderer;
    // The vertices are already in world space, hence the identity matrix. Only the command is
    // queued here; the renderer gets a pointer to it, so this object and its vertices must last
    // until the callback has run.
    _customCommand.init(0.0f, Mat4::IDENTITY, kRenderAs3D);
    renderer->addCommand(&_customCommand);
}

void NavMeshDebugDraw::drawImplementation() {
    GLProgram* program = GLProgramCache::getInstance()->findProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
    if (!program) return;
    program->bind();
    program->setBuiltinUniforms(Mat4::IDENTITY);

    // Created on first use, inside the render callback, rather than in the constructor.
    if (!_vbo) gl::GenBuffers(1, &_vbo);
    gl::BindBuffer(GL_ARRAY_BUFFER, _vbo);
    GLStateCache::setVertexAttribMask((1u << GLProgram::VERTEX_ATTRIB_POSITION) | (1u << GLProgram::VERTEX_ATTRIB_COLOR));
    // With a buffer bound, the last argument is a byte offset into it, so the bind above has to
    // come first.
    gl::VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(V3F_C4F),
                            reinterpret_cast<const void*>(offsetof(V3F_C4F, position)));
    gl::VertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, sizeof(V3F_C4F),
                            reinterpret_cast<const void*>(offsetof(V3F_C4F, color)));
    // Vertices are uploaded only after vertex or clear changed them; a repeated draw reuses the
    // buffer.
    if (_dirtyBuffer) {
        gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V3F_C4F) * _vertices.size()),
                       _vertices.data(), GL_STATIC_DRAW);
        _dirtyBuffer = false;
    }

    if (!_stateBlock) {
        _stateBlock = RenderState::StateBlock::create();
        // Kept across frames, with the matching release in the destructor.
        if (_stateBlock) _stateBlock->retain();
    }
    for (const Primitive& primitive : _primitives) {
        // Points are recorded but not drawn, and an empty primitive would only cost a draw call.
        if (primitive.type == GL_POINTS || primitive.end <= primitive.start) continue;
        if (_stateBlock) {
            // Depth writing is set before bind, which applies it for the draw call below.
            _stateBlock->setDepthWrite(primitive.depthMask);
            _stateBlock->bind();
        }
        if (primitive.type == GL_LINES) gl::LineWidth(primitive.size);
        const GLsizei count = primitive.end - primitive.start;
        gl::DrawArrays(primitive.type, primitive.start, count);
        if (_renderer) {
            _renderer->addDrawnBatches(1);
            _renderer->addDrawnVertices(static_cast<std::size_t>(count));
        }
    }
    // Left bound, the buffer would turn the client-side vertex pointers of later drawing code into
    // offsets.
    gl::BindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace mosaic
