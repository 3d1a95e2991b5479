// Application state transitions and their notifications.
#include "kit/ApplicationState.h"

#include "kit/NotificationCenter.h"

namespace kit {

ApplicationState& ApplicationState::shared() {
    static ApplicationState state;
    return state;
}

void ApplicationState::step(AppState next) {
    const char* name = nullptr;
    if (_state == AppState::Active && next == AppState::Inactive) {
        name = kApplicationWillResignActive;
    } else if (_state == AppState::Inactive && next == AppState::Background) {
        name = kApplicationDidEnterBackground;
    } else if (_state == AppState::Background && next == AppState::Inactive) {
        name = kApplicationWillEnterForeground;
    } else if (_state == AppState::Inactive && next == AppState::Active) {
        name = kApplicationDidBecomeActive;
    }
    _state = next;
    if (name) {
        NotificationCenter::defaultCenter().post(name);
    }
}

void ApplicationState::moveTo(AppState state) {
    // Active and background are never neighbours: the way between them
    // always passes through inactive, as it does on a phone.
    if (_state != state && _state != AppState::Inactive && state != AppState::Inactive) {
        step(AppState::Inactive);
    }
    if (_state != state) {
        step(state);
    }
}

void ApplicationState::terminate() {
    if (_terminating) {
        return;
    }
    _terminating = true;
    NotificationCenter::defaultCenter().post(kApplicationWillTerminate);
}

void ApplicationState::reset(AppState state) {
    _state = state;
    _terminating = false;
}

}  // namespace kit
