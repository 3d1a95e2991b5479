// Nine-slice sprites: cap insets to centre rectangles, nine-patch insets and
// the switch between simple and sliced drawing. Engine thread only.
#include "ui/Scale9Sprite.h"

#include <algorithm>
#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "renderer/SpriteBatchNode.h"
#include "renderer/SpriteFrame.h"
#include "renderer/Texture2D.h"

namespace mosaic {
namespace ui {

namespace {

// The factories share this ending. The init step comes in as a callable, so a null from nothrow
// new and a failed init both come back to the caller as nullptr.
template <class Init>
Scale9Sprite* finishNineSliceCreate(Scale9Sprite* sprite, Init init) {
    if (!sprite) return nullptr;
    if (!init(sprite)) {
        // The object has not been autoreleased yet, so no pool holds it and a plain delete is the
        // right way to drop it.
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

// Converts a rectangle from points to pixels. With a factor of 2, (10, 5, 20, 30) becomes (20, 10,
// 40, 60): the origin moves as well as the size.
Rect scaled(const Rect& rect, float factor) {
    return Rect(rect.origin.x * factor, rect.origin.y * factor, rect.size.width * factor, rect.size.height * factor);
}

}  // namespace

// --- Factories ---

Scale9Sprite* Scale9Sprite::create() {
    return finishNineSliceCreate(new (std::nothrow) Scale9Sprite(), [](Scale9Sprite* s) { return s->init(); });
}

Scale9Sprite* Scale9Sprite::createWithFileAndCapInsets(const Rect& capInsets, const std::string& file) {
    return finishNineSliceCreate(new (std::nothrow) Scale9Sprite(),
                        [&](Scale9Sprite* s) { return s->initWithFileAndInsets(capInsets, file); });
}

Scale9Sprite* Scale9Sprite::createWithFile(const std::string& file) {
    // The zero rectangle travels down to setCapInsets, which replaces it with the middle third.
    return createWithFileAndCapInsets(Rect::ZERO, file);
}

Scale9Sprite* Scale9Sprite::createWithFrameName(const std::string& spriteFrameName) {
    Scale9Sprite* sprite = finishNineSliceCreate(new (std::nothrow) Scale9Sprite(), [&](Scale9Sprite* s) {
        return s->initWithFrameNameAndInsets(spriteFrameName, Rect::ZERO);
    });
    // The sprite is null here after a failed init as well as after a failed allocation, so a wrong
    // frame name can also lead to this message.
    if (!sprite) log("Could not allocate Scale9Sprite()");
    return sprite;
}

// --- Initialisation ---

bool Scale9Sprite::init() {
    const bool result = Sprite::init();
    // Runs whatever the base init returned. The result is kept aside so that the caller still
    // learns of a failure.
    setupSlices(_texture, Rect::ZERO);
    return result;
}

bool Scale9Sprite::initWithFile(const std::string& file) {
    // Read before the base init: getCapInsets works from _originalContentSize, and the stored
    // insets must be paired with the old image's size, not the new one's.
    const Rect insets = getCapInsets();
    const bool result = Sprite::initWithFile(file);
    setupSlices(_texture, insets);
    return result;
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName) {
    const Rect insets = getCapInsets();
    const bool result = Sprite::initWithSpriteFrameName(spriteFrameName);
    setupSlices(_texture, insets);
    return result;
}

bool Scale9Sprite::initWithFileAndRect(const std::string& file, const Rect& rect) {
    const Rect insets = getCapInsets();
    const bool result = Sprite::initWithFileAndRect(file, rect);
    setupSlices(_texture, insets);
    return result;
}

void Scale9Sprite::setContentSize(const Size& size) {
    Sprite::setContentSize(Size(std::max(size.width, 0.0f), std::max(size.height, 0.0f)));
}

bool Scale9Sprite::initWithFileRectAndInsets(const std::string& file, const Rect& rect, const Rect& capInsets) {
    // The qualified calls go past this class's own overrides, which would first set up the slices
    // with the old insets.
    const bool result = rect.equals(Rect::ZERO) ? Sprite::initWithFile(file) : Sprite::initWithFileAndRect(file, rect);
    setupSlices(_texture, capInsets);
    return result;
}

bool Scale9Sprite::initWithFileAndInsets(const Rect& capInsets, const std::string& file) {
    const bool result = Sprite::initWithFile(file);
    setupSlices(_texture, capInsets);
    return result;
}

bool Scale9Sprite::initWithFrameAndInsets(SpriteFrame* spriteFrame, const Rect& capInsets) {
    const bool result = Sprite::initWithSpriteFrame(spriteFrame);
    setupSlices(_texture, capInsets);
    return result;
}

bool Scale9Sprite::initWithFrameNameAndInsets(const std::string& spriteFrameName, const Rect& capInsets) {
    const bool result = Sprite::initWithSpriteFrameName(spriteFrameName);
    setupSlices(_texture, capInsets);
    return result;
}

bool Scale9Sprite::initWithSpriteRotated(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets) {
    // The untrimmed size is the rectangle's own size, meaning nothing was trimmed. A zero
    // rectangle thus passes a zero size too, and initWithSpriteFull fills in both from the
    // texture.
    return initWithSpriteFull(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

bool Scale9Sprite::initWithSprite(Sprite* sprite, const Rect& rect, const Rect& capInsets) {
    return initWithSpriteRotated(sprite, rect, false, capInsets);
}

bool Scale9Sprite::initWithSpriteFull(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                      const Size& untrimmedSize, const Rect& capInsets) {
    // Without a texture the sprite is still initialised, with an empty one, and keeps the insets.
    // The result is the base class's, so this case is not a failure by itself.
    if (!sprite || !sprite->getTexture()) {
        const bool result = Sprite::initWithTexture(nullptr, rect, rotated);
        if (!_insetsFromNinePatch) setCapInsets(capInsets);
        return result;
    }
    Texture2D* texture = sprite->getTexture();
    Rect frameRect = rect;
    Size frameSize = untrimmedSize;
    // A zero rectangle stands for the whole texture. The untrimmed size is replaced only if it is
    // zero too, so a size given by the caller is kept.
    if (frameRect.equals(Rect::ZERO)) {
        frameRect.size = texture->getContentSize();
        if (frameSize.equals(Size::ZERO)) frameSize = frameRect.size;
    }
    // The frame takes pixels; the caller gives points.
    const float factor = Director::getInstance()->getContentScaleFactor();
    // With a content scale factor of 2, a 50 by 40 point area becomes 100 by 80 pixels. Offset and
    // untrimmed size need the same factor, or the trimmed image would sit wrongly in its box.
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, scaled(frameRect, factor), rotated, offset * factor,
                                                        Size(frameSize.width * factor, frameSize.height * factor));
    const bool result = Sprite::initWithSpriteFrame(frame);
    setupSlices(_texture, capInsets);
    return result;
}

bool Scale9Sprite::initWithBatchNodeRotated(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                            const Rect& capInsets) {
    // The temporary sprite just carries the batch node's texture. A null batch node gives a null
    // sprite, which initWithSpriteFull accepts.
    Sprite* sprite = batchNode ? Sprite::createWithTexture(batchNode->getTexture()) : nullptr;
    return initWithSpriteRotated(sprite, rect, rotated, capInsets);
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets) {
    return initWithBatchNodeRotated(batchNode, rect, false, capInsets);
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets) {
    return updateWithSpriteFull(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

bool Scale9Sprite::updateWithSpriteFull(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                        const Size& untrimmedSize, const Rect& capInsets) {
    // Unlike initWithSpriteFull, an update without a texture is refused, and the present image and
    // insets stay as they were.
    if (!sprite || !sprite->getTexture()) {
        log("Scale9Sprite::updateWithSprite error: no sprite or texture");
        return false;
    }
    const float factor = Director::getInstance()->getContentScaleFactor();
    SpriteFrame* frame =
        SpriteFrame::createWithTexture(sprite->getTexture(), scaled(rect, factor), rotated, offset * factor,
                                       Size(untrimmedSize.width * factor, untrimmedSize.height * factor));
    // The frame goes first, because setCapInsets measures the insets against the size and texture
    // rectangle of the image now shown.
    setSpriteFrame(frame);
    setCapInsets(capInsets);
    return true;
}

void Scale9Sprite::setSpriteFrameAndInsets(SpriteFrame* spriteFrame, const Rect& capInsets) {
    setSpriteFrame(spriteFrame);
    setCapInsets(capInsets);
}

// --- Insets ---

void Scale9Sprite::setupSlices(Texture2D* texture, const Rect& capInsets) {
    if (texture && texture->hasNinePatchInfo()) {
        // A zero rectangle here means that there are no insets for this frame, and the ones given
        // by the caller are used below.
        const Rect recorded = texture->getSpriteFrameCapInset(_spriteFrame);
        if (!recorded.equals(Rect::ZERO)) {
            // Inside the one-pixel border that carries the nine-patch marks,
            // with a little more so that filtering does not pick them up.
            Rect rect = _rect;
            rect.origin.x += 1.3f;
            rect.origin.y += 1.3f;
            rect.size.width -= 2.0f;
            rect.size.height -= 2.0f;
            // Must come before setCapInsets, which reads _rect to place the centre rectangle.
            setTextureRect(rect);
            _insetsFromNinePatch = true;
            setCapInsets(recorded);
        }
    }
    if (!_insetsFromNinePatch) setCapInsets(capInsets);
}

// Stores the four distances from the edges and derives the centre rectangle from them. The
// distances are kept in each mode, so switching to sliced later can rebuild the centre.
void Scale9Sprite::setCapInsets(const Rect& capInsets) {
    const float w = _originalContentSize.width;
    const float h = _originalContentSize.height;
    Rect insets = capInsets;
    // For a 90 by 60 image the default is (30, 20, 30, 20).
    if (insets.equals(Rect::ZERO)) insets = Rect(w / 3.0f, h / 3.0f, w / 3.0f, h / 3.0f);
    // Values larger than the image are replaced, not clamped: an origin falls back to 0 and an
    // extent to 1. On a width of 90, a left inset of 100 becomes 0 and a centre width of 120
    // becomes 1.
    if (insets.origin.x > w) insets.origin.x = 0.0f;
    if (insets.origin.y > h) insets.origin.y = 0.0f;
    if (insets.size.width > w) insets.size.width = 1.0f;
    if (insets.size.height > h) insets.size.height = 1.0f;

    _insetLeft = insets.origin.x;
    _insetTop = insets.origin.y;
    // The far insets are what remains: on a width of 90, left 10 and centre width 50 leave 30 on
    // the right.
    _insetRight = w - insets.origin.x - insets.size.width;
    _insetBottom = h - insets.origin.y - insets.size.height;

    // The insets count from the untrimmed image's edges; the centre
    // rectangle is in the trimmed texture rectangle, clipped to it.
    const Size& trimmed = _rect.size;
    const Vec2& offset = _unflippedOffsetPositionFromCenter;
    // Subtracts the margin trimmed off the left. With an untrimmed width of 100, a trimmed width
    // of 80 and an offset of 5, the margin is 5 + 10 = 15, so an inset of 25 lands at 10.
    const float cx = insets.origin.x - (offset.x + (w - trimmed.width) / 2.0f);
    // The offset has the opposite sign here because it counts upwards while the insets count down
    // from the top. With the same numbers the top margin is 10 - 5 = 5, and an inset of 25 lands
    // at 20.
    const float cy = insets.origin.y - ((h - trimmed.height) / 2.0f - offset.y);
    const float x0 = std::max(cx, 0.0f);
    const float y0 = std::max(cy, 0.0f);
    const float x1 = std::min(trimmed.width, cx + insets.size.width);
    const float y1 = std::min(trimmed.height, cy + insets.size.height);
    // If the centre lies wholly in the trimmed margin, the far edge falls before the near one; the
    // extent then becomes 0 instead of negative.
    const Rect centre(x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f));

    // In simple mode the centre must stay the full image, and polygon sprites are not sliced, so
    // the insets are merely remembered.
    if (_sliceMode == SliceMode::SLICED && _renderMode != RenderMode::POLYGON) setCenterRect(centre);
}

// The inverse of the subtraction in setCapInsets: width 90, left 10 and right 30 give back a
// centre width of 50.
Rect Scale9Sprite::getCapInsets() const {
    const Size& size = _originalContentSize;
    return Rect(_insetLeft, _insetTop, size.width - _insetLeft - _insetRight, size.height - _insetTop - _insetBottom);
}

void Scale9Sprite::refreshCapInsets() {
    // Feeding the stored insets back in recomputes the centre rectangle against the present size,
    // trimming and offset.
    if (_sliceMode == SliceMode::SLICED) setCapInsets(getCapInsets());
}

// --- Modes ---

void Scale9Sprite::setSliceMode(SliceMode mode) {
    if (_renderMode == RenderMode::POLYGON || mode == _sliceMode) return;
    // Set before refreshCapInsets, which tests the mode and would otherwise do nothing.
    _sliceMode = mode;
    if (mode == SliceMode::SLICED) {
        refreshCapInsets();
    } else {
        // A centre covering the whole image leaves no borders, so one quad is stretched.
        setCenterRectNormalized(Rect(0.0f, 0.0f, 1.0f, 1.0f));
    }
}

void Scale9Sprite::setSlicingEnabled(bool enabled) {
    if (_renderMode == RenderMode::POLYGON) return;
    setSliceMode(enabled ? SliceMode::SLICED : SliceMode::SIMPLE);
    // Still applied when the mode was already right, since setSliceMode returns early without
    // touching the stretching.
    setStretchEnabled(enabled);
}

void Scale9Sprite::copyInto(Scale9Sprite* target) const {
    if (!target) return;
    // Comes first: initialising the target replaces its image and insets, and the size, position
    // and colour set below have to outlast that.
    target->initWithFrameAndInsets(getSpriteFrame(), getCapInsets());
    target->setSliceMode(_sliceMode);
    target->setSlicingEnabled(_sliceMode == SliceMode::SLICED);
    target->_insetsFromNinePatch = _insetsFromNinePatch;
    target->setContentSize(getContentSize());
    target->setPosition(getPosition());
    target->setScaleXY(getScaleX(), getScaleY());
    target->setRotation(getRotation());
    target->setZRotationX(getZRotationX());
    target->setZRotationY(getZRotationY());
    target->setColor(getColor());
    target->setOpacity(getOpacity());
    target->_originalContentSize = _originalContentSize;
}

}  // namespace ui
}  // namespace mosaic
