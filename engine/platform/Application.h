// The process-wide application object that the game's delegate derives
// from: its launch and background hooks, the frame interval the director
// hands to the display-link driver, the device's language, platform and
// version, and opening addresses outside the application. It also keeps the
// engine's own services in step with the application's state: the audio
// session follows activation, and the user defaults are saved when the
// application goes to the background or ends. Main thread only.
#pragma once

#include <string>

#include "platform/ApplicationProtocol.h"

namespace mosaic {

class Application : public ApplicationProtocol {
public:
    // The single instance; null before one is constructed.
    static Application* getInstance();

    // Registers the object as the single instance.
    Application();
    // Clears the single instance and destroys the autorelease-pool stack.
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Calls the launch hook; when it returns true, starts the display-link
    // driver's main loop. Returns 0 either way.
    int run();

    // Seconds per frame for the display link; the director calls it whenever
    // its animation interval is set or its frame timer starts.
    void setFrameInterval(float seconds) override;

    LanguageType preferredLanguage() override;
    const char* preferredLanguageCode() override;
    int devicePlatform() override;
    // The bundle's "CFBundleShortVersionString" from its Info.plist; empty
    // when there is none.
    std::string bundleVersion() override;
    bool openExternalUrl(const std::string& url) override;

private:
    void observeApplicationState();

    bool _observing = false;
};

}  // namespace mosaic
