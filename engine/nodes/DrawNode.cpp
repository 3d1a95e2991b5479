// The draw node's vertex arrays, their triangulation and their three drawing
// passes. Engine thread only.
#include "nodes/DrawNode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

#include "core/Configuration.h"
#include "core/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace mosaic {

namespace {

// Collects 2D shapes as coloured vertices in three growing arrays, for triangles, lines and
// points, and draws them with one GL call per non-empty array. The draw* methods append at the end
// of an array and set its dirty flag, so shapes pile up until clear(). draw() queues commands
// whose callbacks run later; these upload a dirty array to its buffer object and draw the counted
// vertices. Writers must reserve room first and take their pointers afterwards, because growing
// can move the array. Outlines, arcs and curves end up as separate lines through drawLine(), while
// filled shapes, segments and dots become triangles.
constexpr GLsizei STRIDE = sizeof(Vertex2DPosColorTex);
constexpr float PI = 3.14159265358979323846f;

// Chooses between two ways to describe the vertex layout: recorded once in a vertex array object,
// or set again at every draw. setupBuffer(), drawBuffer() and the destructor must agree on it, or
// a draw would rely on a layout that was not recorded.
bool vertexArraysSupported() { return Configuration::getInstance()->supportsVertexArrayObject(); }

// Attributes 0, 1 and 2 at the records of the bound GL_ARRAY_BUFFER.
void setVertexPointers() {
    // With a buffer bound, the last argument is a byte offset into it and not an address. The
    // caller must therefore bind the right buffer before this runs, since GL ties the attribute to
    // the buffer bound at this moment.
    gl::VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, STRIDE,
                            reinterpret_cast<const void*>(offsetof(Vertex2DPosColorTex, vertices)));
    // Normalised bytes: a stored 255 reaches the shader as 1.0 and 0 as 0.0.
    gl::VertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, STRIDE,
                            reinterpret_cast<const void*>(offsetof(Vertex2DPosColorTex, colors)));
    gl::VertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, STRIDE,
                            reinterpret_cast<const void*>(offsetof(Vertex2DPosColorTex, texCoords)));
}

// Capacity grows by at least itself, so appends stay amortised constant.
bool grow(Vertex2DPosColorTex*& buffer, int& capacity, int count, int more) {
    if (capacity >= count + more) return true;
    // Adds the larger of the present capacity and the request. An empty array asked for 512 gets
    // exactly 512; one of 512 holding 510 and asked for 10 doubles to 1024.
    const int newCapacity = capacity + std::max(capacity, more);
    void* grown = std::realloc(buffer, sizeof(Vertex2DPosColorTex) * static_cast<std::size_t>(newCapacity));
    // A failed realloc leaves the old block valid, so pointer and capacity stay as they were and
    // the shapes already stored survive. The wrappers drop the result, which is why the primitives
    // compare capacity with count again before they write.
    if (!grown) {
        log("DrawNode::ensureCapacity error: cannot grow to %d vertices", newCapacity);
        return false;
    }
    buffer = static_cast<Vertex2DPosColorTex*>(grown);
    capacity = newCapacity;
    return true;
}

// Positive when b points to the left of a, negative to the right, zero when they are parallel.
float cross(const Vec2& a, const Vec2& b) { return a.x * b.y - a.y * b.x; }

// A quarter turn to the left: (1, 0) becomes (0, 1). The length is kept, so a unit vector gives a
// unit normal.
Vec2 perpendicular(const Vec2& v) { return Vec2(-v.y, v.x); }

// The texture coordinate carries no image position here. It holds a distance vector for triangles
// and the size for points; plain fills and lines leave it at the default.
Vertex2DPosColorTex vertex(const Vec2& position, const Color4B& colour, const Vec2& texCoord = Vec2()) {
    return Vertex2DPosColorTex{position, colour, TexCoord(texCoord.x, texCoord.y)};
}

