// The application controller's answers to the application's state changes:
// kit's application state posts them on the default notification centre
// (minimise, restore, focus, closing) and this routes each to the
// application object and the platform. The director's end (the back key
// asks for it) is the application's termination too. Main thread only.
#pragma once

namespace mosaic {
class Application;
class EventDispatcher;
class EventListenerCustom;
}  // namespace mosaic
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
    // Retained: the director's reset removes every listener, and ours must
    // still be safe to remove afterwards.
    mosaic::EventDispatcher* _dispatcher = nullptr;
    mosaic::EventListenerCustom* _directorEnd = nullptr;
};
