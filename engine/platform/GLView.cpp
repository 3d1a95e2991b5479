// The GL view base: design resolution, viewport and scissor in points, and
// the touch slots shared by every view. Main thread only.
#include "platform/GLView.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/Log.h"
#include "core/Mat4.h"
#include "core/Touch.h"
#include "nodes/Camera.h"
#include "nodes/Scene.h"
#include "renderer/GL.h"

namespace mosaic {

namespace {

// Maps the space a game lays out in onto the frame's pixels and turns platform touches into touch
// events. Once the frame and design sizes are known, updateDesignResolutionSize works out two
// scales and a viewport rectangle, which the camera, scissor and touch conversions then read.
// Those belong to one view, while the touch slots, the bit mask and the id map are shared by the
// process and have to change together: a began touch takes a slot, moves find it through the map,
// and an end or cancel gives it back.
GLContextAttrs s_glContextAttrs;

// --- Touch bookkeeping, process-wide ---
// A non-null slot owns one reference to its touch.
Touch* s_touches[EventTouch::MAX_TOUCHES] = {};
std::uint32_t s_indexBitsUsed = 0;
std::map<intptr_t, int> s_touchIdReorderMap;

// Takes the lowest free slot and marks it used in the same step, so the caller must fill the slot
// it gets. With slots 0 and 2 taken the mask is 0b101, the answer is 1 and the mask becomes 0b111.
// -1 means that no slot is free.
int getUnusedIndex() {
    for (int i = 0; i < EventTouch::MAX_TOUCHES; ++i) {
        if (!(s_indexBitsUsed & (1u << i))) {
            s_indexBitsUsed |= 1u << i;
            return i;
        }
    }
    return -1;
}

void removeUsedIndexBit(int index) {
    if (index < 0 || index >= EventTouch::MAX_TOUCHES) {
        return;
    }
    s_indexBitsUsed &= ~(1u << index);
}

void dispatchTouchEvent(EventTouch* event) {
    if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher()) {
        dispatcher->dispatchEvent(event);
    }
}

}  // namespace

void GLView::setGLContextAttrs(const GLContextAttrs& attrs) { s_glContextAttrs = attrs; }

GLContextAttrs GLView::getGLContextAttrs() { return s_glContextAttrs; }

// --- Sizes ---

void GLView::setFrameSize(float width, float height) {
    _frameSize = Size(width, height);
    // Only while no design size exists is the frame copied. After that copy the design size is no
    // longer zero, so a later frame size leaves it alone.
    if (std::fabs(_designResolutionSize.width) <= FLT_EPSILON &&
        std::fabs(_designResolutionSize.height) <= FLT_EPSILON) {
        _designResolutionSize = _frameSize;
    }
}

bool GLView::setContentScaleFactor(float) { return false; }

Size GLView::getVisibleSize() const {
    if (_resolutionPolicy == ResolutionPolicy::COVER) {
        return Size(_frameSize.width / _scaleX, _frameSize.height / _scaleY);
    }
    return _designResolutionSize;
}

// Under COVER the design overhangs the frame, and half of the overhang lies on each side. A frame
// of 2000x1000 with a design of 800x600 gives a scale of 2.5, so 800x400 is visible and the origin
// is (0, (600 - 400) / 2) = (0, 100).
Vec2 GLView::getVisibleOrigin() const {
    if (_resolutionPolicy == ResolutionPolicy::COVER) {
        return Vec2((_designResolutionSize.width - _frameSize.width / _scaleX) / 2.0f,
                    (_designResolutionSize.height - _frameSize.height / _scaleY) / 2.0f);
    }
    return Vec2::ZERO;
}

Rect GLView::getVisibleRect() const {
    Vec2 origin = getVisibleOrigin();
    Size size = getVisibleSize();
    return Rect(origin.x, origin.y, size.width, size.height);
}

Rect GLView::getSafeAreaRect() const { return getVisibleRect(); }

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    if (width == 0.0f || height == 0.0f) {
        return;
    }
    _designResolutionSize = Size(width, height);
    _resolutionPolicy = policy;
    updateDesignResolutionSize();
}