// Tests whether the triangle u, p, w can be cut off at its tip p. The three numbers are positions
// in remaining, which in turn holds indexes into contour, so vertices already cut no longer block
// a cut.
bool isEar(const Vec2* contour, const std::vector<int>& remaining, int nv, int u, int p, int w) {
    const Vec2& a = contour[remaining[u]];
    const Vec2& b = contour[remaining[p]];
    const Vec2& c = contour[remaining[w]];
    // Only a tip that turns strictly left can be cut off.
    if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < 1e-10f) return false;
    for (int k = 0; k < nv; ++k) {
        if (k == u || k == p || k == w) continue;
        const Vec2& q = contour[remaining[k]];
        // Points on an edge count as inside: cutting there would leave a
        // sliver that crosses them.
        if (cross(c - b, q - b) >= 0.0f && cross(a - c, q - c) >= 0.0f && cross(b - a, q - a) >= 0.0f) return false;
    }
    return true;
}

// Writes the fill of the contour as triangles from out on and returns the
// position after the last vertex written. Clockwise (or flat) contours are
// fanned from their first point; counter-clockwise ones are ear-clipped,
// which may write fewer than n - 2 triangles when the contour is degenerate
// or crosses itself.
Vertex2DPosColorTex* triangulate(const Vec2* contour, int n, const Color4B& colour, Vertex2DPosColorTex* out) {
    if (n < 3) return out;
    float area = 0.0f;
    for (int i = 0, prev = n - 1; i < n; prev = i++) {
        // Shoelace sum, giving twice the signed area. The unit square (0,0), (1,0), (1,1), (0,1)
        // adds 0, 0, 1 and 1, so the area is 1 after halving; listed the other way round it is -1
        // and takes the fan below.
        area += contour[prev].x * contour[i].y - contour[i].x * contour[prev].y;
    }
    area *= 0.5f;

    if (area <= 0.0f) {
        for (int i = 0; i + 2 < n; ++i) {
            *out++ = vertex(contour[0], colour);
            *out++ = vertex(contour[i + 1], colour);
            *out++ = vertex(contour[i + 2], colour);
        }
        return out;
    }

    std::vector<int> remaining(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) remaining[static_cast<std::size_t>(i)] = i;
    int nv = n;
    // Counts the failed tries left before giving up: two full rounds over the remaining vertices.
    // It is refilled after every cut, so a contour with no ear left ends the loop instead of
    // spinning forever.
    int budget = 2 * nv;
    int p = nv - 1;
    while (nv >= 3 && budget > 0) {
        // Steps to the next three neighbours, wrapping at the end. For the unit square the first
        // try is u = 3, p = 0, w = 1, which is an ear; then 0 leaves the list and the next try
        // takes positions 0, 1, 2, the original corners 1, 2, 3. That makes two triangles for four
        // points.
        const int u = p < nv ? p : 0;
        p = u + 1 < nv ? u + 1 : 0;
        const int w = p + 1 < nv ? p + 1 : 0;
        if (isEar(contour, remaining, nv, u, p, w)) {
            *out++ = vertex(contour[remaining[u]], colour);
            *out++ = vertex(contour[remaining[p]], colour);
            *out++ = vertex(contour[remaining[w]], colour);
            // After the erase, position p names the vertex that followed the tip, and the next
            // step starts from there. It may now lie past the end, which the test against nv at
            // the top of the loop catches.
            remaining.erase(remaining.begin() + p);
            --nv;
            budget = 2 * nv;
        } else {
            --budget;
        }
    }
    return out;
}

}  // namespace

// --- Life cycle ---

DrawNode* DrawNode::create(float defaultLineWidth) {
    DrawNode* node = new (std::nothrow) DrawNode(defaultLineWidth);
    if (!node) return nullptr;
    return autoreleaseIfInitialized(node, node->init());
}

DrawNode::DrawNode(float defaultLineWidth) : _lineWidth(defaultLineWidth), _defaultLineWidth(defaultLineWidth) {}

// Frees the arrays and deletes the GL objects. Names still 0 were not created and are skipped. The
// vertex array binding is reset first so that none of the arrays being deleted is still current.
DrawNode::~DrawNode() {
    std::free(_buffer);
    std::free(_bufferGLPoint);
    std::free(_bufferGLLine);
    _buffer = _bufferGLPoint = _bufferGLLine = nullptr;

    const GLuint buffers[] = {_vbo, _vboGLPoint, _vboGLLine};
    for (GLuint name : buffers) {
        if (name) gl::DeleteBuffers(1, &name);
    }
    if (vertexArraysSupported()) {
        GLStateCache::bindVertexArray(0);
        const GLuint arrays[] = {_vao, _vaoGLPoint, _vaoGLLine};
        for (GLuint name : arrays) {
            if (name) gl::DeleteVertexArraysOES(1, &name);
        }
    }
}

