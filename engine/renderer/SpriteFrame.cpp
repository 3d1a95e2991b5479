// Sprite frames: pixel and point geometry, lazy textures, clones.
#include "renderer/SpriteFrame.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Director.h"
#include "core/Log.h"
#include "core/RetainedSlot.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace mosaic {

namespace {

constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();

// How far (pixels) a rectangle may reach past the page and still lie on
// it: a rectangle kept in points and scaled back to pixels (a sprite's own
// frame) lands within float rounding of the page's edge, not on it.
constexpr float PAGE_EDGE_SLACK = 0.01f;

float contentScaleFactor() { return Director::getInstance()->getContentScaleFactor(); }

// The one line for a frame off its page, whichever operation finds it.
void logOffPage(const char* operation, const Rect& rectInPixels, bool rotated, Texture2D* texture,
                const char* outcome) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    const std::string name = cache ? cache->findKeyOfTexture(texture) : std::string();
    log("SpriteFrame::%s error: the frame (%g, %g, %g x %g%s) lies outside its %d x %d texture \"%s\"; %s", operation,
        static_cast<double>(rectInPixels.origin.x), static_cast<double>(rectInPixels.origin.y),
        static_cast<double>(rectInPixels.size.width), static_cast<double>(rectInPixels.size.height),
        rotated ? ", rotated" : "", texture->getPixelsWide(), texture->getPixelsHigh(), name.c_str(), outcome);
}

}  // namespace

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                            const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels) {
    auto* frame = new SpriteFrame();
    if (!frame->initWithTexture(texture, rectInPixels, rotated, offsetInPixels, untrimmedSizeInPixels)) {
        delete frame;
        return nullptr;
    }
    frame->autorelease();
    return frame;
}

SpriteFrame* SpriteFrame::createWithTextureFilename(const std::string& filename, const Rect& rectInPixels,
                                                    bool rotated, const Vec2& offsetInPixels,
                                                    const Size& untrimmedSizeInPixels) {
    auto* frame = new SpriteFrame();
    if (!frame->initWithTextureFilename(filename, rectInPixels, rotated, offsetInPixels, untrimmedSizeInPixels)) {
        delete frame;
        return nullptr;
    }
    frame->autorelease();
    return frame;
}

bool SpriteFrame::liesOnTexture(const Rect& rectInPixels, bool rotated, const Texture2D* texture) {
    const Rect& r = rectInPixels;
    // Not a number or infinite lies nowhere: the bounds below would drop a
    // size that is not a number (std::min and std::max keep their first
    // argument when a comparison with it fails).
    if (!std::isfinite(r.origin.x) || !std::isfinite(r.origin.y) || !std::isfinite(r.size.width) ||
        !std::isfinite(r.size.height)) {
        return false;
    }
    const float width = rotated ? r.size.height : r.size.width;
    const float height = rotated ? r.size.width : r.size.height;
    const float left = std::min(r.origin.x, r.origin.x + width);
    const float right = std::max(r.origin.x, r.origin.x + width);
    const float bottom = std::min(r.origin.y, r.origin.y + height);
    const float top = std::max(r.origin.y, r.origin.y + height);
    return left >= -PAGE_EDGE_SLACK && bottom >= -PAGE_EDGE_SLACK &&
           right <= static_cast<float>(texture->getPixelsWide()) + PAGE_EDGE_SLACK &&
           top <= static_cast<float>(texture->getPixelsHigh()) + PAGE_EDGE_SLACK;
}

SpriteFrame::SpriteFrame() = default;

SpriteFrame::~SpriteFrame() {
    if (_texture) _texture->release();
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                  const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels) {
    if (texture && !liesOnTexture(rectInPixels, rotated, texture)) {
        logOffPage("initWithTexture", rectInPixels, rotated, texture, "no frame is made");
        return false;
    }
    setTexture(texture);
    setGeometry(rectInPixels, rotated, offsetInPixels, untrimmedSizeInPixels);
    return true;
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rectInPixels, bool rotated,
                                          const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels) {
    // The page is loaded now, as the first getTexture would load it, so that
    // a rectangle off it is refused here, where the caller can tell.
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* page = cache && !filename.empty() ? cache->addImage(filename) : nullptr;
    if (page && !liesOnTexture(rectInPixels, rotated, page)) {
        logOffPage("initWithTextureFilename", rectInPixels, rotated, page, "no frame is made");
        return false;
    }
    setTexture(nullptr);
    _textureFilename = filename;
    setGeometry(rectInPixels, rotated, offsetInPixels, untrimmedSizeInPixels);
    return true;
}

void SpriteFrame::setGeometry(const Rect& rectInPixels, bool rotated, const Vec2& offsetInPixels,
                              const Size& untrimmedSizeInPixels) {
    const float scale = contentScaleFactor();
    _rectInPixels = rectInPixels;
    _rect = Rect(rectInPixels.origin.x / scale, rectInPixels.origin.y / scale, rectInPixels.size.width / scale,
                 rectInPixels.size.height / scale);
    _offsetInPixels = offsetInPixels;
    _offset = Vec2(offsetInPixels.x / scale, offsetInPixels.y / scale);
    _untrimmedSizeInPixels = untrimmedSizeInPixels;
    _untrimmedSize = untrimmedSizeInPixels / scale;
    _rotated = rotated;
    _anchorPoint = Vec2(NOT_A_NUMBER, NOT_A_NUMBER);
    _centerRect = Rect(NOT_A_NUMBER, NOT_A_NUMBER, NOT_A_NUMBER, NOT_A_NUMBER);
}

SpriteFrame* SpriteFrame::clone() const {
    SpriteFrame* copy =
        createWithTexture(_texture, _rectInPixels, _rotated, _offsetInPixels, _untrimmedSizeInPixels);
    if (copy) copy->setPolygonInfo(_polygonInfo);
    return copy;
}

Texture2D* SpriteFrame::getTexture() const {
    if (_texture) return _texture;
    if (_textureFilename.empty()) return nullptr;
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* page = cache ? cache->addImage(_textureFilename) : nullptr;
    // A file that could not be loaded when the frame was made is checked now.
    if (page && !liesOnTexture(_rectInPixels, _rotated, page)) {
        logOffPage("getTexture", _rectInPixels, _rotated, page, "no texture is given");
        return nullptr;
    }
    return page;
}

void SpriteFrame::setTexture(Texture2D* texture) {
    if (texture == _texture) return;
    setRetained(_texture, texture);
}

void SpriteFrame::setCenterRectInPixels(const Rect& centerRectInPixels) {
    const float scale = contentScaleFactor();
    _centerRect = Rect(centerRectInPixels.origin.x / scale, centerRectInPixels.origin.y / scale,
                       centerRectInPixels.size.width / scale, centerRectInPixels.size.height / scale);
}

}  // namespace mosaic
