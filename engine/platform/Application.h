// The process-wide application object that the game's delegate derives from:
// its launch and background hooks, and the frame interval the director hands
// to the display-link driver. This first form holds only what the director
// calls; the driver and the device queries are still to be written.
// Main thread only.
#pragma once

namespace mosaic {

class Application {
public:
    // The single instance; null before one is constructed.
    static Application* getInstance() { return s_instance; }

    Application() { s_instance = this; }
    virtual ~Application() {
        if (s_instance == this) s_instance = nullptr;
    }
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    // Seconds per frame for the display link; the director calls it whenever
    // its frame timer starts.
    virtual void setFrameInterval(float seconds) { (void)seconds; }
    virtual void initGLContextAttrs() {}

private:
    static inline Application* s_instance = nullptr;
};

}  // namespace mosaic