bool DrawNode::init() {
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setGLProgramState(GLProgramState::forProgramName(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR));

    // The capacities must exist before setupBuffer(), which sizes the GL buffers from them. They
    // are starting sizes; the arrays grow when a shape needs more.
    ensureCapacity(512);
    ensureCapacityGLPoint(64);
    ensureCapacityGLLine(256);
    setupBuffer();

    _dirty = _dirtyGLPoint = _dirtyGLLine = true;
    return true;
}

void DrawNode::setupBuffer() {
    struct Kind {
        GLuint* vao;
        GLuint* vbo;
        int capacity;
        const Vertex2DPosColorTex* buffer;
    };
    // Triangles, lines, points: the order the objects are made in.
    const Kind kinds[] = {{&_vao, &_vbo, _bufferCapacity, _buffer},
                          {&_vaoGLLine, &_vboGLLine, _bufferCapacityGLLine, _bufferGLLine},
                          {&_vaoGLPoint, &_vboGLPoint, _bufferCapacityGLPoint, _bufferGLPoint}};
    const bool withArrays = vertexArraysSupported();
    for (const Kind& kind : kinds) {
        if (withArrays) {
            gl::GenVertexArraysOES(1, kind.vao);
            // The vertex array object records the enabled attributes and, with each pointer, the
            // buffer bound at that time. It must therefore be bound before the attribute calls
            // below and unbound after them, so later attribute changes elsewhere do not alter it.
            GLStateCache::bindVertexArray(*kind.vao);
        }
        gl::GenBuffers(1, kind.vbo);
        gl::BindBuffer(GL_ARRAY_BUFFER, *kind.vbo);
        gl::BufferData(GL_ARRAY_BUFFER, STRIDE * kind.capacity, kind.buffer, GL_STREAM_DRAW);
        if (withArrays) {
            gl::EnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
            gl::EnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
            gl::EnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
            setVertexPointers();
            GLStateCache::bindVertexArray(0);
        }
    }
    gl::BindBuffer(GL_ARRAY_BUFFER, 0);
}

void DrawNode::ensureCapacity(int more) { grow(_buffer, _bufferCapacity, _bufferCount, more); }

void DrawNode::ensureCapacityGLPoint(int more) {
    grow(_bufferGLPoint, _bufferCapacityGLPoint, _bufferCountGLPoint, more);
}

void DrawNode::ensureCapacityGLLine(int more) { grow(_bufferGLLine, _bufferCapacityGLLine, _bufferCountGLLine, more); }

// --- Drawing passes ---

void DrawNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    Node::visit(renderer, parentTransform, parentFlags);
}

// Queues up to three commands, for triangles, points and lines in that order, and skips an empty
// array. Nothing is drawn yet: the callbacks copy the transform, whose reference may not outlive
// this call, but read the vertex arrays through this when they run. A shape added in between is
// still drawn if its array already had a command.
void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_bufferCount > 0) {
        _customCommand.init(_globalZOrder, transform, flags);
        _customCommand.setCallback([this, transform, flags] { onDraw(transform, flags); });
        renderer->addCommand(&_customCommand);
    }
    if (_bufferCountGLPoint > 0) {
        _customCommandGLPoint.init(_globalZOrder, transform, flags);
        _customCommandGLPoint.setCallback([this, transform, flags] { onDrawPoints(transform, flags); });
        renderer->addCommand(&_customCommandGLPoint);
    }
    if (_bufferCountGLLine > 0) {
        _customCommandGLLine.init(_globalZOrder, transform, flags);
        _customCommandGLLine.setCallback([this, transform, flags] { onDrawLines(transform, flags); });
        renderer->addCommand(&_customCommandGLLine);
    }
}

