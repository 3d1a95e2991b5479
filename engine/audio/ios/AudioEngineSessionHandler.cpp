// Audio-session interruptions and application activation for the OpenAL
// back end.
#include "audio/ios/AudioEngineSessionHandler.h"

#include <AL/alc.h>

#include "audio/ios/AudioEngineImpl.h"
#include "audio/ios/AudioLog.h"
#include "core/Director.h"
#include "kit/AudioSession.h"

// Turns audio-session interruptions and application activation changes into switches of the
// current OpenAL context. Interruptions come through an observer registered at construction,
// activation changes through direct calls, and both end in the same function. What it does with
// one event depends on file-level flags left by earlier ones, so the order of delivery matters: a
// detach or re-attach is either done at once or left for the next activation change. The session
// is activated before the context is made current again, and the director is paused or resumed
// where the two kinds of event overlap.
#define AUDIO_LOG_TAG "AudioEngineImpl.cpp"

namespace mosaic {
namespace experimental {

const char* const AudioEngineSessionHandler::kInterruptionNotification =
    "AVAudioSessionInterruptionNotification";
const char* const AudioEngineSessionHandler::kDidBecomeActiveNotification =
    "UIApplicationDidBecomeActiveNotification";
const char* const AudioEngineSessionHandler::kWillResignActiveNotification =
    "UIApplicationWillResignActiveNotification";

namespace {

// These flags belong to the process, not to a handler, so a newly constructed handler carries on
// from whatever state they hold.
bool s_isAudioSessionInterrupted = false;
// Set when an interruption ends while the application is inactive; consumed by the next
// did-become-active.
bool s_resumeOnBecomingActive = false;
// Set when an interruption begins while the application is active; consumed by the next
// will-resign-active, which then detaches the context.
bool s_pauseOnResignActive = false;
// The application's state as the activation notifications report it; the
// application starts active.
bool s_applicationActive = true;

}  // namespace

AudioEngineSessionHandler::AudioEngineSessionHandler() {
    kit::AudioSession& session = kit::AudioSession::shared();
    _interruptionObserver = session.addInterruptionObserver([this](kit::AudioInterruption type) {
        // The cast relies on the kit's enumerators having the same numbers as the handler's
        // constants, 1 for began and 0 for ended.
        handleInterruption({kInterruptionNotification, static_cast<int>(type)});
    });
    if (!session.setCategory(kit::AudioSessionCategory::Ambient)) {
        ALOGE("Fail to set audio session.");
    }
}

AudioEngineSessionHandler::~AudioEngineSessionHandler() {
    // The observer's lambda captures this, so it must not outlive the handler.
    kit::AudioSession::shared().removeInterruptionObserver(_interruptionObserver);
}

bool AudioEngineSessionHandler::isInterrupted() { return s_isAudioSessionInterrupted; }

bool AudioEngineSessionHandler::isApplicationActive() { return s_applicationActive; }

void AudioEngineSessionHandler::resetFlags() {
    s_isAudioSessionInterrupted = false;
    s_resumeOnBecomingActive = false;
    s_pauseOnResignActive = false;
    s_applicationActive = true;
}

// Example: began (1) while active sets only the pause flag; resigning then detaches the context;
// ended (0) while inactive sets the resume flag; becoming active then activates the session and
// re-attaches the context.
void AudioEngineSessionHandler::handleInterruption(const Notification& notification) {
    kit::AudioSession& session = kit::AudioSession::shared();

    // Names are compared by content, so a caller's own string with the same text matches.
    if (notification.name == kInterruptionNotification) {
        if (notification.interruptionType == kInterruptionTypeBegan) {
            s_isAudioSessionInterrupted = true;
            if (!s_applicationActive) {
                ALOGD("AVAudioSessionInterruptionTypeBegan, application != "
                      "UIApplicationStateActive, alcMakeContextCurrent(nullptr)");
                alcMakeContextCurrent(nullptr);
            } else {
                ALOGD("AVAudioSessionInterruptionTypeBegan, application == "
                      "UIApplicationStateActive, pauseOnResignActive = true");
                s_pauseOnResignActive = true;
            }
        } else if (notification.interruptionType == kInterruptionTypeEnded) {
            s_isAudioSessionInterrupted = false;
            if (!s_applicationActive) {
                ALOGD("AVAudioSessionInterruptionTypeEnded, application != "
                      "UIApplicationStateActive, resumeOnBecomingActive = true");
                s_resumeOnBecomingActive = true;
            } else {
                ALOGD("AVAudioSessionInterruptionTypeEnded, application == "
                      "UIApplicationStateActive, alcMakeContextCurrent(s_ALContext)");
                int error = 0;
                if (!session.setActive(true, &error)) {
                    ALOGE("AVAudioSessionInterruptionTypeEnded, AVAudioSession setActive fail, %d",
                          error);
                    // Leaves the current context and the director as they were.
                    return;
                }
                alcMakeContextCurrent(AudioEngineImpl::getContext());
                Director* director = Director::getInstance();
                // Undoes the pause made below when the application became active during an
                // interruption.
                if (director->isPaused()) {
                    ALOGD("AVAudioSessionInterruptionTypeEnded, director was paused, try to "
                          "resume it.");
                    director->resume();
                }
            }
        }
        return;
    }

    if (notification.name == kWillResignActiveNotification) {
        ALOGD("UIApplicationWillResignActiveNotification");
        if (s_pauseOnResignActive) {
            s_pauseOnResignActive = false;
            ALOGD("UIApplicationWillResignActiveNotification, alcMakeContextCurrent(nullptr)");
            alcMakeContextCurrent(nullptr);
        }
        s_applicationActive = false;
        return;
    }

    if (notification.name == kDidBecomeActiveNotification) {
        s_applicationActive = true;
        ALOGD("UIApplicationDidBecomeActiveNotification");
        if (s_resumeOnBecomingActive) {
            s_resumeOnBecomingActive = false;
            ALOGD("UIApplicationDidBecomeActiveNotification, alcMakeContextCurrent(s_ALContext)");
            if (!session.setCategory(kit::AudioSessionCategory::Ambient)) {
                ALOGE("Fail to set audio session.");
                return;
            }
            int error = 0;
            if (!session.setActive(true, &error)) {
                ALOGE("UIApplicationDidBecomeActiveNotification, AVAudioSession setActive fail, "
                      "%d",
                      error);
                return;
            }
            alcMakeContextCurrent(AudioEngineImpl::getContext());
        } else if (s_isAudioSessionInterrupted) {
            ALOGD("Audio session is still interrupted, pause director!");
            // The context stays as it is here; the ended branch above re-attaches it and resumes
            // the director.
            Director::getInstance()->pause();
        }
    }
}

}  // namespace experimental
}  // namespace mosaic
