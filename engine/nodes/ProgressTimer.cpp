// The progress timer's vertices (radial fan, bar strips) and drawing.
// Engine thread only.
#include "nodes/ProgressTimer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <new>

#include "core/Log.h"
#include "renderer/GL.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Sprite.h"
#include "renderer/Texture2D.h"

namespace mosaic {

namespace {

constexpr float TWO_PI = 6.2831855f;
// How near (in the unit square) a point counts as on the square's outline:
// a hand through a corner meets both edges at their ends, and a centre on an
// edge meets that edge's line at no distance, within float rounding.
constexpr float OUTLINE_SLACK = 1e-5f;
constexpr GLsizei STRIDE = sizeof(Vertex2DPosColorTex);

// The unit square's corners clockwise from the top-right; reversed,
// counter-clockwise from the top-left.
Vec2 corner(int index, bool reverse) {
    static const Vec2 clockwise[] = {Vec2(1, 1), Vec2(1, 0), Vec2(0, 0), Vec2(0, 1)};
    static const Vec2 counterClockwise[] = {Vec2(0, 1), Vec2(0, 0), Vec2(1, 0), Vec2(1, 1)};
    if (index < 0 || index > 3) return Vec2();
    return reverse ? counterClockwise[index] : clockwise[index];
}

Vec2 mix(const Vec2& from, const Vec2& to, const Vec2& alpha) {
    return Vec2(from.x * (1.0f - alpha.x) + to.x * alpha.x, from.y * (1.0f - alpha.y) + to.y * alpha.y);
}

}  // namespace

// --- Life cycle ---

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    ProgressTimer* timer = new (std::nothrow) ProgressTimer();
    if (!timer) return nullptr;
    timer->initWithSprite(sprite);
    timer->autorelease();
    return timer;
}

ProgressTimer::~ProgressTimer() {
    freeVertices();
    if (_sprite) _sprite->release();
}

bool ProgressTimer::initWithSprite(Sprite* sprite) {
    if (_percentage != 0.0f) {
        _percentage = 0.0f;
        updateProgress();
    }
    freeVertices();
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _kind = RADIAL;
    _reverseDirection = false;
    _midpoint = Vec2(0.5f, 0.5f);
    _barChangeRate = Vec2(1.0f, 1.0f);
    setSprite(sprite);
    setGLProgramState(GLProgramState::forProgramNameAndTexture(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR,
                                                               sprite ? sprite->getTexture() : nullptr));
    return true;
}

// --- Settings ---

void ProgressTimer::setProgressPercent(float percent) {
    if (percent == _percentage) return;
    _percentage = std::max(0.0f, std::min(100.0f, percent));
    updateProgress();
}

void ProgressTimer::setProgressKind(int kind) {
    if (kind == _kind) return;
    freeVertices();
    _kind = kind;
}

void ProgressTimer::setCenterPoint(const Vec2& point) {
    _midpoint = Vec2(std::max(0.0f, std::min(1.0f, point.x)), std::max(0.0f, std::min(1.0f, point.y)));
}

void ProgressTimer::setReverseDirection(bool reverse) {
    if (reverse == _reverseDirection) return;
    _reverseDirection = reverse;
    // The reversed bar has eight vertices where the plain one has four, and
    // the bar update fills whatever array exists.
    freeVertices();
}

void ProgressTimer::setSprite(Sprite* sprite) {
    if (sprite == _sprite) return;
    if (sprite) sprite->retain();
    if (_sprite) _sprite->release();
    _sprite = sprite;
    if (_sprite) setContentSize(_sprite->getContentSize());
    if (_vertexData) {
        freeVertices();
        updateProgress();
    }
}

// --- Colour: the sprite's ---

uint8_t ProgressTimer::getOpacity() const { return _sprite ? _sprite->getOpacity() : Node::getOpacity(); }

void ProgressTimer::setOpacity(uint8_t opacity) {
    if (!_sprite) return;
    _sprite->setOpacity(opacity);
    updateColor();
}

const Color3B& ProgressTimer::getColor() const { return _sprite ? _sprite->getColor() : Node::getColor(); }

void ProgressTimer::setColor(const Color3B& color) {
    if (!_sprite) return;
    _sprite->setColor(color);
    updateColor();
}

void ProgressTimer::updateColor() {
    if (!_sprite || !_vertexData || _vertexDataCount < 1) return;
    const Color4B colour = _sprite->getQuad().tl.colors;
    for (int i = 0; i < _vertexDataCount; ++i) _vertexData[i].colors = colour;
}

// --- Vertices ---

bool ProgressTimer::allocateVertices(int count) {
    freeVertices();
    _vertexData = static_cast<Vertex2DPosColorTex*>(std::calloc(static_cast<std::size_t>(count), STRIDE));
    if (!_vertexData) {
        log("ProgressTimer::updateProgress error: cannot allocate %d vertices", count);
        return false;
    }
    _vertexDataCount = count;
    return true;
}

