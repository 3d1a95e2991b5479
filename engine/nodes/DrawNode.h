// A node that collects coloured primitives (filled polygons with optional
// borders, lines, points and the shapes built from them) in CPU vertex arrays
// and draws them every frame until cleared; labels draw their underline and
// strike-through with one, layouts their stencil rectangle. Engine thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Node.h"
#include "renderer/CustomCommand.h"
#include "renderer/GL.h"
#include "renderer/Types.h"

namespace mosaic {

// The 20-byte vertex of the draw node and the progress timer, uploaded as it
// lies in memory: position at 0 (2 floats), colour at 8 (4 normalised bytes),
// texture coordinate at 12 (2 floats). The draw node's programs read the
// texture coordinate as a distance vector and drop fragments beyond length 1.
struct Vertex2DPosColorTex {
    Vec2 vertices;
    Color4B colors;
    TexCoord texCoords;
};

static_assert(sizeof(Vertex2DPosColorTex) == 20, "the vertex layout is a GPU format");
static_assert(offsetof(Vertex2DPosColorTex, colors) == 8, "the vertex layout is a GPU format");
static_assert(offsetof(Vertex2DPosColorTex, texCoords) == 12, "the vertex layout is a GPU format");

class DrawNode : public Node {
public:
    static constexpr float DEFAULT_LINE_WIDTH = 2.0f;

    // Autoreleased; null when init fails.
    static DrawNode* create(float defaultLineWidth = DEFAULT_LINE_WIDTH);

    // --- Virtual operations, in slot order ---
    ~DrawNode() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    bool init() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    // The three passes the queued commands run: triangles, lines, points.
    virtual void onDraw(const Mat4& transform, uint32_t flags);
    virtual void onDrawLines(const Mat4& transform, uint32_t flags);
    virtual void onDrawPoints(const Mat4& transform, uint32_t flags);

    // --- Primitives ---
    // A filled polygon of count points with, when borderWidth and the border
    // colour's alpha are above 0, a border straddling its outline
    // (borderWidth on each side). Fewer than 2 points are ignored; fewer than
    // 3 give no fill.
    void drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    void drawSolidPoly(const Vec2* verts, int count, const Color4F& color);
    // The outline as lines; closed joins the last point to the first.
    void drawPoly(const Vec2* verts, int count, bool closed, const Color4F& color);
    void drawLine(const Vec2& from, const Vec2& to, const Color4F& color);
    // A filled strip of width 2 x radius with round caps.
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    void drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color);
    // Corners origin and destination; outline, and filled.
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    // A circle of segments chords, starting at angle (radians); the solid
    // form fills it. drawLineToCenter adds a radius line at the start angle.
    void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                    float scaleX, float scaleY, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                    const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                         float scaleY, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, const Color4F& color);
    // An arc from startAngle sweeping sweepAngle (radians, counter-clockwise
    // when positive) as segments lines.
    void drawArc(const Vec2& center, float radius, float startAngle, float sweepAngle, unsigned int segments,
                 const Color4F& color);
    // A filled disc with a soft edge.
    void drawDot(const Vec2& position, float radius, const Color4F& color);
    // Curves as segments lines.
    void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments,
                        const Color4F& color);
    void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                         unsigned int segments, const Color4F& color);
    // Through every control point; tension 0 is Catmull-Rom, 1 straight.
    void drawCardinalSpline(const std::vector<Vec2>& points, float tension, unsigned int segments,
                            const Color4F& color);
    void drawCatmullRom(const std::vector<Vec2>& points, unsigned int segments, const Color4F& color);
    // Square points of pointSize pixels.
    void drawPoint(const Vec2& point, float pointSize, const Color4F& color);
    void drawPoints(const Vec2* points, unsigned int count, float pointSize, const Color4F& color);

    // Empties all three buffers and puts the line width back to the default.
    void clear();

    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    // glLineWidth of the next line pass.
    void setLineWidth(float lineWidth) { _lineWidth = lineWidth; }
    float getLineWidth() const { return _lineWidth; }

    // The CPU arrays, as drawn: vertex counts and records.
    int getTriangleVertexCount() const { return _bufferCount; }
    const Vertex2DPosColorTex* getTriangleVertices() const { return _buffer; }
    int getLineVertexCount() const { return _bufferCountGLLine; }
    const Vertex2DPosColorTex* getLineVertices() const { return _bufferGLLine; }
    int getPointVertexCount() const { return _bufferCountGLPoint; }
    const Vertex2DPosColorTex* getPointVertices() const { return _bufferGLPoint; }

protected:
    explicit DrawNode(float defaultLineWidth = DEFAULT_LINE_WIDTH);

    // Grows the array so that count + more vertices fit (at least doubling).
    void ensureCapacity(int more);
    void ensureCapacityGLPoint(int more);
    void ensureCapacityGLLine(int more);
    void setupBuffer();

    // Triangles.
    GLuint _vao = 0;
    GLuint _vbo = 0;
    int _bufferCapacity = 0;
    int _bufferCount = 0;
    Vertex2DPosColorTex* _buffer = nullptr;
    bool _dirty = false;
    CustomCommand _customCommand;

    // Points.
    GLuint _vaoGLPoint = 0;
    GLuint _vboGLPoint = 0;
    int _bufferCapacityGLPoint = 0;
    int _bufferCountGLPoint = 0;
    Vertex2DPosColorTex* _bufferGLPoint = nullptr;
    bool _dirtyGLPoint = false;
    CustomCommand _customCommandGLPoint;

    // Lines.
    GLuint _vaoGLLine = 0;
    GLuint _vboGLLine = 0;
    int _bufferCapacityGLLine = 0;
    int _bufferCountGLLine = 0;
    Vertex2DPosColorTex* _bufferGLLine = nullptr;
    bool _dirtyGLLine = false;
    CustomCommand _customCommandGLLine;

    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    float _lineWidth = DEFAULT_LINE_WIDTH;
    float _defaultLineWidth = DEFAULT_LINE_WIDTH;

private:
    DrawNode(const DrawNode&) = delete;
    DrawNode& operator=(const DrawNode&) = delete;
};

}  // namespace mosaic