namespace {

// Uploads the whole array when it changed, binds the vertex source, draws
// and counts. The whole capacity is re-specified: the buffer keeps the size
// the array has, so growing needs no separate path.
void drawBuffer(GLenum mode, GLuint vao, GLuint vbo, const Vertex2DPosColorTex* buffer, int capacity, int count,
                bool& dirty) {
    const bool withArrays = vertexArraysSupported();
    // The upload keeps the same buffer name, so a vertex array object recorded in setupBuffer()
    // stays valid even when the buffer's storage changes size. An unchanged array skips the upload
    // and is drawn from what GL already holds.
    if (dirty) {
        gl::BindBuffer(GL_ARRAY_BUFFER, vbo);
        gl::BufferData(GL_ARRAY_BUFFER, STRIDE * capacity, buffer, GL_STREAM_DRAW);
        dirty = false;
    }
    if (withArrays) {
        GLStateCache::bindVertexArray(vao);
    } else {
        // Without vertex array objects the attribute pointers are shared GL state that other
        // drawing may have changed, so they are set for every draw, after binding the buffer they
        // refer to.
        GLStateCache::setVertexAttribMask(GLStateCache::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        gl::BindBuffer(GL_ARRAY_BUFFER, vbo);
        setVertexPointers();
    }
    gl::DrawArrays(mode, 0, count);
    gl::BindBuffer(GL_ARRAY_BUFFER, 0);
    if (withArrays) GLStateCache::bindVertexArray(0);
    Renderer::countDrawCall(static_cast<std::size_t>(count));
}

// Maps the opacity byte to 0..1, for example 51 to 0.2. The passes call it after putting the
// program in use, because a GL uniform call acts on the current program.
void setAlphaUniform(GLProgram* program, uint8_t opacity) {
    program->setUniformFloat(program->getUniformLocation("u_alpha"), opacity / 255.0f);
}

}  // namespace

// Draws the triangles with the node's own program state, so replacing that state changes the
// filled shapes but not the lines and points, whose programs are looked up by name.
void DrawNode::onDraw(const Mat4& transform, uint32_t) {
    GLProgramState* state = getGLProgramState();
    if (!state || !state->getGLProgram()) return;
    state->apply(transform);
    setAlphaUniform(state->getGLProgram(), _displayedOpacity);
    GLStateCache::setBlendFactors(_blendFunc.src, _blendFunc.dst);
    drawBuffer(GL_TRIANGLES, _vao, _vbo, _buffer, _bufferCapacity, _bufferCount, _dirty);
}

void DrawNode::onDrawLines(const Mat4& transform, uint32_t) {
    GLProgram* program = GLProgramCache::getInstance()->findProgram(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
    if (!program) return;
    program->bind();
    program->setBuiltinUniforms(transform);
    setAlphaUniform(program, _displayedOpacity);
    GLStateCache::setBlendFactors(_blendFunc.src, _blendFunc.dst);
    // The width is read when the pass runs and covers the whole array: lines of one node cannot
    // differ in width, and the value set last before drawing counts for the earlier ones too.
    gl::LineWidth(_lineWidth);
    drawBuffer(GL_LINES, _vaoGLLine, _vboGLLine, _bufferGLLine, _bufferCapacityGLLine, _bufferCountGLLine,
               _dirtyGLLine);
}

void DrawNode::onDrawPoints(const Mat4& transform, uint32_t) {
    GLProgram* program =
        GLProgramCache::getInstance()->findProgram(GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE);
    if (!program) return;
    program->bind();
    program->setBuiltinUniforms(transform);
    setAlphaUniform(program, _displayedOpacity);
    GLStateCache::setBlendFactors(_blendFunc.src, _blendFunc.dst);
    drawBuffer(GL_POINTS, _vaoGLPoint, _vboGLPoint, _bufferGLPoint, _bufferCapacityGLPoint, _bufferCountGLPoint,
               _dirtyGLPoint);
}

// --- Primitives ---

void DrawNode::drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor) {
    // Two points are accepted for the sake of the border: they have no fill, but an outline still
    // gives two edges of six vertices.
    if (!verts || count < 2) return;
    // The reservation below is 9 x count vertices at most.
    if (count > std::numeric_limits<int>::max() / 9) {
        log("DrawNode::drawPolygon error: %d points are too many", count);
        return;
    }
    const bool outline = borderColor.a > 0.0f && borderWidth > 0.0f;
    // The fill needs at most 3 x (count - 2) vertices and the border 6 x count, together 3 x (3 x
    // count - 2). A bordered square reserves 6 + 24 = 30.
    const int reserved = outline ? 3 * (3 * count - 2) : 3 * (count - 2);
    ensureCapacity(reserved);
    if (_bufferCapacity < _bufferCount + reserved) return;

    const Color4B fill = Color4B::fromColor4F(fillColor);
    // Taken after the reservation, since growing may have moved the array.
    Vertex2DPosColorTex* const start = _buffer + _bufferCount;
    // Only what the triangulation wrote is counted; the border follows it.
    Vertex2DPosColorTex* cursor = triangulate(verts, count, fill, start);

    if (outline) {
        const Color4B border = Color4B::fromColor4F(borderColor);
        std::vector<Vec2> offsets(static_cast<std::size_t>(count));
        std::vector<Vec2> normals(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const Vec2& prev = verts[(i - 1 + count) % count];
            const Vec2& cur = verts[i];
            const Vec2& next = verts[(i + 1) % count];
            // Unit normals of the edges before and after the vertex, both to the left of the
            // direction of travel. Their sum divided by 1 + p.q is the mitre, which stays at
            // distance 1 from both edges. On a straight run it equals p; at the corner (1,0) of
            // the unit square p = (0,1) and q = (-1,0) give (-1,1).
            const Vec2 p = perpendicular(cur - prev).getNormalized();
            const Vec2 q = perpendicular(next - cur).getNormalized();
            const float turn = p.dot(q) + 1.0f;
            // Edges that fold back on each other (a two-point polygon) have
            // no mitre; a zero offset keeps the vertices finite.
            offsets[static_cast<std::size_t>(i)] = std::fabs(turn) > 1e-6f ? (p + q) * (1.0f / turn) : Vec2();
            normals[static_cast<std::size_t>(i)] = q;
        }
        // Needs a second loop because an edge uses the offsets of both its ends. Neighbouring
        // edges share the mitre at their common vertex, so their quads meet without a gap. The
        // band reaches borderWidth to either side of the contour and is twice that wide: with
        // width 2, the corner (1,0) above spreads to (3,-2) and (-1,2).
        for (int i = 0; i < count; ++i) {
            const int j = (i + 1) % count;
            const Vec2 oi = offsets[static_cast<std::size_t>(i)] * borderWidth;
            const Vec2 oj = offsets[static_cast<std::size_t>(j)] * borderWidth;
            const Vec2 n = normals[static_cast<std::size_t>(i)];
            const Vec2 innerI = verts[i] - oi, innerJ = verts[j] - oj;
            const Vec2 outerI = verts[i] + oi, outerJ = verts[j] + oj;
            *cursor++ = vertex(innerI, border, -n);
            *cursor++ = vertex(innerJ, border, -n);
            *cursor++ = vertex(outerJ, border, n);
            *cursor++ = vertex(innerI, border, -n);
            *cursor++ = vertex(outerI, border, n);
            *cursor++ = vertex(outerJ, border, n);
        }
    }
    // Advances by what was written and not by what was reserved, as ear clipping may stop early;
    // otherwise unwritten vertices would be drawn.
    _bufferCount += static_cast<int>(cursor - start);
    _dirty = true;
}

void DrawNode::drawSolidPoly(const Vec2* verts, int count, const Color4F& color) {
    drawPolygon(verts, count, color, 0.0f, Color4F());
}

// An open line through n points makes n - 1 lines, a closed one n. Two points are not closed, as
// that would draw the same line twice.
void DrawNode::drawPoly(const Vec2* verts, int count, bool closed, const Color4F& color) {
    if (!verts || count < 2) return;
    for (int i = 0; i + 1 < count; ++i) drawLine(verts[i], verts[i + 1], color);
    if (closed && count > 2) drawLine(verts[count - 1], verts[0], color);
}

void DrawNode::drawLine(const Vec2& from, const Vec2& to, const Color4F& color) {
    ensureCapacityGLLine(2);
    if (_bufferCapacityGLLine < _bufferCountGLLine + 2) return;
    const Color4B colour = Color4B::fromColor4F(color);
    _bufferGLLine[_bufferCountGLLine++] = vertex(from, colour);
    _bufferGLLine[_bufferCountGLLine++] = vertex(to, colour);
    _dirtyGLLine = true;
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    const Vec2 along = to - from;
    // Without a length there is no direction to build the sides from, so the segment shrinks to a
    // dot of the same radius.
    if (along.isZero()) {
        drawDot(from, radius, color);
        return;
    }
    ensureCapacity(18);
    if (_bufferCapacity < _bufferCount + 18) return;
    const Color4B colour = Color4B::fromColor4F(color);
    const Vec2 t = along.getNormalized();
    const Vec2 n = perpendicular(t);
    // From (0,0) to (10,0) with radius 2, n is (0,1), so the body spans y -2..2 and the caps carry
    // the quad from x = -2 to x = 12.
    const Vec2 nw = n * radius, tw = t * radius;
    // A body of two triangles whose distance vectors run across it, and two
    // caps reaching radius beyond the ends whose distance vectors reach 1 at
    // the half-circle, so the shader rounds them.
    Vertex2DPosColorTex* out = _buffer + _bufferCount;
    const Vec2 fromL = from + nw, fromR = from - nw, toL = to + nw, toR = to - nw;
    const Vec2 fromCapL = fromL - tw, fromCapR = fromR - tw, toCapL = toL + tw, toCapR = toR + tw;
    // Caps.
    *out++ = vertex(fromCapL, colour, Vec2(-1, 1));
    *out++ = vertex(fromCapR, colour, Vec2(-1, -1));
    *out++ = vertex(fromL, colour, Vec2(0, 1));
    *out++ = vertex(fromCapR, colour, Vec2(-1, -1));
    *out++ = vertex(fromR, colour, Vec2(0, -1));
    *out++ = vertex(fromL, colour, Vec2(0, 1));
    *out++ = vertex(toCapL, colour, Vec2(1, 1));
    *out++ = vertex(toCapR, colour, Vec2(1, -1));
    *out++ = vertex(toL, colour, Vec2(0, 1));
    *out++ = vertex(toCapR, colour, Vec2(1, -1));
    *out++ = vertex(toR, colour, Vec2(0, -1));
    *out++ = vertex(toL, colour, Vec2(0, 1));
    // Body.
    *out++ = vertex(fromL, colour, Vec2(0, 1));
    *out++ = vertex(fromR, colour, Vec2(0, -1));
    *out++ = vertex(toL, colour, Vec2(0, 1));
    *out++ = vertex(fromR, colour, Vec2(0, -1));
    *out++ = vertex(toR, colour, Vec2(0, -1));
    *out++ = vertex(toL, colour, Vec2(0, 1));
    // Six triangles: two for each cap and two for the body. The reservation above must match this
    // number.
    _bufferCount += 18;
    _dirty = true;
}

void DrawNode::drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color) {
    ensureCapacity(3);
    if (_bufferCapacity < _bufferCount + 3) return;
    const Color4B colour = Color4B::fromColor4F(color);
    _buffer[_bufferCount++] = vertex(p1, colour);
    _buffer[_bufferCount++] = vertex(p2, colour);
    _buffer[_bufferCount++] = vertex(p3, colour);
    _dirty = true;
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    const Vec2 corners[] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    drawPoly(corners, 4, true, color);
}

