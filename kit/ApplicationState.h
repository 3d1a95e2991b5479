// Whether the application is active (in front, taking input), inactive (in
// front but not taking input: another window has the focus) or in the
// background (minimised or hidden), and the notifications an application
// posts when it moves between them. The window event source moves it on
// focus and minimise events; tests move it by hand. Engine thread only.
#pragma once

namespace kit {

enum class AppState { Active, Inactive, Background };

class ApplicationState {
public:
    static ApplicationState& shared();

    AppState state() const { return _state; }

    // Moves to the state through the states between, posting on the default
    // notification centre what each step posts: active -> inactive "will
    // resign active", inactive -> background "did enter background",
    // background -> inactive "will enter foreground", inactive -> active "did
    // become active". Moving to the current state posts nothing.
    void moveTo(AppState state);

    // Posts "will terminate" the first time only.
    void terminate();
    bool isTerminating() const { return _terminating; }

    // Sets the state without posting anything (tests start from a known state).
    void reset(AppState state);

private:
    ApplicationState() = default;
    void step(AppState next);

    // An application starts inactive and becomes active once it has launched.
    AppState _state = AppState::Inactive;
    bool _terminating = false;
};

}  // namespace kit