void ProgressTimer::freeVertices() {
    std::free(_vertexData);
    _vertexData = nullptr;
    _vertexDataCount = 0;
}

Vertex2DPosColorTex ProgressTimer::vertexAt(const Vec2& alpha) const {
    Vertex2DPosColorTex vertex{};
    if (!_sprite) return vertex;
    const QuadPosColorTex& quad = _sprite->getQuad();
    vertex.vertices = mix(Vec2(quad.bl.vertices.x, quad.bl.vertices.y), Vec2(quad.tr.vertices.x, quad.tr.vertices.y),
                          alpha);
    const Vec2 texAlpha = _sprite->isTextureRectRotated() ? Vec2(alpha.y, alpha.x) : alpha;
    const Vec2 tex = mix(Vec2(quad.bl.texCoords.u, quad.bl.texCoords.v), Vec2(quad.tr.texCoords.u, quad.tr.texCoords.v),
                         texAlpha);
    vertex.texCoords = TexCoord(tex.x, tex.y);
    return vertex;
}

Vec2 ProgressTimer::boundaryTexCoord(int index) const { return corner(index, _reverseDirection); }

int ProgressTimer::cornersBeforeCentre(float alpha) const {
    // On the top edge, twelve o'clock is the centre itself, where the sweep
    // starts and ends: short of half a turn the hand has not reached the
    // square yet, past it the hand has swept all of it.
    if (_midpoint.y >= 1.0f - OUTLINE_SLACK) return alpha < 0.5f ? 0 : 4;
    // Elsewhere the sweep has passed the corners before the edge the centre
    // lies on (the first such edge, for a centre on a corner).
    for (int i = 1; i <= 3; ++i) {
        const Vec2 from = boundaryTexCoord(i);
        const Vec2 to = boundaryTexCoord(i - 1);
        const float distance = from.x == to.x ? std::fabs(_midpoint.x - from.x) : std::fabs(_midpoint.y - from.y);
        if (distance <= OUTLINE_SLACK) return i;
    }
    // Not reached: from inside the square the hand always crosses an edge.
    return 0;
}

void ProgressTimer::updateProgress() {
    if (_kind == RADIAL) {
        updateRadial();
    } else if (_kind == BAR) {
        updateBar();
    }
}

void ProgressTimer::updateRadial() {
    if (!_sprite) return;
    const float alpha = _percentage / 100.0f;
    const float angle = TWO_PI * (_reverseDirection ? alpha : 1.0f - alpha);
    const Vec2 top(_midpoint.x, 1.0f);
    // The hand's direction: twelve o'clock turned by the angle. Taken one
    // unit above the centre rather than at the top edge, which a centre on
    // that edge would make a hand of no length.
    const Vec2 percentagePoint = Vec2(_midpoint.x, _midpoint.y + 1.0f).rotateByAngle(_midpoint, angle);

    int index = 0;
    Vec2 hit;
    if (alpha == 0.0f) {
        hit = top;
    } else if (alpha == 1.0f) {
        hit = top;
        index = 4;
    } else {
        // The hand leaves the square where it crosses an edge ahead of the
        // centre, within that edge. A centre on an edge lies on that edge's
        // line: the crossing there, at the centre itself, is not where the
        // hand leaves; neither is another edge's line crossed outside the edge.
        float minT = FLT_MAX;
        for (int i = 0; i <= 4; ++i) {
            const int previous = (i + 3) % 4;
            Vec2 edgeFrom = boundaryTexCoord(i % 4);
            Vec2 edgeTo = boundaryTexCoord(previous);
            // The top edge is split at twelve o'clock: its right half is
            // crossed first, its left half last.
            if (i == 0) edgeTo = top;
            if (i == 4) edgeFrom = top;
            // The hand is over the first half for the first half turn and
            // over the other half after it. From a centre a hair below the
            // edge both halves meet the hand within rounding of where they
            // join, and only the half the hand has reached may take it.
            if (i == 0 && alpha >= 0.5f) continue;
            if (i == 4 && alpha < 0.5f) continue;
            float s = 0.0f, t = 0.0f;
            if (!Vec2::computeLineIntersection(edgeFrom, edgeTo, _midpoint, percentagePoint, &s, &t)) continue;
            if (!(s >= -OUTLINE_SLACK && s <= 1.0f + OUTLINE_SLACK)) continue;
            if (t > OUTLINE_SLACK && t < minT) {
                minT = t;
                index = i;
            }
        }
        if (minT == FLT_MAX) {
            // Nothing crossed ahead: the hand points out of the square from
            // a centre on its outline, and leaves there.
            index = cornersBeforeCentre(alpha);
            hit = _midpoint.y >= 1.0f - OUTLINE_SLACK ? top : _midpoint;
        } else {
            hit = _midpoint + (percentagePoint - _midpoint) * minT;
        }
    }

    const int count = index + 3;
    bool fresh = false;
    if (_vertexDataCount != count) {
        if (!allocateVertices(count)) return;
        fresh = true;
    }
    updateColor();
    const Color4B colour = _vertexData[0].colors;
    auto place = [&](int i, const Vec2& alphaPoint) {
        _vertexData[i] = vertexAt(alphaPoint);
        _vertexData[i].colors = colour;
    };
    if (fresh) {
        place(0, _midpoint);
        place(1, top);
        for (int i = 0; i < index; ++i) place(i + 2, boundaryTexCoord(i));
    }
    place(count - 1, hit);
}

