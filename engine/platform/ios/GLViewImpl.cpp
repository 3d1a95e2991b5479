// The GL view over the platform view. Main thread only.
#include "platform/ios/GLViewImpl.h"

#include <algorithm>

#include "core/Director.h"
#include "kit/Screen.h"
#include "platform/ios/MoDirectorCaller.h"
#include "platform/ios/MoEAGLView.h"

namespace mosaic {

namespace {

// Builds a GL view around a platform view and hands swaps, keyboard requests and scale queries on
// to it. The full-screen path runs through initWithFullScreen and initWithRect, which picks the
// formats and makes the platform view, and ends in initWithEAGLView; wrapping an existing view
// goes straight to that last step. The chosen formats are shared by the whole process and outlive
// the views. A successful init must come before the forwarding calls, which use the platform view
// without a null test.
std::string s_pixelFormat = kEAGLColorFormatRGB565;
GLuint s_depthFormat = GL_DEPTH_COMPONENT24_OES;

}  // namespace

void GLViewImpl::eaglColorFormat() {
    const GLContextAttrs attrs = getGLContextAttrs();
    if (attrs.redBits == 8 && attrs.greenBits == 8 && attrs.blueBits == 8 && attrs.alphaBits == 8) {
        s_pixelFormat = kEAGLColorFormatRGBA8;
    } else if (attrs.redBits == 5 && attrs.greenBits == 6 && attrs.blueBits == 5 && attrs.alphaBits == 0) {
        s_pixelFormat = kEAGLColorFormatRGB565;
    }
    if (attrs.depthBits == 24 && attrs.stencilBits == 8) {
        s_depthFormat = GL_DEPTH24_STENCIL8_OES;
    } else if (attrs.depthBits == 0 && attrs.stencilBits == 0) {
        s_depthFormat = 0;
    }
}

const std::string& GLViewImpl::getPixelFormat() { return s_pixelFormat; }

GLuint GLViewImpl::getDepthFormat() { return s_depthFormat; }

GLViewImpl* GLViewImpl::newForExistingView(MoEAGLView* view) {
    GLViewImpl* glView = new GLViewImpl();
    if (!glView->initWithEAGLView(view)) {
        delete glView;
        return nullptr;
    }
    glView->autorelease();
    return glView;
}

GLViewImpl* GLViewImpl::newFullScreen() {
    GLViewImpl* glView = new GLViewImpl();
    if (!glView->initWithFullScreen()) {
        delete glView;
        return nullptr;
    }
    glView->autorelease();
    return glView;
}

bool GLViewImpl::initWithEAGLView(MoEAGLView* view) {
    if (!view) {
        return false;
    }
    _eaglView = view;
    _designResolutionSize = Size(float(view->getWidth()), float(view->getHeight()));
    _frameSize = _designResolutionSize;
    return true;
}

bool GLViewImpl::initWithRect(const Rect& rect) {
    eaglColorFormat();
    MoEAGLView* view = MoEAGLView::viewWithFrame(rect, s_pixelFormat, s_depthFormat, false, nullptr, false, 0);
    if (!view) {
        return false;
    }
    view->setMultipleTouchEnabled(true);
    // viewWithFrame returns an autoreleased view, so it is retained here to outlive the pool.
    // _ownsView makes the destructor give that one reference back.
    view->retain();
    _ownsView = true;
    return initWithEAGLView(view);
}

bool GLViewImpl::initWithFullScreen() {
    int width = 0;
    int height = 0;
    kit::currentScreen()->bounds(&width, &height);
    return initWithRect(Rect(0.0f, 0.0f, float(width), float(height)));
}

GLViewImpl::~GLViewImpl() {
    if (_ownsView && _eaglView) {
        _eaglView->release();
    }
}

// The driver goes first, so it starts no more frames; then the platform view is detached from
// input. release comes last because it may delete this object, after which no member may be
// touched.
void GLViewImpl::end() {
    MoDirectorCaller::destroy();
    if (_eaglView) {
        _eaglView->removeFromSuperview();
    }
    release();
}

void GLViewImpl::swapBuffers() { _eaglView->swapBuffers(); }

void GLViewImpl::setIMEKeyboardState(bool open) {
    if (open) {
        _eaglView->showKeyboard();
    } else {
        _eaglView->hideKeyboard();
    }
}

bool GLViewImpl::setContentScaleFactor(float factor) {
    _scaleX = _scaleY = factor;
    _eaglView->setNeedsLayout();
    return true;
}

float GLViewImpl::getContentScaleFactor() const { return _eaglView->contentScaleFactor(); }

Rect GLViewImpl::getSafeAreaRect() const {
    const kit::EdgeInsets insets = kit::currentScreen()->safeAreaInsets();
    const float scale = _eaglView->contentScaleFactor();
    // Insets are scaled to match the frame size: at scale 2 a 34-point bottom inset is 68 pixels,
    // so a 1600-pixel-high frame has its safe bottom edge at 1532.
    const float top = insets.top * scale;
    const float left = insets.left * scale;
    const float bottom = insets.bottom * scale;
    const float right = insets.right * scale;

    // Frame pixels, y down, to design points.
    Vec2 leftBottom = convertFrameToUI(left, _frameSize.height - bottom);
    Vec2 rightTop = convertFrameToUI(_frameSize.width - right, top);
    // y still points down here, so the bottom edge has the larger y and is capped at the design
    // height, while the top edge is kept from going below 0. The clamps must therefore run before
    // convertToGL.
    leftBottom.x = std::max(leftBottom.x, 0.0f);
    leftBottom.y = std::min(leftBottom.y, _designResolutionSize.height);
    rightTop.x = std::min(rightTop.x, _designResolutionSize.width);
    rightTop.y = std::max(rightTop.y, 0.0f);

    Director* director = Director::getInstance();
    leftBottom = director->convertToGL(leftBottom);
    rightTop = director->convertToGL(rightTop);
    return Rect(leftBottom.x, leftBottom.y, rightTop.x - leftBottom.x, rightTop.y - leftBottom.y);
}

}  // namespace mosaic
