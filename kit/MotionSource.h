// The accelerometer. A desktop has none: the desktop source reports itself
// unavailable and never delivers a sample. The injected source delivers what
// a test hands it, on the test's thread. Engine thread only.
#pragma once

#include <functional>
#include <memory>

namespace kit {

// In g along the device's axes; the timestamp in seconds.
struct MotionSample {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

class MotionSource {
public:
    using Handler = std::function<void(const MotionSample&)>;

    virtual ~MotionSource() = default;
    virtual bool isAvailable() const = 0;
    virtual void setUpdateInterval(double seconds) = 0;
    // False when there is no accelerometer.
    virtual bool start(Handler handler) = 0;
    virtual void stop() = 0;
};

class DesktopMotionSource : public MotionSource {
public:
    bool isAvailable() const override { return false; }
    void setUpdateInterval(double) override {}
    bool start(Handler) override { return false; }
    void stop() override {}
};

class InjectedMotionSource : public MotionSource {
public:
    bool isAvailable() const override { return true; }
    void setUpdateInterval(double seconds) override { interval = seconds; }
    bool start(Handler handler) override {
        _handler = std::move(handler);
        return true;
    }
    void stop() override { _handler = nullptr; }
    bool isRunning() const { return bool(_handler); }
    // Delivered only while started.
    void inject(const MotionSample& sample) {
        if (_handler) _handler(sample);
    }

    double interval = 0.0;

private:
    Handler _handler;
};

// The installed source; a DesktopMotionSource until something else is installed.
std::shared_ptr<MotionSource> currentMotionSource();
// nullptr puts the desktop one back.
void installMotionSource(std::shared_ptr<MotionSource> source);

}  // namespace kit
