// What every application object answers: the launch and background hooks
// the game supplies, the frame interval, and questions about the device.
// Main thread only.
#pragma once

#include <string>

#include "core/StringUtils.h"

namespace mosaic {

class ApplicationProtocol {
public:
    // Numbers devicePlatform returns.
    enum class Platform : int { OS_IPHONE = 4, OS_IPAD = 5 };

    virtual ~ApplicationProtocol() = default;

    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    virtual void setFrameInterval(float seconds) = 0;
    // Where the game fills GLView::setGLContextAttrs before any view exists.
    virtual void initGLContextAttrs() {}
    virtual LanguageType preferredLanguage() = 0;
    // Two letters, in a buffer that the next call overwrites.
    virtual const char* preferredLanguageCode() = 0;
    virtual int devicePlatform() = 0;
    virtual std::string bundleVersion() = 0;
    // False when the address is refused or nothing could open it.
    virtual bool openExternalUrl(const std::string& url) = 0;
};

}  // namespace mosaic
