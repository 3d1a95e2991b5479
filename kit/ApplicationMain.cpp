// The application loop.
#include "kit/ApplicationMain.h"

#include "kit/AlertBox.h"
#include "kit/ApplicationState.h"
#include "kit/RunLoop.h"
#include "kit/SDLEventSource.h"
#include "kit/Screen.h"

namespace kit {

int runApplication(const std::function<bool()>& didFinishLaunching) {
    RunLoop& loop = RunLoop::main();
    const int source = loop.addSource([] { SDLEventSource::shared().pump(); });
    // Controllers plugged in and out become the platform's notifications;
    // a machine without controller support goes without them.
    SDLEventSource::shared().watchControllers();
    loop.setRefreshPeriod(1.0 / currentScreen()->refreshRate());
    if (!didFinishLaunching()) {
        // Turns still come: a failed launch may have asked for a message box
        // telling the player why; it shows in a turn, and one that does not
        // hold the loop stays until the player has dismissed it.
        loop.runOnce();
        while (currentAlertBox()->isShowing() && !loop.isStopped()) loop.runOnce();
        loop.removeSource(source);
        return 1;
    }
    // Launching happens while inactive; the first refresh comes after it.
    ApplicationState::shared().moveTo(AppState::Active);
    loop.run();
    loop.removeSource(source);
    return 0;
}

}  // namespace kit
