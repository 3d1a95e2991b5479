// The display-link driver of the director. Main thread only.
#include "platform/ios/MoDirectorCaller.h"

#include <algorithm>

#include "core/Director.h"
#include "kit/ApplicationState.h"
#include "kit/Clock.h"
#include "kit/DisplayLink.h"
#include "kit/GLSurface.h"
#include "kit/NotificationCenter.h"
#include "kit/RunLoop.h"
#include "platform/GLView.h"
#include "platform/ios/MoEAGLView.h"
#include "renderer/GL.h"

namespace mosaic {

namespace {

// Drives the director from a display link and follows the application's state through
// notifications. Each link callback makes the GL view's context current if needed, works out the
// time since the previous frame and runs one director frame. The link, its interval and the last
// display time belong to one shared driver, made on first use and removed by destroy.
MoDirectorCaller* s_sharedDirectorCaller = nullptr;

// The refresh rate the frame interval counts in.
constexpr double kRefreshesPerSecond = 60.0;

}  // namespace

MoDirectorCaller* MoDirectorCaller::sharedDirectorCaller() {
    if (!s_sharedDirectorCaller) {
        s_sharedDirectorCaller = new MoDirectorCaller();
    }
    return s_sharedDirectorCaller;
}

void MoDirectorCaller::destroy() {
    if (!s_sharedDirectorCaller) {
        return;
    }
    s_sharedDirectorCaller->stopMainLoop();
    delete s_sharedDirectorCaller;
    s_sharedDirectorCaller = nullptr;
}

MoDirectorCaller::MoDirectorCaller() {
    // The state is read once here because the application may have become active before the driver
    // existed, and that notification would not be seen.
    _isAppActive = kit::ApplicationState::shared().state() == kit::AppState::Active;
    kit::NotificationCenter& center = kit::NotificationCenter::defaultCenter();
    auto active = [this](const kit::Notification&) { appDidBecomeActive(); };
    auto inactive = [this](const kit::Notification&) { appDidBecomeInactive(); };
    center.addObserver(this, kit::kApplicationDidBecomeActive, active);
    center.addObserver(this, kit::kApplicationWillEnterForeground, active);
    center.addObserver(this, kit::kApplicationWillResignActive, inactive);
    center.addObserver(this, kit::kApplicationDidEnterBackground, inactive);
    _interval = 1;
}

MoDirectorCaller::~MoDirectorCaller() {
    // The observers and the link's callback all capture this, so both are cut off before the
    // object goes.
    kit::NotificationCenter::defaultCenter().removeObserver(this);
    if (_displayLink) {
        _displayLink->invalidate();
    }
}

void MoDirectorCaller::startMainLoop() {
    stopMainLoop();
    _displayLink = kit::DisplayLink::create([this](kit::DisplayLink& sender) { doCaller(sender); });
    _displayLink->setFrameInterval(_interval);
    _displayLink->addToRunLoop(kit::RunLoop::main());
}

void MoDirectorCaller::stopMainLoop() {
    if (_displayLink) {
        _displayLink->invalidate();
    }
    _displayLink = nullptr;
}

// A running link is not adjusted; a new one takes the interval when startMainLoop creates it. The
// call therefore also starts a loop that was stopped.
void MoDirectorCaller::setAnimationInterval(double seconds) {
    stopMainLoop();
    // Truncated as the frame interval always was: 1/30 s gives 2, 0.25 s
    // gives 15. Shorter than one refresh cannot be shown, so it is every
    // refresh.
    _interval = std::max(int(seconds * kRefreshesPerSecond), 1);
    startMainLoop();
}

// Sets the last time one frame interval back. With an interval of 2 and a clock at 10.0 it becomes
// about 9.967, so a callback stamped 10.0 gets a delta of 1/30 s rather than 0.
void MoDirectorCaller::initLastDisplayTime() {
    _lastDisplayTime = kit::currentClock()->now() - _interval * (1.0 / kRefreshesPerSecond);
}

void MoDirectorCaller::doCaller(kit::DisplayLink& sender) {
    if (!_isAppActive) {
        return;
    }
    Director* director = Director::getInstance();
    GLView* glView = director->getGLView();
    MoEAGLView* eaglView = glView ? glView->getEAGLView() : nullptr;
    kit::GLSurface* context = eaglView ? eaglView->context() : nullptr;
    if (context && !context->isCurrent()) {
        // Work queued on another context must reach it before this one takes over.
        gl::Flush();
        context->makeCurrent();
    }
    const double delta = sender.timestamp() - _lastDisplayTime;
    _lastDisplayTime = sender.timestamp();
    // Kept as the last step: a frame that ends the GL view deletes this driver through destroy, so
    // no member is used afterwards.
    director->runFrameWithDelta(float(delta));
}

void MoDirectorCaller::appDidBecomeActive() {
    initLastDisplayTime();
    _isAppActive = true;
}

void MoDirectorCaller::appDidBecomeInactive() { _isAppActive = false; }

}  // namespace mosaic