// The two points may be any opposite corners. Their order decides the winding: (0,0) to (10,5)
// runs counter-clockwise and is ear-clipped, (10,0) to (0,5) runs clockwise and is fanned, and
// both fill the rectangle.
void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    const Vec2 corners[] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    drawSolidPoly(corners, 4, color);
}

namespace {

// Angles are in radians. The first point is not repeated at the end, so the outline has to be
// closed by its user. Centre (0,0), radius 10, angle 0 and 4 segments give about (10,0), (0,10),
// (-10,0), (0,-10). The scales apply after the angle, so an ellipse keeps its axes along x and y
// and the angle just shifts where the points sit on it.
std::vector<Vec2> circlePoints(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                               float scaleY) {
    std::vector<Vec2> points;
    points.reserve(segments);
    const float step = 2.0f * PI / static_cast<float>(segments);
    for (unsigned int i = 0; i < segments; ++i) {
        const float a = angle + step * static_cast<float>(i);
        points.emplace_back(center.x + radius * std::cos(a) * scaleX, center.y + radius * std::sin(a) * scaleY);
    }
    return points;
}

}  // namespace

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                          bool drawLineToCenter, float scaleX, float scaleY, const Color4F& color) {
    if (segments < 3) return;
    const std::vector<Vec2> points = circlePoints(center, radius, angle, segments, scaleX, scaleY);
    drawPoly(points.data(), static_cast<int>(points.size()), true, color);
    // The spoke runs from the first point, the one at the given angle, so it shows how far the
    // circle is turned.
    if (drawLineToCenter) drawLine(points.front(), center, color);
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                          bool drawLineToCenter, const Color4F& color) {
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f, color);
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                               float scaleY, const Color4F& color) {
    if (segments < 3) return;
    // With a positive radius and positive scales the points run counter-clockwise and are
    // ear-clipped. Each cut scans the remaining points, so the work grows with about the square of
    // segments.
    const std::vector<Vec2> points = circlePoints(center, radius, angle, segments, scaleX, scaleY);
    drawSolidPoly(points.data(), static_cast<int>(points.size()), color);
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                               const Color4F& color) {
    drawSolidCircle(center, radius, angle, segments, 1.0f, 1.0f, color);
}

