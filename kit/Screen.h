// The device screen the application shows on. On a desktop the "screen" is
// the phone-shaped window the application opens: its bounds in points fit
// the display; its density, refresh rate and orientation come from the
// display. The fixed back end reports what a test sets. Engine thread only.
#pragma once

#include <memory>

namespace kit {

enum class DeviceIdiom { Phone, Pad, Other };

// Numbered as the platform's interface orientations.
enum class InterfaceOrientation { Unknown = 0, Portrait = 1, PortraitUpsideDown = 2, LandscapeRight = 3,
                                  LandscapeLeft = 4 };

// Distances from the edges that system decorations cover, in points.
struct EdgeInsets {
    float top = 0.0f;
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
};

class Screen {
public:
    virtual ~Screen() = default;
    virtual void bounds(int* width, int* height) const = 0;
    // Pixels per point before any window exists.
    virtual float scale() const = 0;
    // Dots per inch the display reports; 0 when it reports none.
    virtual int dpi() const = 0;
    virtual double refreshRate() const = 0;
    virtual DeviceIdiom idiom() const = 0;
    virtual InterfaceOrientation orientation() const = 0;
    virtual EdgeInsets safeAreaInsets() const = 0;
    // Keeps the display from blanking or starting its screen saver.
    virtual void setKeepScreenOn(bool on) = 0;
    virtual bool keepScreenOn() const = 0;
};

// The phone-shaped window the application opens by default, in points.
constexpr int kPhoneScreenWidth = 400;
constexpr int kPhoneScreenHeight = 640;

// A portrait window of 10 x 16 proportions, 400 x 640 points or less, so
// that it fits the display's usable height.
class SDLScreen : public Screen {
public:
    void bounds(int* width, int* height) const override;
    float scale() const override { return 1.0f; }
    int dpi() const override;
    double refreshRate() const override;
    DeviceIdiom idiom() const override { return DeviceIdiom::Phone; }
    InterfaceOrientation orientation() const override { return InterfaceOrientation::Portrait; }
    EdgeInsets safeAreaInsets() const override { return {}; }
    void setKeepScreenOn(bool on) override;
    bool keepScreenOn() const override { return _keepOn; }

private:
    bool _keepOn = false;
};

class FixedScreen : public Screen {
public:
    int width = kPhoneScreenWidth;
    int height = kPhoneScreenHeight;
    float pointScale = 1.0f;
    int dotsPerInch = 0;
    double hertz = 60.0;
    DeviceIdiom deviceIdiom = DeviceIdiom::Phone;
    InterfaceOrientation interfaceOrientation = InterfaceOrientation::Portrait;
    EdgeInsets insets;
    bool keptOn = false;

    void bounds(int* w, int* h) const override {
        *w = width;
        *h = height;
    }
    float scale() const override { return pointScale; }
    int dpi() const override { return dotsPerInch; }
    double refreshRate() const override { return hertz; }
    DeviceIdiom idiom() const override { return deviceIdiom; }
    InterfaceOrientation orientation() const override { return interfaceOrientation; }
    EdgeInsets safeAreaInsets() const override { return insets; }
    void setKeepScreenOn(bool on) override { keptOn = on; }
    bool keepScreenOn() const override { return keptOn; }
};

// The installed screen; an SDLScreen until something else is installed.
std::shared_ptr<Screen> currentScreen();
// nullptr puts the SDL one back.
void installScreen(std::shared_ptr<Screen> screen);

}  // namespace kit
