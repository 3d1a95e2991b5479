// A named piece of a texture that sprites show as if it were a whole image:
// its rectangle, whether the sheet stores it turned a quarter turn
// clockwise, how it was trimmed (offset and untrimmed size), and optionally
// an anchor point, a nine-slice centre and a triangle mesh. Sprite sheets
// give their numbers in pixels; the point values divide them by the
// director's content scale factor. Engine thread only.
#pragma once

#include <string>

#include "core/Action.h"
#include "core/Geometry.h"
#include "core/Ref.h"
#include "renderer/PolygonInfo.h"

namespace mosaic {

class Texture2D;

class SpriteFrame : public Ref, public Clonable {
public:
    // Autoreleased; null when init fails (a rectangle off the texture's
    // page). Rect, offset and size in pixels.
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                          const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels);
    // The file's texture comes from the texture cache, which loads it now:
    // null (logged) when the rectangle lies off its page. The frame does not
    // keep it, and asks the cache for it each time; a file that could not be
    // loaded yet is checked when it first is (getTexture).
    static SpriteFrame* createWithTextureFilename(const std::string& filename, const Rect& rectInPixels, bool rotated,
                                                  const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels);

    // Whether a rectangle (pixels) lies on the texture's page, edges
    // included. A rotated one lies on its side there, its width running down
    // the page. Off the page, texture coordinates reach the page's stretched
    // edge. A rectangle with a value not a number or infinite lies nowhere.
    static bool liesOnTexture(const Rect& rectInPixels, bool rotated, const Texture2D* texture);

    SpriteFrame();
    ~SpriteFrame() override;

    // False (logged) when the rectangle leaves the texture's page.
    bool initWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated, const Vec2& offsetInPixels,
                         const Size& untrimmedSizeInPixels);
    bool initWithTextureFilename(const std::string& filename, const Rect& rectInPixels, bool rotated,
                                 const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels);

    // A new autoreleased frame of the same texture, rectangle, trim and mesh;
    // the anchor point, the centre and the texture file name are not copied.
    SpriteFrame* clone() const override;

    // The texture; without one, the texture cache's texture of the file name
    // (not kept; null, logged, when the rectangle lies off its page);
    // otherwise null.
    Texture2D* getTexture() const;
    void setTexture(Texture2D* texture);
    const std::string& getTextureFilename() const { return _textureFilename; }

    // In points.
    const Rect& getRect() const { return _rect; }
    const Vec2& getOffset() const { return _offset; }
    const Size& getUntrimmedSize() const { return _untrimmedSize; }
    // In pixels.
    const Rect& getRectInPixels() const { return _rectInPixels; }
    const Vec2& getOffsetInPixels() const { return _offsetInPixels; }
    const Size& getUntrimmedSizeInPixels() const { return _untrimmedSizeInPixels; }
    bool isRotated() const { return _rotated; }

    // Not a number in both components means none.
    bool hasAnchorPoint() const { return _anchorPoint.x == _anchorPoint.x; }
    const Vec2& getAnchorPoint() const { return _anchorPoint; }
    void setAnchorPoint(const Vec2& anchorPoint) { _anchorPoint = anchorPoint; }

    // The nine-slice centre in points, origin top left; not a number means none.
    bool hasCenterRect() const { return _centerRect.origin.x == _centerRect.origin.x; }
    const Rect& getCenterRect() const { return _centerRect; }
    void setCenterRectInPixels(const Rect& centerRectInPixels);

    // Deep copy.
    void setPolygonInfo(const PolygonInfo& polygonInfo) { _polygonInfo = polygonInfo; }
    const PolygonInfo& getPolygonInfo() const { return _polygonInfo; }
    PolygonInfo& getPolygonInfo() { return _polygonInfo; }
    bool hasPolygonInfo() const { return _polygonInfo.triangles.vertCount != 0; }

private:
    void setGeometry(const Rect& rectInPixels, bool rotated, const Vec2& offsetInPixels,
                     const Size& untrimmedSizeInPixels);

    Vec2 _offset;
    Vec2 _anchorPoint;
    Size _untrimmedSize;
    Rect _rectInPixels;
    bool _rotated = false;
    Rect _rect;
    Rect _centerRect;
    Vec2 _offsetInPixels;
    Size _untrimmedSizeInPixels;
    Texture2D* _texture = nullptr;  // retained
    std::string _textureFilename;
    PolygonInfo _polygonInfo;
};

}  // namespace mosaic