void GLView::updateDesignResolutionSize() {
    // All four sizes are divisors or factors below. Until they are positive the old scales and
    // viewport stay, and an inset set that early waits in its field for the next call that gets
    // through.
    if (!(_frameSize.width > 0 && _frameSize.height > 0 && _designResolutionSize.width > 0 &&
          _designResolutionSize.height > 0)) {
        return;
    }
    _scaleX = _frameSize.width / _designResolutionSize.width;
    _scaleY = _frameSize.height / _designResolutionSize.height;

    switch (_resolutionPolicy) {
        case ResolutionPolicy::COVER:
            _scaleX = _scaleY = std::max(_scaleX, _scaleY);
            break;
        case ResolutionPolicy::CONTAIN:
            _scaleX = _scaleY = std::min(_scaleX, _scaleY);
            break;
        // The height rules and the design width is replaced by what the frame has room for. A
        // 1920x1080 frame with a 960x640 design gives a scale of 1.6875 and a width of
        // ceil(1137.8) = 1138. Running this again gives the same result, because the width is
        // derived from the untouched height.
        case ResolutionPolicy::FIXED_HEIGHT:
            _scaleX = _scaleY;
            _designResolutionSize.width = std::ceil(_frameSize.width / _scaleX);
            break;
        case ResolutionPolicy::FIXED_WIDTH:
            _scaleY = _scaleX;
            _designResolutionSize.height = std::ceil(_frameSize.height / _scaleY);
            break;
        default:
            break;
    }

    // The inset is taken after the policy, so that it never changes the
    // design size the running scenes were laid out in: only how large the
    // design is drawn, and where.
    const float bottom = getAppliedFrameBottomInset();
    const float room = _frameSize.height - bottom;
    // Shrinks only when the design would reach into the inset. A 1000x2000 frame with a 500x1000
    // design at scale 2 and an inset of 200 has room for 1800, so fit is 0.9, both scales become
    // 1.8 and the viewport is 900x1800 at (50, 200). STRETCH squeezes the height alone.
    if (bottom > 0.0f && _designResolutionSize.height * _scaleY > room) {
        const float fit = room / (_designResolutionSize.height * _scaleY);
        if (_resolutionPolicy != ResolutionPolicy::STRETCH) _scaleX *= fit;
        _scaleY *= fit;
    }

    const float viewPortW = _designResolutionSize.width * _scaleX;
    const float viewPortH = _designResolutionSize.height * _scaleY;
    _viewPortRect = Rect((_frameSize.width - viewPortW) / 2.0f, bottom + (room - viewPortH) / 2.0f, viewPortW,
                         viewPortH);

    Director* director = Director::getInstance();
    // Stored after the policy has had its chance to change the design size, and before the
    // projection is set again, so that whatever setProjection reads from the director is already
    // the new size.
    director->_windowSize = _designResolutionSize;
    director->_statsLabelsStale = true;
    director->setProjection(director->getProjection());

    gl::Viewport(0, 0, GLsizei(_frameSize.width), GLsizei(_frameSize.height));
}

void GLView::setFrameBottomInset(float pixels) {
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused together with negative values.
    if (!(pixels >= 0.0f)) {
        log("GLView::setFrameBottomInset error: an inset of %f pixels is no size; none is kept", pixels);
        pixels = 0.0f;
    }
    _frameBottomInset = pixels;
    updateDesignResolutionSize();
}

Vec2 GLView::convertUIToFrame(const Vec2& ui) const {
    // The viewport's origin is its bottom left; the frame is read from the top.
    const float top = _frameSize.height - _viewPortRect.origin.y - _viewPortRect.size.height;
    return Vec2(ui.x * _scaleX + _viewPortRect.origin.x, ui.y * _scaleY + top);
}

// The exact inverse of convertUIToFrame. With the viewport (50, 200, 900, 1800) in a 1000x2000
// frame and scales of 1.8, top is 0 and the pixel (500, 900) becomes the design point (250, 500).
Vec2 GLView::convertFrameToUI(float x, float y) const {
    const float top = _frameSize.height - _viewPortRect.origin.y - _viewPortRect.size.height;
    return Vec2((x - _viewPortRect.origin.x) / _scaleX, (y - top) / _scaleY);
}

// --- Viewport and scissor ---

void GLView::setViewPortInPoints(float x, float y, float w, float h) {
    Camera::setDefaultViewportRect(Rect(x * _scaleX + _viewPortRect.origin.x, y * _scaleY + _viewPortRect.origin.y,
                                        w * _scaleX, h * _scaleY));
}

void GLView::setScissorInPoints(float x, float y, float w, float h) {
    // The casts drop fractions, so getScissorRect can return a box slightly different from the one
    // set here.
    gl::Scissor(GLint(x * _scaleX + _viewPortRect.origin.x), GLint(y * _scaleY + _viewPortRect.origin.y),
                GLsizei(w * _scaleX), GLsizei(h * _scaleY));
}

bool GLView::isScissorEnabled() { return gl::IsEnabled(GL_SCISSOR_TEST) != GL_FALSE; }

