// Follows audio-session interruptions and the application's activation, and
// detaches the OpenAL context (no context current) while the session is
// interrupted, re-attaching it when the session is active again. Made by the
// OpenAL back end's init. Engine thread only: interruptions and application
// notifications are delivered there.
#pragma once

#include <string>

namespace mosaic {
namespace experimental {

class AudioEngineSessionHandler {
public:
    static const char* const kInterruptionNotification;      // "AVAudioSessionInterruptionNotification"
    static const char* const kDidBecomeActiveNotification;   // "UIApplicationDidBecomeActiveNotification"
    static const char* const kWillResignActiveNotification;  // "UIApplicationWillResignActiveNotification"

    // Interruption types as the notification carries them.
    static const int kInterruptionTypeEnded = 0;
    static const int kInterruptionTypeBegan = 1;

    struct Notification {
        std::string name;
        int interruptionType = -1;  // interruption notifications only
    };

    // Observes the shared audio session's interruptions and sets the ambient
    // category.
    AudioEngineSessionHandler();
    ~AudioEngineSessionHandler();
    AudioEngineSessionHandler(const AudioEngineSessionHandler&) = delete;
    AudioEngineSessionHandler& operator=(const AudioEngineSessionHandler&) = delete;

    // The application layer forwards its will-resign-active and
    // did-become-active notifications here; interruptions arrive by
    // themselves.
    void handleInterruption(const Notification& notification);

    // The process-wide flags, for diagnostics and tests.
    static bool isInterrupted();
    static bool isApplicationActive();
    // Puts the flags back to their start-up values (tests).
    static void resetFlags();

private:
    int _interruptionObserver = 0;
};

}  // namespace experimental
}  // namespace mosaic
