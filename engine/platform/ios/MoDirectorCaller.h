// The main-loop driver: a display link on the main run loop that runs one
// director frame every `interval` screen refreshes while the application is
// active, with the time that passed since the frame before. While the
// application is inactive or in the background the link keeps firing and the
// calls are ignored; becoming active again resets the clock, so the first
// frame after it does not see the time spent away. Main thread only.
#pragma once

#include <memory>

namespace kit {
class DisplayLink;
}

namespace mosaic {

class MoDirectorCaller {
public:
    static MoDirectorCaller* sharedDirectorCaller();
    // Stops the main loop and deletes the shared driver. The GL view's end
    // calls it.
    static void destroy();

    ~MoDirectorCaller();
    MoDirectorCaller(const MoDirectorCaller&) = delete;
    MoDirectorCaller& operator=(const MoDirectorCaller&) = delete;

    // Replaces the display link with a new one at the current interval.
    void startMainLoop();
    void stopMainLoop();
    // interval := seconds x 60, truncated; intervals shorter than one refresh
    // run at every refresh. Replaces the display link.
    void setAnimationInterval(double seconds);
    // The display link's callback.
    void doCaller(kit::DisplayLink& sender);
    void initLastDisplayTime();
    void appDidBecomeActive();
    void appDidBecomeInactive();
    void setActive(bool active) { _isAppActive = active; }
    bool isActive() const { return _isAppActive; }

    int interval() const { return _interval; }
    void setInterval(int interval) { _interval = interval; }
    double lastDisplayTime() const { return _lastDisplayTime; }
    // Null while the loop is stopped.
    kit::DisplayLink* displayLink() const { return _displayLink.get(); }

private:
    MoDirectorCaller();

    std::shared_ptr<kit::DisplayLink> _displayLink;
    int _interval = 1;
    bool _isAppActive = false;
    double _lastDisplayTime = 0.0;
};

}  // namespace mosaic
