/*
 * Draws a video picture and its control bar, and turns touches on the bar into play/pause and seek
 * callbacks. New images arrive through showImage, which fills a texture that layoutPicture scales
 * into the frame. Changes of progress, control visibility or frame redraw the bar from scratch.
 * The view does not change playback itself: a tap only calls the owner's callback, and the bar
 * shows the result once setProgress is called. Touches are listened for only between
 * didMoveToGLView and willLeaveGLView.
 */
#include "ui/VideoPlayerView.h"

#include <algorithm>

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerCustom.h"
#include "core/EventListenerTouchOneByOne.h"
#include "core/Touch.h"
#include "kit/VideoPlayback.h"
#include "nodes/Camera.h"
#include "nodes/DrawNode.h"
#include "nodes/Scene.h"
#include "renderer/Renderer.h"
#include "platform/GLView.h"
#include "renderer/Sprite.h"
#include "renderer/Texture2D.h"

namespace mosaic {
namespace ui {

namespace {

// Above the scene's own listeners: a native view over the game sees a touch
// on it before the game does.
constexpr int kTouchPriority = -100;
constexpr float kBarMaxHeight = 24.0f;

}  // namespace

VideoPlayerView* VideoPlayerView::create() {
    auto* view = new (std::nothrow) VideoPlayerView();
    if (view && view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

bool VideoPlayerView::init() {
    if (!MoUIView::init()) return false;
    _picture = Sprite::createEmpty();
    // Hidden until layoutPicture has both a texture and a frame of some size. The bar's higher z
    // order keeps it above the picture.
    _picture->setVisible(false);
    addChildWithZOrder(_picture, 0);
    _bar = DrawNode::create();
    addChildWithZOrder(_bar, 1);
    return true;
}

VideoPlayerView::~VideoPlayerView() {
    // Done here, while this class's overrides are still in force: from a base destructor,
    // willLeaveGLView would no longer reach the version below that removes the touch listener.
    removeFromSuperview();
    if (_texture) _texture->release();
}

void VideoPlayerView::frameChanged() {
    layoutPicture();
    drawControls();
}

void VideoPlayerView::showImage(const kit::VideoImage& image) {
    // Four bytes per pixel: a 2 by 2 image must hold exactly 16. The cast makes the product a
    // size_t, so large sizes do not overflow int. A rejected image leaves the previous picture up.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
        return;
    }
    const bool sameSize = _texture && _texture->getPixelsWide() == image.width &&
                          _texture->getPixelsHigh() == image.height;
    // Frames of one video usually share a size, so the texture is rewritten in place and the
    // layout stays valid. Only a new size needs a new texture and a new layout.
    if (sameSize) {
        _texture->updateWithData(image.rgba.data(), 0, 0, image.width, image.height);
    } else {
        auto* texture = new (std::nothrow) Texture2D();
        if (!texture || !texture->initWithData(image.rgba.data(), static_cast<ssize_t>(image.rgba.size()),
                                               PixelFormat::RGBA8888, image.width, image.height,
                                               Size(float(image.width), float(image.height)))) {
            delete texture;
            return;
        }
        // The old texture is let go only after the new one has been filled, so a failure above
        // keeps the last picture. _texture is this view's own reference, released here or in the
        // destructor.
        if (_texture) _texture->release();
        _texture = texture;
        _picture->setTexture(_texture);
        layoutPicture();
    }
}

void VideoPlayerView::setKeepRatio(bool keepRatio) {
    _keepRatio = keepRatio;
    layoutPicture();
}

void VideoPlayerView::setShowsPlaybackControls(bool shows) {
    _showsControls = shows;
    drawControls();
}

void VideoPlayerView::setProgress(float position, float duration, bool playing) {
    // Calls that change nothing skip the redraw, so this can be called often.
    if (position == _position && duration == _duration && playing == _playing) return;
    _position = position;
    _duration = duration;
    _playing = playing;
    drawControls();
}

// Fit shows the whole picture scaled by the smaller ratio and centred; fill
// scales by the larger one and crops the middle of the texture to the frame,
// so nothing is drawn outside the frame without a clipping pass.
void VideoPlayerView::layoutPicture() {
    if (!_texture) return;
    const Size& frame = designFrame().size;
    const Size texture = _texture->getContentSize();
    // Guards the divisions below; frameChanged lays out again when the frame gets a size.
    if (frame.width <= 0.0f || frame.height <= 0.0f || texture.width <= 0.0f || texture.height <= 0.0f) {
        _picture->setVisible(false);
        return;
    }
    const float sx = frame.width / texture.width;
    const float sy = frame.height / texture.height;
    // For a 640 by 320 texture in a 480 by 480 frame, sx is 0.75 and sy is 1.5. Fit uses 0.75 and
    // shows 480 by 240. Fill uses 1.5 and crops to 320 by 320 texture units starting at x 160,
    // which scales to the full frame.
    const float scale = _keepRatio ? std::min(sx, sy) : std::max(sx, sy);
    Rect crop(0.0f, 0.0f, texture.width, texture.height);
    if (!_keepRatio) {
        // The min keeps rounding in the division from making the crop larger than the texture.
        crop.size = Size(std::min(texture.width, frame.width / scale), std::min(texture.height, frame.height / scale));
        crop.origin = Vec2((texture.width - crop.size.width) / 2.0f, (texture.height - crop.size.height) / 2.0f);
    }
    _picture->setTextureRect(crop);
    _picture->setScale(scale);
    _picture->setPosition(Vec2(frame.width / 2.0f, frame.height / 2.0f));
    _picture->setVisible(true);
}

float VideoPlayerView::barHeight() const {
    // A quarter of the frame's height, up to the limit: a frame 60 high gets a bar of 15, one 200
    // high gets 24.
    return std::min(kBarMaxHeight, designFrame().size.height * 0.25f);
}

Rect VideoPlayerView::buttonRect() const {
    const float h = barHeight();
    return Rect(designFrame().origin.x, designFrame().origin.y, std::min(h, designFrame().size.width), h);
}

Rect VideoPlayerView::trackRect() const {
    // With a bar of 24 in a frame 200 wide, the track starts at 30, is 164 wide and 6 high, and
    // sits 9 above the frame's bottom. In a very narrow frame the width stops at 0, which drawing
    // and touch handling both test for.
    const float h = barHeight();
    const float left = h * 1.25f;
    const float width = std::max(0.0f, designFrame().size.width - left - h * 0.25f);
    return Rect(designFrame().origin.x + left, designFrame().origin.y + h * 0.375f, width, h * 0.25f);
}

void VideoPlayerView::drawControls() {
    // Cleared before the early return, so that turning the controls off also removes what was
    // drawn.
    _bar->clear();
    if (!_showsControls || designFrame().size.width <= 0.0f || designFrame().size.height <= 0.0f) return;
    const float h = barHeight();
    const float w = designFrame().size.width;
    _bar->drawSolidRect(Vec2::ZERO, Vec2(w, h), Color4F(0.0f, 0.0f, 0.0f, 0.5f));
    const Color4F white(1.0f, 1.0f, 1.0f, 1.0f);
    if (_playing) {
        _bar->drawSolidRect(Vec2(h * 0.3f, h * 0.25f), Vec2(h * 0.45f, h * 0.75f), white);
        _bar->drawSolidRect(Vec2(h * 0.55f, h * 0.25f), Vec2(h * 0.7f, h * 0.75f), white);
    } else {
        Vec2 triangle[] = {Vec2(h * 0.3f, h * 0.2f), Vec2(h * 0.3f, h * 0.8f), Vec2(h * 0.8f, h * 0.5f)};
        _bar->drawSolidPoly(triangle, 3, white);
    }
    const Rect track = trackRect();
    // trackRect is in design coordinates while the bar is drawn in the view's own, so the frame's
    // origin is taken off again.
    const Vec2 origin(track.origin.x - designFrame().origin.x, track.origin.y - designFrame().origin.y);
    if (track.size.width <= 0.0f) return;
    _bar->drawSolidRect(origin, origin + Vec2(track.size.width, track.size.height),
                        Color4F(1.0f, 1.0f, 1.0f, 0.35f));
    // A duration of 0 shows no progress instead of dividing by zero. At 30 of 120 seconds a
    // quarter of the track is filled.
    const float done = _duration > 0.0f ? std::clamp(_position / _duration, 0.0f, 1.0f) : 0.0f;
    if (done > 0.0f) {
        _bar->drawSolidRect(origin, origin + Vec2(track.size.width * done, track.size.height), white);
    }
}

bool VideoPlayerView::takesTouchAt(const Vec2& point) const {
    // Refusing a touch leaves it to the game underneath. An accepted one is swallowed, even on the
    // picture or with the controls hidden.
    return isInGLView() && !isHidden() && _userInteraction && designFrame().containsPoint(point);
}

void VideoPlayerView::didMoveToGLView() {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (!dispatcher) return;
    _touches = EventListenerTouchOneByOne::create();
    _touches->setSwallowTouches(true);
    _touches->onTouchBegan = [this](Touch* touch, Event*) { return takesTouchAt(touch->getLocation()); };
    _touches->onTouchEnded = [this](Touch* touch, Event*) {
        if (!_showsControls) return;
        const Vec2 at = touch->getLocation();
        // The place where the finger lifts decides, not where it went down.
        if (buttonRect().containsPoint(at)) {
            if (onPlayPauseTapped) onPlayPauseTapped();
            return;
        }
        Rect track = trackRect();
        // The track is thin; the whole bar's height above it counts.
        track.origin.y = designFrame().origin.y;
        track.size.height = barHeight();
        if (track.size.width > 0.0f && track.containsPoint(at) && onSeekTapped) {
            // With the track at x 30 and 164 wide, a tap at 71 gives 41 / 164 = 0.25. The
            // containsPoint test keeps the fraction within 0 to 1.
            onSeekTapped((at.x - track.origin.x) / track.size.width);
        }
    };
    // create() returns an autoreleased listener, so the pointer kept here needs a reference of its
    // own; willLeaveGLView releases it.
    _touches->retain();
    dispatcher->addEventListenerWithFixedPriority(_touches, kTouchPriority);
}

void VideoPlayerView::willLeaveGLView() {
    if (!_touches) return;
    if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher()) {
        // The listener's lambdas hold a bare pointer to this view, so it must be off the
        // dispatcher before the view is gone. Clearing the pointer afterwards makes a second call
        // harmless.
        dispatcher->removeEventListener(_touches);
    }
    _touches->release();
    _touches = nullptr;
}

}  // namespace ui
}  // namespace mosaic