Rect GLView::getScissorRect() const {
    GLfloat box[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    gl::GetFloatv(GL_SCISSOR_BOX, box);
    return Rect((box[0] - _viewPortRect.origin.x) / _scaleX, (box[1] - _viewPortRect.origin.y) / _scaleY,
                box[2] / _scaleX, box[3] / _scaleY);
}

void GLView::drawScene(Scene* scene, Renderer* renderer) { scene->render(renderer, Mat4::IDENTITY, nullptr); }

// --- Touches ---

void GLView::handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]) {
    EventTouch touchEvent;
    for (int i = 0; i < num; ++i) {
        // An id that is already mapped is still down; a second begin for it, even within the same
        // call, must not take another slot.
        if (s_touchIdReorderMap.count(ids[i])) {
            continue;
        }
        // More than the slots hold is ignored: the platform never tracks
        // that many fingers.
        const int unusedIndex = getUnusedIndex();
        if (unusedIndex < 0) {
            continue;
        }
        Touch* touch = s_touches[unusedIndex] = new Touch();
        const Vec2 point = convertFrameToUI(xs[i], ys[i]);
        touch->setTouchInfo(unusedIndex, point.x, point.y);
        s_touchIdReorderMap[ids[i]] = unusedIndex;
        touchEvent.addTouch(touch);
    }
    if (touchEvent.getTouches().empty()) {
        return;
    }
    touchEvent.setEventCode(EventTouch::EventCode::BEGAN);
    dispatchTouchEvent(&touchEvent);
}

void GLView::handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]) {
    handleTouchesMoveWithForce(num, ids, xs, ys, nullptr, nullptr);
}

void GLView::handleTouchesMoveWithForce(int num, intptr_t ids[], float xs[], float ys[], float forces[],
                                        float maxForces[]) {
    EventTouch touchEvent;
    for (int i = 0; i < num; ++i) {
        auto found = s_touchIdReorderMap.find(ids[i]);
        if (found == s_touchIdReorderMap.end()) {
            continue;
        }
        Touch* touch = s_touches[found->second];
        if (!touch) {
            return;
        }
        const Vec2 point = convertFrameToUI(xs[i], ys[i]);
        // The slot index, not the platform's id, is what listeners see as the touch's id, and it
        // stays the same for the whole gesture.
        touch->setTouchInfo(found->second, point.x, point.y, forces ? forces[i] : 0.0f,
                            maxForces ? maxForces[i] : 0.0f);
        touchEvent.addTouch(touch);
    }
    if (touchEvent.getTouches().empty()) {
        return;
    }
    touchEvent.setEventCode(EventTouch::EventCode::MOVED);
    dispatchTouchEvent(&touchEvent);
}

void GLView::handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]) {
    handleTouchesOfEndOrCancel(EventTouch::EventCode::ENDED, num, ids, xs, ys);
}

void GLView::handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]) {
    handleTouchesOfEndOrCancel(EventTouch::EventCode::CANCELLED, num, ids, xs, ys);
}

// Shared by end and cancel, which differ only in the event code. Ids without a mapping, such as
// fingers ignored at their begin, are skipped.
void GLView::handleTouchesOfEndOrCancel(EventTouch::EventCode eventCode, int num, intptr_t ids[], float xs[],
                                        float ys[]) {
    EventTouch touchEvent;
    for (int i = 0; i < num; ++i) {
        auto found = s_touchIdReorderMap.find(ids[i]);
        if (found == s_touchIdReorderMap.end()) {
            continue;
        }
        const int index = found->second;
        Touch* touch = s_touches[index];
        if (!touch) {
            return;
        }
        const Vec2 point = convertFrameToUI(xs[i], ys[i]);
        touch->setTouchInfo(index, point.x, point.y);
        touchEvent.addTouch(touch);
        // Slot, bit and mapping are given up before the dispatch, so a listener may cause new
        // touches or call resetTouches without meeting this touch again. Its reference is now held
        // by this function alone and is released after the listeners have run.
        s_touches[index] = nullptr;
        removeUsedIndexBit(index);
        s_touchIdReorderMap.erase(found);
    }
    if (touchEvent.getTouches().empty()) {
        return;
    }
    touchEvent.setEventCode(eventCode);
    dispatchTouchEvent(&touchEvent);
    // The slots' references; a touch lives on only where a listener kept it.
    for (Touch* touch : touchEvent.getTouches()) {
        touch->release();
    }
}

void GLView::resetTouches() {
    for (Touch*& touch : s_touches) {
        if (touch) {
            touch->release();
            touch = nullptr;
        }
    }
    s_indexBitsUsed = 0;
    s_touchIdReorderMap.clear();
}

int GLView::touchesInUse() { return int(s_touchIdReorderMap.size()); }

}  // namespace mosaic
