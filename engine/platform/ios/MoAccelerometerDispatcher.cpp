// The accelerometer's dispatcher. Main thread only.
#include "platform/ios/MoAccelerometerDispatcher.h"

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/Log.h"
#include "kit/MotionSource.h"
#include "kit/Screen.h"

namespace mosaic {

namespace {

// Receives motion samples, remaps their x and y by the screen's orientation and sends each as an
// event through the director's dispatcher. One shared object is made on first use, and making it
// sets the default update interval; samples flow only after setAccelerometerEnabled(true) has
// started the source. A single Acceleration is overwritten by each sample, so it holds the latest
// values only.
MoAccelerometerDispatcher* s_sharedAccelerometerDispatcher = nullptr;

constexpr double kDefaultUpdateInterval = 0.02;

}  // namespace

MoAccelerometerDispatcher* MoAccelerometerDispatcher::sharedAccelerometerDispatcher() {
    if (!s_sharedAccelerometerDispatcher) {
        s_sharedAccelerometerDispatcher = new MoAccelerometerDispatcher();
    }
    return s_sharedAccelerometerDispatcher;
}

MoAccelerometerDispatcher::MoAccelerometerDispatcher() : _acceleration(new Acceleration()) {
    kit::currentMotionSource()->setUpdateInterval(kDefaultUpdateInterval);
}

MoAccelerometerDispatcher::~MoAccelerometerDispatcher() {
    // Clearing the shared pointer lets the next sharedAccelerometerDispatcher call build a new
    // object instead of returning a deleted one.
    if (s_sharedAccelerometerDispatcher == this) {
        s_sharedAccelerometerDispatcher = nullptr;
    }
    // The source's callback captures this and writes to _acceleration, so it is stopped before
    // that is deleted.
    kit::currentMotionSource()->stop();
    delete _acceleration;
}

void MoAccelerometerDispatcher::setAccelerometerEnabled(bool enabled) {
    kit::MotionSource& source = *kit::currentMotionSource();
    if (!enabled) {
        source.stop();
        return;
    }
    if (!source.start([this](const kit::MotionSample& sample) { accelerometer(sample); })) {
        log("MoAccelerometerDispatcher::setAccelerometerEnabled: this device has no accelerometer");
    }
}

void MoAccelerometerDispatcher::setAccelerometerInterval(float seconds) {
    kit::currentMotionSource()->setUpdateInterval(seconds);
}

void MoAccelerometerDispatcher::accelerometer(const kit::MotionSample& sample) {
    _acceleration->x = sample.x;
    _acceleration->y = sample.y;
    _acceleration->z = sample.z;
    _acceleration->timestamp = sample.timestamp;

    // Both values are saved before the switch, because the turned cases assign x first and still
    // need the old x for y.
    const double x0 = _acceleration->x;
    const double y0 = _acceleration->y;
    switch (kit::currentScreen()->orientation()) {
        case kit::InterfaceOrientation::Portrait:
            break;
        case kit::InterfaceOrientation::PortraitUpsideDown:
            _acceleration->x = -y0;
            _acceleration->y = -x0;
            break;
        // A sample of x 0.1 and y 0.9 becomes x -0.9 and y 0.1 here, and x 0.9 and y -0.1 in
        // LandscapeLeft. z is not changed.
        case kit::InterfaceOrientation::LandscapeRight:
            _acceleration->x = -y0;
            _acceleration->y = x0;
            break;
        case kit::InterfaceOrientation::LandscapeLeft:
            _acceleration->x = y0;
            _acceleration->y = -x0;
            break;
        default:
            // An orientation the screen should never report: the axes pass
            // unchanged rather than being guessed.
            log("MoAccelerometerDispatcher::accelerometer: unknown orientation");
            break;
    }

    // The event is a local object, so a listener must not keep its address after the dispatch.
    EventAcceleration event(*_acceleration);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

}  // namespace mosaic
