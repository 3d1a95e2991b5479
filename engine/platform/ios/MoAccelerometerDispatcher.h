// Feeds the accelerometer's samples to the engine as acceleration events,
// turned to match the interface orientation. On a desktop the motion source
// has no accelerometer, so enabling it delivers nothing. Main thread only:
// samples are delivered where updates were enabled.
#pragma once

#include "core/EventAcceleration.h"

namespace kit {
struct MotionSample;
}

namespace mosaic {

class MoAccelerometerDispatcher {
public:
    static MoAccelerometerDispatcher* sharedAccelerometerDispatcher();

    ~MoAccelerometerDispatcher();
    MoAccelerometerDispatcher(const MoAccelerometerDispatcher&) = delete;
    MoAccelerometerDispatcher& operator=(const MoAccelerometerDispatcher&) = delete;

    void setAccelerometerEnabled(bool enabled);
    void setAccelerometerInterval(float seconds);
    // One sample: copied, turned by the orientation and dispatched.
    void accelerometer(const kit::MotionSample& sample);

    // The last sample, as dispatched.
    const Acceleration& acceleration() const { return *_acceleration; }

private:
    MoAccelerometerDispatcher();

    Acceleration* _acceleration = nullptr;
};

}  // namespace mosaic
