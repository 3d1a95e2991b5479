// The platform view: surface, presentation, touches, keys and the keyboard.
// Main thread only.
#include "platform/ios/MoEAGLView.h"

#include <algorithm>
#include <any>
#include <cstring>
#include <thread>

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventKeyboard.h"
#include "core/Log.h"
#include "core/TextInputDelegate.h"
#include "core/TextInputDispatcher.h"
#include "kit/GLSurface.h"
#include "kit/NotificationCenter.h"
#include "kit/RunLoop.h"
#include "kit/SDLEventSource.h"
#include "platform/GLView.h"
#include "platform/ios/MoES2Renderer.h"
#include "platform/ios/MoInputView.h"

namespace mosaic {

// Owns the window's rendering surface and joins it to the engine: it presents frames, follows size
// changes, and turns touches, keys, text and keyboard notifications into engine calls. Creation
// sets up the renderer and its context first, then hooks up notifications and window events, and
// last posts a layout to the run loop. Layout refreshes the backing size and scale that the
// coordinate conversions rely on. Typed text goes to a registered edit box field that holds the
// keyboard, or else to the engine's own input view.
const char* const kEAGLColorFormatRGB565 = "EAGLColorFormat565";
// Both names are constant pointers to literals, set before any dynamic initialisation, so a static
// string in another source file can be built from them whatever the initialisation order.
const char* const kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";

namespace {

// Looks for the name as a whole word in the space-separated list, since one extension's name can
// be the start of another's: "GL_EXT_a" must not match inside "GL_EXT_ab". A failed match resumes
// one character further on. Without a current context there may be no list, which counts as not
// supported.
bool hasGLExtension(const char* name) {
    const char* extensions = reinterpret_cast<const char*>(gl::GetString(GL_EXTENSIONS));
    if (!extensions) {
        return false;
    }
    const size_t length = std::strlen(name);
    for (const char* found = std::strstr(extensions, name); found; found = std::strstr(found + 1, name)) {
        const bool startsWord = found == extensions || found[-1] == ' ';
        const bool endsWord = found[length] == ' ' || found[length] == '\0';
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}

Rect toRect(const kit::Frame& frame) { return Rect(frame.x, frame.y, frame.width, frame.height); }

}  // namespace

// --- Creation ---

MoEAGLView::MoEAGLView() = default;

MoEAGLView* MoEAGLView::viewWithFrame(const Rect& frame) {
    return viewWithFrame(frame, kEAGLColorFormatRGB565, 0, false, nullptr, false, 0);
}

MoEAGLView* MoEAGLView::viewWithFrame(const Rect& frame, const std::string& format) {
    return viewWithFrame(frame, format, 0, false, nullptr, false, 0);
}

MoEAGLView* MoEAGLView::viewWithFrame(const Rect& frame, const std::string& format, GLuint depth) {
    return viewWithFrame(frame, format, depth, false, nullptr, false, 0);
}

MoEAGLView* MoEAGLView::viewWithFrame(const Rect& frame, const std::string& format, GLuint depth, bool retained,
                                      void* sharegroup, bool multisampling, unsigned samples) {
    MoEAGLView* view = new MoEAGLView();
    if (!view->initWithFrame(frame, format, depth, retained, sharegroup, multisampling, samples)) {
        // The new object still holds its first reference here, so a failed init is undone by
        // releasing it. On success the reference goes to the autorelease pool, and a caller that
        // wants to keep the view must retain it.
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool MoEAGLView::initWithFrame(const Rect& frame, const std::string& format, GLuint depth, bool retained,
                               void* sharegroup, bool multisampling, unsigned samples) {
    // These fields are filled in before the surface is set up because setupSurfaceWithSharegroup
    // reads the frame, formats and sampling settings from them.
    _frame = frame;
    _textInputView = std::make_unique<MoInputView>();
    _pixelformat = format;
    _depthFormat = depth;
    _multiSampling = multisampling;
    _requestedSamples = samples;
    _preserveBackbuffer = retained;
    if (!setupSurfaceWithSharegroup(sharegroup)) {
        return false;
    }
    // Taken after the surface setup, which replaces the requested size with the window's real one.
    // doAnimationWhenKeyboardMoveWithDuration measures its shifts from this rectangle.
    _originalRect = _frame;
    // Needs the context made above: without one the window would not be attached to the event
    // source.
    didMoveToWindow();
    // A new view is laid out once it is on screen, as any view is.
    setNeedsLayout();
    return true;
}

MoEAGLView::~MoEAGLView() {
    // Notification handlers and the event source both refer to this view, so both links are cut
    // before its members are destroyed.
    kit::NotificationCenter::defaultCenter().removeObserver(this);
    kit::SDLEventSource::shared().detach(this);
    // A layout may still be queued on the run loop with a pointer to this view; the cleared flag
    // makes it do nothing.
    if (_alive) {
        *_alive = false;
    }
}

// --- Surface ---

bool MoEAGLView::setupSurfaceWithSharegroup(void* sharegroup) {
    kit::GLSurfaceOptions window;
    window.title = "mosaic";
    // The size is truncated to whole units and kept at 1 or more, so a frame of 0 or 0.5 still
    // asks for a window one unit wide.
    window.width = std::max(int(_frame.size.width), 1);
    window.height = std::max(int(_frame.size.height), 1);
    window.visible = true;
    window.resizable = false;
    _renderer = MoES2Renderer::initWithDepthFormat(_depthFormat, convertPixelFormat(_pixelformat), sharegroup,
                                                   _multiSampling, _requestedSamples, window);
    if (!_renderer) {
        log("MoEAGLView::setupSurfaceWithSharegroup error: OpenGL ES 2.O is required.");
        return false;
    }
    _context = _renderer->context();
    // Queried once, after the renderer has made the context, as the extension string belongs to a
    // context. swapBuffers uses the stored answer for each frame.
    _discardFramebufferSupported = hasGLExtension("GL_EXT_discard_framebuffer");
    // Wait for vertical sync where the driver can; the run loop paces the
    // frames where it cannot.
    _context->setSwapInterval(1);
    // The window manager has the last word on the size.
    _frame.size = Size(float(_context->windowWidth()), float(_context->windowHeight()));
    // Pixels per window unit: a drawable 1600 wide in a window 800 wide gives 2. A window of zero
    // width gets 1, which avoids the division.
    _contentScaleFactor = _context->windowWidth() > 0
                              ? float(_context->drawableWidth()) / float(_context->windowWidth())
                              : 1.0f;
    printGLErrorIfAny("MoEAGLView::setupSurfaceWithSharegroup", __LINE__);
    return true;
}

// Requests made before the run loop gets to the layout are merged into one. The posted task holds
// only a weak reference to the life flag, so it does not keep the view alive and can tell when the
// view has gone.
void MoEAGLView::setNeedsLayout() {
    if (!_alive) {
        _alive = std::make_shared<bool>(true);
    }
    if (_layoutPending) {
        return;
    }
    _layoutPending = true;
    std::weak_ptr<bool> alive = _alive;
    kit::RunLoop::main().post([this, alive] {
        const std::shared_ptr<bool> stillAlive = alive.lock();
        if (stillAlive && *stillAlive) {
            // Cleared before the layout runs, so that a request made during it posts a new task
            // instead of being swallowed.
            _layoutPending = false;
            layoutSubviews();
        }
    });
}

void MoEAGLView::layoutSubviews() {
    Director* director = Director::getInstance();
    if (director->isAnimationInvalid()) {
        return;
    }
    // The renderer must take up the new size before backingSize is read; the scale below is then
    // worked out from that fresh value and the window's width.
    _renderer->resizeFromLayer();
    _size = _renderer->backingSize();
    _frame.size = Size(float(_context->windowWidth()), float(_context->windowHeight()));
    if (_frame.size.width > 0.0f) {
        _contentScaleFactor = _size.width / _frame.size.width;
    }

    // A window can still be resized by the window manager (a tiling one, or
    // a move to a display of another density): the GL view follows it.
    GLView* glView = director->getGLView();
    // Only the GL view that wraps this platform view is updated, and only when the pixel size has
    // really changed.
    if (glView && glView->getEAGLView() == this && !_size.equals(glView->getFrameSize())) {
        glView->setFrameSize(_size.width, _size.height);
        // The same design size and policy are applied again because the scale and viewport that
        // follow from them depend on the frame size. With UNSET no policy was chosen, so there is
        // nothing to reapply.
        if (glView->getResolutionPolicy() != ResolutionPolicy::UNSET) {
            const Size design = glView->getDesignResolutionSize();
            glView->setDesignResolutionSize(design.width, design.height, glView->getResolutionPolicy());
        }
    }

    // Drawing at once fills the resized surface without waiting for the next display link
    // callback. It is skipped on another thread, as the frame belongs to the engine's own.
    if (std::this_thread::get_id() == director->getEngineThreadId()) {
        director->drawFrame();
    }
}

void MoEAGLView::swapBuffers() {
    if (_discardFramebufferSupported && _depthFormat != 0) {
        // Depth and stencil are not kept from one frame to the next: telling
        // the driver saves it writing them back.
        const GLenum attachments[] = {GL_DEPTH_EXT, GL_STENCIL_EXT};
        // The count selects a prefix of the array: 1 discards depth alone, 2 adds the stencil,
        // which exists only in the packed format. It has to come before present, while the frame's
        // buffers are still the current ones.
        gl::DiscardFramebufferEXT(GL_FRAMEBUFFER, _depthFormat == GL_DEPTH24_STENCIL8_OES ? 2 : 1, attachments);
    }
    _context->present();
}

// A name other than the 565 one, even an unknown one, falls back to RGBA8.
GLenum MoEAGLView::convertPixelFormat(const std::string& pixelFormat) {
    return pixelFormat == kEAGLColorFormatRGB565 ? GL_RGB565 : GL_RGBA8_OES;
}

// The window size is cut to whole units before scaling and the product is cut again: 375.5 units
// at scale 2 give 750, not 751.
int MoEAGLView::getWidth() const { return int(float(int(_frame.size.width)) * _contentScaleFactor); }

int MoEAGLView::getHeight() const { return int(float(int(_frame.size.height)) * _contentScaleFactor); }

// Takes the point's share of the bounds and applies it to the backing size: with bounds 400 wide
// from origin 0 and a backing 800 wide, x 100 gives 200. The bounds must not be empty, and _size
// is filled in by layoutSubviews.
Vec2 MoEAGLView::convertPointFromViewToSurface(const Vec2& point) const {
    const Rect b = bounds();
    return Vec2((point.x - b.origin.x) / b.size.width * _size.width,
                (point.y - b.origin.y) / b.size.height * _size.height);
}

// Only the origin is moved by the bounds' origin; width and height are just scaled, as a size has
// no position.
Rect MoEAGLView::convertRectFromViewToSurface(const Rect& rect) const {
    const Rect b = bounds();
    return Rect((rect.origin.x - b.origin.x) / b.size.width * _size.width,
                (rect.origin.y - b.origin.y) / b.size.height * _size.height,
                rect.size.width * _size.width / b.size.width, rect.size.height * _size.height / b.size.height);
}

// --- Touches and keys ---

void MoEAGLView::passTouches(kit::TouchPhase phase, const std::vector<kit::TouchPoint>& touches) {
    GLView* glView = Director::getInstance()->getGLView();
    if (!glView) {
        return;
    }
    intptr_t ids[kMaxTouchesPerCall] = {};
    float xs[kMaxTouchesPerCall] = {};
    float ys[kMaxTouchesPerCall] = {};
    float forces[kMaxTouchesPerCall] = {};
    float maxForces[kMaxTouchesPerCall] = {};
    // The arrays are of fixed size, so touches past kMaxTouchesPerCall are dropped. In all five
    // arrays, index i stands for the same touch.
    const int count = std::min(int(touches.size()), kMaxTouchesPerCall);
    for (int i = 0; i < count; ++i) {
        ids[i] = touches[i].id;
        // Touch positions arrive in window units and the GL view works in pixels, so a touch at x
        // 100 with scale 2 is passed on as 200. Force values are not scaled, and only the move
        // handler receives them.
        xs[i] = touches[i].x * _contentScaleFactor;
        ys[i] = touches[i].y * _contentScaleFactor;
        forces[i] = touches[i].force;
        maxForces[i] = touches[i].maxForce;
    }
    switch (phase) {
        case kit::TouchPhase::Began:
            glView->handleTouchesBegin(count, ids, xs, ys);
            break;
        case kit::TouchPhase::Moved:
            glView->handleTouchesMoveWithForce(count, ids, xs, ys, forces, maxForces);
            break;
        case kit::TouchPhase::Ended:
            glView->handleTouchesEnd(count, ids, xs, ys);
            break;
        case kit::TouchPhase::Cancelled:
            glView->handleTouchesCancel(count, ids, xs, ys);
            break;
    }
}

void MoEAGLView::touchesBegan(const std::vector<kit::TouchPoint>& touches) {
    // Touching outside an edit box ends its editing. The touch is not used up by that and still
    // goes on to the GL view.
    if (_isKeyboardShown) {
        closeKeyboardOpenedByEditBox();
    }
    passTouches(kit::TouchPhase::Began, touches);
}

void MoEAGLView::touchesMoved(const std::vector<kit::TouchPoint>& touches) {
    passTouches(kit::TouchPhase::Moved, touches);
}

void MoEAGLView::touchesEnded(const std::vector<kit::TouchPoint>& touches) {
    passTouches(kit::TouchPhase::Ended, touches);
}

void MoEAGLView::touchesCancelled(const std::vector<kit::TouchPoint>& touches) {
    passTouches(kit::TouchPhase::Cancelled, touches);
}

void MoEAGLView::touches(kit::TouchPhase phase, const std::vector<kit::TouchPoint>& touches) {
    switch (phase) {
        case kit::TouchPhase::Began:
            // The shown input view lies over this view and takes the touch.
            if (_textInputView->isInSuperview()) {
                _textInputView->touchesBegan();
                return;
            }
            touchesBegan(touches);
            break;
        case kit::TouchPhase::Moved:
            touchesMoved(touches);
            break;
        case kit::TouchPhase::Ended:
            touchesEnded(touches);
            break;
        case kit::TouchPhase::Cancelled:
            touchesCancelled(touches);
            break;
    }
}

// The press and release of the back key become a pair of keyboard events, with true for down and
// false for up.
void MoEAGLView::pressesBegan() {
    EventKeyboard event(EventKeyboard::KeyCode::KEY_BACK, true);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

void MoEAGLView::pressesEnded() {
    EventKeyboard event(EventKeyboard::KeyCode::KEY_BACK, false);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

void MoEAGLView::backKey(bool pressed) {
    if (pressed) {
        pressesBegan();
    } else {
        pressesEnded();
    }
}

// --- Keyboard ---

MoTextFieldResponder* MoEAGLView::editingTextField() const {
    for (MoTextFieldResponder* field : _textFields) {
        if (field->isFirstResponder()) return field;
    }
    return nullptr;
}

// An edit box's field with the keyboard takes the text before the engine's
// own input view.
void MoEAGLView::insertText(const std::string& utf8) {
    if (MoTextFieldResponder* field = editingTextField()) {
        field->insertText(utf8);
    } else if (_textInputView->isFirstResponder()) {
        // Text is dropped when neither a field nor the input view is first responder. Marked text
        // and backward deletion follow the same rule.
        _textInputView->insertText(utf8);
    }
}

void MoEAGLView::setMarkedText(const std::string& utf8) {
    if (MoTextFieldResponder* field = editingTextField()) {
        field->setMarkedText(utf8);
    } else if (_textInputView->isFirstResponder()) {
        _textInputView->setMarkedText(utf8);
    }
}

void MoEAGLView::deleteBackward() {
    if (MoTextFieldResponder* field = editingTextField()) {
        field->deleteBackward();
    } else if (_textInputView->isFirstResponder()) {
        _textInputView->deleteBackward();
    }
}

// The input view is added before it asks for the keyboard, and hideKeyboard undoes the two steps
// in reverse. While it is added, touches hands it new touches instead of the engine.
void MoEAGLView::showKeyboard() {
    _textInputView->addToSuperview();
    _textInputView->becomeFirstResponder();
}

void MoEAGLView::hideKeyboard() {
    _textInputView->resignFirstResponder();
    _textInputView->removeFromSuperview();
}

void MoEAGLView::didMoveToWindow() {
    kit::NotificationCenter& center = kit::NotificationCenter::defaultCenter();
    // Earlier registrations are removed first, so calling this again does not make each keyboard
    // notification arrive twice.
    center.removeObserver(this);
    for (const char* name : {kit::kKeyboardWillShow, kit::kKeyboardDidShow, kit::kKeyboardWillHide,
                             kit::kKeyboardDidHide}) {
        center.addObserver(this, name, [this](const kit::Notification& n) { onUIKeyboardNotification(n); });
    }
    if (_context) {
        kit::SDLEventSource::shared().attach(_context->window(), this);
    }
}

// Only window events are cut off here. The surface and the keyboard observers stay until the view
// is destroyed.
void MoEAGLView::removeFromSuperview() {
    kit::SDLEventSource::shared().detach(this);
}

void MoEAGLView::onUIKeyboardNotification(const kit::Notification& notification) {
    // The pointer form of any_cast gives null instead of throwing when the payload is of another
    // type; such a notification is ignored and leaves _isKeyboardShown as it was.
    const auto* frames = std::any_cast<kit::KeyboardFrames>(&notification.userInfo);
    if (!frames) {
        return;
    }
    Rect begin = toRect(frames->begin);
    Rect end = toRect(frames->end);

    // To the GL's upward y, in portrait.
    const float viewHeight = _frame.size.height;
    // Mirrors the rectangle's lower edge: in a view 800 high, a keyboard at y 500 and 300 high
    // gets origin 0, and one waiting below the screen at y 800 gets -300.
    begin.origin.y = viewHeight - begin.origin.y - begin.size.height;
    end.origin.y = viewHeight - end.origin.y - end.size.height;

    for (Rect* rect : {&begin, &end}) {
        rect->origin.x *= _contentScaleFactor;
        rect->origin.y *= _contentScaleFactor;
        rect->size.width *= _contentScaleFactor;
        rect->size.height *= _contentScaleFactor;
    }

    if (GLView* glView = Director::getInstance()->getGLView()) {
        const float offestY = glView->getViewPortRect().origin.y;
        if (offestY < 0.0f) {
            begin.origin.y += offestY;
            begin.size.height -= offestY;
            end.size.height -= offestY;
        }
        // Dividing by the GL view's scale turns pixels into design units: 600 pixels at a scale of
        // 2 become 300. Both scales must be non-zero.
        const float scaleX = 1.0f / glView->getScaleX();
        const float scaleY = 1.0f / glView->getScaleY();
        for (Rect* rect : {&begin, &end}) {
            rect->origin.x *= scaleX;
            rect->origin.y *= scaleY;
            rect->size.width *= scaleX;
            rect->size.height *= scaleY;
        }
    }

    KeyboardNotificationInfo info;
    info.begin = begin;
    info.end = end;
    info.duration = float(frames->duration);

    TextInputDispatcher* dispatcher = TextInputDispatcher::getInstance();
    if (notification.name == kit::kKeyboardWillShow) {
        dispatcher->dispatchKeyboardWillShow(info);
    } else if (notification.name == kit::kKeyboardDidShow) {
        // The flag changes on the "did" notifications only, so it keeps its old value while the
        // keyboard is moving. It is set before the dispatch, so code called from there already
        // sees the new state, as touchesBegan does.
        _isKeyboardShown = true;
        dispatcher->dispatchKeyboardDidShow(info);
    } else if (notification.name == kit::kKeyboardWillHide) {
        dispatcher->dispatchKeyboardWillHide(info);
    } else if (notification.name == kit::kKeyboardDidHide) {
        _isKeyboardShown = false;
        dispatcher->dispatchKeyboardDidHide(info);
    }
}

// The distance is in design units: 100 at a GL scale of 1.5 and a content scale of 2 is 75 window
// units. A negative distance counts as 0 and puts the frame back at its original place. Each shift
// starts from _originalRect, so repeated calls do not add up.
void MoEAGLView::doAnimationWhenKeyboardMoveWithDuration(float, float distance) {
    GLView* glView = Director::getInstance()->getGLView();
    const float scaleY = glView ? glView->getScaleY() : 1.0f;
    const float points = std::max(distance, 0.0f) * scaleY / _contentScaleFactor;
    // The window itself cannot move out of the keyboard's way; the frame
    // records where the content stands, at once rather than animated.
    _frame = Rect(_originalRect.origin.x, _originalRect.origin.y - points, _originalRect.size.width,
                  _originalRect.size.height);
}

void MoEAGLView::closeKeyboardOpenedByEditBox() {
    for (MoTextFieldResponder* field : _textFields) {
        if (field->isFirstResponder()) {
            field->resignFirstResponder();
            // Leaves the loop at once: should giving up the keyboard lead to removeTextField, the
            // iterator would no longer be valid.
            return;
        }
    }
}

// A keyboard-show notification is never kept, so there is none to post again.
void MoEAGLView::doAnimationWhenAnotherEditBeClicked() {}

// Null and already registered fields are ignored, so one removal is enough. The list holds plain
// pointers and does not own them: a field must be removed before it is destroyed, since the text
// methods call every field until one answers.
void MoEAGLView::addTextField(MoTextFieldResponder* field) {
    if (field && std::find(_textFields.begin(), _textFields.end(), field) == _textFields.end()) {
        _textFields.push_back(field);
    }
}

// Removing a field that is not in the list changes nothing, and the others keep their order.
void MoEAGLView::removeTextField(MoTextFieldResponder* field) {
    _textFields.erase(std::remove(_textFields.begin(), _textFields.end(), field), _textFields.end());
}

}  // namespace mosaic