void DrawNode::drawArc(const Vec2& center, float radius, float startAngle, float sweepAngle, unsigned int segments,
                       const Color4F& color) {
    if (segments == 0) return;
    Vec2 previous(center.x + radius * std::cos(startAngle), center.y + radius * std::sin(startAngle));
    for (unsigned int i = 1; i <= segments; ++i) {
        // Worked out from i instead of added up, so rounding errors do not build along the arc. A
        // sweep of PI in 4 segments steps by PI / 4; a negative sweep runs clockwise. The ends are
        // not joined.
        const float a = startAngle + sweepAngle * static_cast<float>(i) / static_cast<float>(segments);
        const Vec2 point(center.x + radius * std::cos(a), center.y + radius * std::sin(a));
        drawLine(previous, point, color);
        previous = point;
    }
}

// Two triangles sharing the diagonal from a to c. For position (5,5) and radius 2 the square runs
// from (3,3) to (7,7).
void DrawNode::drawDot(const Vec2& position, float radius, const Color4F& color) {
    ensureCapacity(6);
    if (_bufferCapacity < _bufferCount + 6) return;
    const Color4B colour = Color4B::fromColor4F(color);
    // A square whose distance vectors reach 1 on the inscribed circle: the
    // shader drops the corners.
    const Vec2 a(position.x - radius, position.y - radius), b(position.x - radius, position.y + radius);
    const Vec2 c(position.x + radius, position.y + radius), d(position.x + radius, position.y - radius);
    Vertex2DPosColorTex* out = _buffer + _bufferCount;
    *out++ = vertex(a, colour, Vec2(-1, -1));
    *out++ = vertex(b, colour, Vec2(-1, 1));
    *out++ = vertex(c, colour, Vec2(1, 1));
    *out++ = vertex(a, colour, Vec2(-1, -1));
    *out++ = vertex(c, colour, Vec2(1, 1));
    *out++ = vertex(d, colour, Vec2(1, -1));
    _bufferCount += 6;
    _dirty = true;
}

