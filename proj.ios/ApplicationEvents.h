// The application controller's answers to the application's state changes:
// kit's application state posts them on the default notification centre
// (minimise, restore, focus, closing) and this routes each to the
// application object and the platform. Main thread only.
#pragma once

namespace mosaic {
class Application;
}
class LinuxPlatform;

class ApplicationEvents {
public:
    // Observes from construction to destruction; both must outlive it.
    ApplicationEvents(mosaic::Application* app, LinuxPlatform* platform);
    ~ApplicationEvents();
    ApplicationEvents(const ApplicationEvents&) = delete;
    ApplicationEvents& operator=(const ApplicationEvents&) = delete;

private:
    mosaic::Application* _app;
    LinuxPlatform* _platform;
};
