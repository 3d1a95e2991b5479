// Sprite frames: pixel and point geometry, lazy textures, clones.
#include "renderer/SpriteFrame.h"

#include <limits>

#include "core/Director.h"
#include "core/RetainedSlot.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace mosaic {

namespace {

constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();

float contentScaleFactor() { return Director::getInstance()->getContentScaleFactor(); }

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

SpriteFrame::SpriteFrame() = default;

SpriteFrame::~SpriteFrame() {
    if (_texture) _texture->release();
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                  const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels) {
    setTexture(texture);
    setGeometry(rectInPixels, rotated, offsetInPixels, untrimmedSizeInPixels);
    return true;
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rectInPixels, bool rotated,
                                          const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels) {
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
    return cache ? cache->addImage(_textureFilename) : nullptr;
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