namespace {

// Lines through the points of a curve sampled at segments + 1 parameters.
template <class Curve>
void drawCurve(DrawNode* node, unsigned int segments, const Color4F& color, Curve point) {
    if (segments == 0) return;
    Vec2 previous = point(0.0f);
    for (unsigned int i = 1; i <= segments; ++i) {
        const Vec2 next = point(static_cast<float>(i) / static_cast<float>(segments));
        node->drawLine(previous, next, color);
        previous = next;
    }
}

}  // namespace

void DrawNode::drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination,
                              unsigned int segments, const Color4F& color) {
    drawCurve(this, segments, color, [&](float t) {
        const float u = 1.0f - t;
        // The weights are the terms of (u + t) squared and add up to 1; halfway they are 0.25, 0.5
        // and 0.25. The curve starts at origin, ends at destination and is pulled towards control.
        return origin * (u * u) + control * (2.0f * u * t) + destination * (t * t);
    });
}

void DrawNode::drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                               const Vec2& destination, unsigned int segments, const Color4F& color) {
    drawCurve(this, segments, color, [&](float t) {
        const float u = 1.0f - t;
        // The weights are the terms of (u + t) cubed, halfway 0.125, 0.375, 0.375 and 0.125.
        return origin * (u * u * u) + control1 * (3.0f * u * u * t) + control2 * (3.0f * u * t * t) +
               destination * (t * t * t);
    });
}

