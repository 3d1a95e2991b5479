// A node that shows the part of a sprite's image given by a percentage: a
// slice swept clockwise from twelve o'clock about a centre point (radial), or
// a rectangle growing from a centre point (bar). The sprite is kept for its
// texture, quad, colour and blend function, not drawn as a child; ProgressTo
// animates the percentage. Engine thread only.
#pragma once

#include "core/Node.h"
#include "nodes/DrawNode.h"
#include "renderer/CustomCommand.h"

namespace mosaic {

class Sprite;

class ProgressTimer : public Node {
public:
    enum Kind : int {
        RADIAL = 0,
        BAR = 1,
    };

    // Autoreleased; a radial timer at 0 % centred on the sprite.
    static ProgressTimer* create(Sprite* sprite);

    // --- Virtual operations, in slot order ---
    ~ProgressTimer() override;
    uint8_t getOpacity() const override;
    void setOpacity(uint8_t opacity) override;
    const Color3B& getColor() const override;
    void setColor(const Color3B& color) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // Every vertex takes the colour of the sprite quad's top-left vertex.
    void updateColor() override;

    bool initWithSprite(Sprite* sprite);

    // Stores the percentage clamped to 0..100 and rebuilds the vertices;
    // nothing when it equals the stored value (compared before clamping).
    void setProgressPercent(float percent);
    float getProgressPercent() const { return _percentage; }

    // Drops the vertices; the next percentage change builds them anew.
    void setProgressKind(int kind);
    int getProgressKind() const { return _kind; }

    // In the sprite's unit square, each coordinate clamped to 0..1. Takes
    // effect at the next rebuild.
    void setCenterPoint(const Vec2& point);
    const Vec2& getCenterPoint() const { return _midpoint; }
    void setMidpoint(const Vec2& point) { setCenterPoint(point); }
    const Vec2& getMidpoint() const { return _midpoint; }

    // For bars: how much each axis grows with the percentage (1 from
    // nothing to full, 0 always full). Takes effect at the next rebuild.
    void setChangeRate(const Vec2& rate) { _barChangeRate = rate; }
    const Vec2& getChangeRate() const { return _barChangeRate; }
    void setBarChangeRate(const Vec2& rate) { setChangeRate(rate); }
    const Vec2& getBarChangeRate() const { return _barChangeRate; }

    // Counter-clockwise sweep; a bar shows the complement of its range.
    // A change drops the vertices, as the two forms need different counts.
    void setReverseDirection(bool reverse);
    bool isReverseDirection() const { return _reverseDirection; }

    // Same sprite: nothing. Otherwise the content size becomes the sprite's
    // and existing vertices are rebuilt from it.
    void setSprite(Sprite* sprite);
    Sprite* getSprite() const { return _sprite; }

    // The vertices as drawn (null before the first rebuild).
    int getVertexCount() const { return _vertexDataCount; }
    const Vertex2DPosColorTex* getVertexData() const { return _vertexData; }

protected:
    ProgressTimer() = default;

    void onDraw(const Mat4& transform, uint32_t flags);
    void updateProgress();
    void updateRadial();
    void updateBar();
    // Allocates count vertices in place of the present array (which is freed).
    bool allocateVertices(int count);
    void freeVertices();
    // The vertex at a point of the unit square: position and texture
    // coordinate through the sprite's quad.
    Vertex2DPosColorTex vertexAt(const Vec2& alpha) const;
    Vec2 boundaryTexCoord(int index) const;
    // For a hand pointing out of the square from a centre on its outline:
    // how many corners the sweep of alpha turns has passed (0..4).
    int cornersBeforeCentre(float alpha) const;

    int _kind = RADIAL;
    Vec2 _midpoint;
    Vec2 _barChangeRate;
    float _percentage = 0.0f;
    Sprite* _sprite = nullptr;  // retained
    int _vertexDataCount = 0;
    Vertex2DPosColorTex* _vertexData = nullptr;  // malloc'd
    CustomCommand _customCommand;
    bool _reverseDirection = false;

private:
    ProgressTimer(const ProgressTimer&) = delete;
    ProgressTimer& operator=(const ProgressTimer&) = delete;
};

}  // namespace mosaic