void ProgressTimer::updateBar() {
    if (!_sprite) return;
    const float alpha = _percentage / 100.0f;
    const Vec2 half = Vec2((1.0f - _barChangeRate.x) + alpha * _barChangeRate.x,
                           (1.0f - _barChangeRate.y) + alpha * _barChangeRate.y) *
                      0.5f;
    Vec2 lo = _midpoint - half;
    Vec2 hi = _midpoint + half;
    // Slide the range back inside the square, keeping its length.
    auto clampAxis = [](float& low, float& high) {
        if (low < 0.0f) {
            high -= low;
            low = 0.0f;
        }
        if (high > 1.0f) {
            low -= high - 1.0f;
            high = 1.0f;
        }
    };
    clampAxis(lo.x, hi.x);
    clampAxis(lo.y, hi.y);

    auto place = [&](int i, const Vec2& alphaPoint) {
        const Color4B colour = _vertexData[i].colors;
        _vertexData[i] = vertexAt(alphaPoint);
        _vertexData[i].colors = colour;
    };
    if (!_reverseDirection) {
        if (!_vertexData && !allocateVertices(4)) return;
        place(0, Vec2(lo.x, hi.y));
        place(1, Vec2(lo.x, lo.y));
        place(2, Vec2(hi.x, hi.y));
        place(3, Vec2(hi.x, lo.y));
    } else {
        if (!_vertexData) {
            if (!allocateVertices(8)) return;
            place(0, Vec2(0, 1));
            place(1, Vec2(0, 0));
            place(6, Vec2(1, 1));
            place(7, Vec2(1, 0));
        }
        place(2, Vec2(lo.x, hi.y));
        place(3, Vec2(lo.x, lo.y));
        place(4, Vec2(hi.x, hi.y));
        place(5, Vec2(hi.x, lo.y));
    }
    updateColor();
}

// --- Drawing ---

void ProgressTimer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!_vertexData || !_sprite) return;
    _customCommand.init(_globalZOrder, transform, flags);
    _customCommand.setCallback([this, transform, flags] { onDraw(transform, flags); });
    renderer->addCommand(&_customCommand);
}

void ProgressTimer::onDraw(const Mat4& transform, uint32_t) {
    GLProgram* program = getGLProgram();
    if (!program || !_sprite || !_vertexData) return;
    program->bind();
    program->setBuiltinUniforms(transform);
    const BlendFunc& blend = _sprite->getBlendFunc();
    GLStateCache::setBlendFactors(blend.src, blend.dst);
    GLStateCache::setVertexAttribMask(GLStateCache::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    if (Texture2D* texture = _sprite->getTexture()) {
        GLStateCache::bindTexture2DWithAlpha(texture);
    } else {
        GLStateCache::bindTextureUnit0(0);
    }

    // Client-side arrays: nothing may be bound to GL_ARRAY_BUFFER.
    gl::BindBuffer(GL_ARRAY_BUFFER, 0);
    const auto* base = reinterpret_cast<const char*>(_vertexData);
    gl::VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, STRIDE,
                            base + offsetof(Vertex2DPosColorTex, vertices));
    gl::VertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, STRIDE,
                            base + offsetof(Vertex2DPosColorTex, texCoords));
    gl::VertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, STRIDE,
                            base + offsetof(Vertex2DPosColorTex, colors));

    if (_kind == RADIAL) {
        gl::DrawArrays(GL_TRIANGLE_FAN, 0, _vertexDataCount);
        Renderer::countDrawCall(static_cast<std::size_t>(_vertexDataCount));
    } else if (_kind == BAR) {
        if (!_reverseDirection) {
            gl::DrawArrays(GL_TRIANGLE_STRIP, 0, _vertexDataCount);
            Renderer::countDrawCall(static_cast<std::size_t>(_vertexDataCount));
        } else {
            const int half = _vertexDataCount / 2;
            gl::DrawArrays(GL_TRIANGLE_STRIP, 0, half);
            gl::DrawArrays(GL_TRIANGLE_STRIP, 4, half);
            Renderer::countDrawCall(static_cast<std::size_t>(half));
            Renderer::countDrawCall(static_cast<std::size_t>(half));
        }
    }
}

}  // namespace mosaic