void DrawNode::drawCardinalSpline(const std::vector<Vec2>& points, float tension, unsigned int segments,
                                  const Color4F& color) {
    const std::size_t n = points.size();
    if (n < 2) return;
    // Scales the tangents at the points. Tension 0 gives 0.5, the Catmull-Rom curve; tension 1
    // gives 0, which leaves straight pieces between the points.
    const float s = (1.0f - tension) / 2.0f;
    // Takes a signed index because the first piece asks for -1 and the last for n. Clamping
    // repeats the end points there, so the curve needs no extra control points.
    const auto at = [&](std::ptrdiff_t i) {
        return points[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, static_cast<std::ptrdiff_t>(n) - 1))];
    };
    // segments spread over the whole curve, one piece per pair of points.
    drawCurve(this, segments, color, [&](float t) {
        const float scaled = t * static_cast<float>(n - 1);
        std::ptrdiff_t piece = static_cast<std::ptrdiff_t>(scaled);
        // At t = 1 the scaled value is n - 1, where no piece starts, so the last piece is used
        // with lt = 1. With 4 points, t = 0.5 scales to 1.5: piece 1, halfway between points 1 and
        // 2.
        if (piece >= static_cast<std::ptrdiff_t>(n) - 1) piece = static_cast<std::ptrdiff_t>(n) - 2;
        const float lt = scaled - static_cast<float>(piece);
        const Vec2 p0 = at(piece - 1), p1 = at(piece), p2 = at(piece + 1), p3 = at(piece + 2);
        const float t2 = lt * lt, t3 = t2 * lt;
        // The four weights add up to 1. At lt = 0 they are 0, 1, 0, 0 and at lt = 1 they are 0, 0,
        // 1, 0, so each piece runs from p1 to p2 and joins the next. The drawn lines touch the
        // inner points where a sample falls on them: 4 points need segments to be a multiple of 3.
        const float b1 = s * (-t3 + 2 * t2 - lt);
        const float b2 = s * (-t3 + t2) + (2 * t3 - 3 * t2 + 1);
        const float b3 = s * (t3 - 2 * t2 + lt) + (-2 * t3 + 3 * t2);
        const float b4 = s * (t3 - t2);
        return p0 * b1 + p1 * b2 + p2 * b3 + p3 * b4;
    });
}

void DrawNode::drawCatmullRom(const std::vector<Vec2>& points, unsigned int segments, const Color4F& color) {
    drawCardinalSpline(points, 0.0f, segments, color);
}

void DrawNode::drawPoint(const Vec2& point, float pointSize, const Color4F& color) {
    drawPoints(&point, 1, pointSize, color);
}

void DrawNode::drawPoints(const Vec2* points, unsigned int count, float pointSize, const Color4F& color) {
    if (!points || count == 0) return;
    ensureCapacityGLPoint(static_cast<int>(count));
    if (_bufferCapacityGLPoint < _bufferCountGLPoint + static_cast<int>(count)) return;
    const Color4B colour = Color4B::fromColor4F(color);
    // The point program takes the size from the first texture coordinate.
    for (unsigned int i = 0; i < count; ++i) {
        // The size travels with the vertex, so points of different sizes can share one array and
        // one draw call, unlike lines with their common width.
        _bufferGLPoint[_bufferCountGLPoint++] = vertex(points[i], colour, Vec2(pointSize, 0.0f));
    }
    _dirtyGLPoint = true;
}

// Resets the counts but keeps the arrays and their capacity, so refilling the node every frame
// needs no new memory once it has grown. With the counts at 0, draw() queues nothing. The line
// width goes back to the one given at creation.
void DrawNode::clear() {
    _bufferCount = _bufferCountGLPoint = _bufferCountGLLine = 0;
    _dirty = _dirtyGLPoint = _dirtyGLLine = true;
    _lineWidth = _defaultLineWidth;
}

}  // namespace mosaic
