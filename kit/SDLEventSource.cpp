// SDL events turned into application states, touches, keys and text.
#include "kit/SDLEventSource.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "kit/AlertBox.h"
#include "kit/ApplicationState.h"
#include "kit/NotificationCenter.h"
#include "kit/ProcessGuards.h"
#include "kit/RunLoop.h"
#include "kit/TextInput.h"

namespace kit {

namespace {

// Finger ids of every touch device in one space; odd, so that none is the
// mouse's (0).
std::intptr_t fingerTouchId(SDL_TouchID device, SDL_FingerID finger) {
    const std::uint64_t mixed = std::uint64_t(device) * 0x9E3779B97F4A7C15ull ^ std::uint64_t(finger);
    return std::intptr_t(mixed | 1u);
}

}  // namespace

SDLEventSource& SDLEventSource::shared() {
    static SDLEventSource source;
    return source;
}

SDLEventSource::SDLEventSource() {
    // Each pointer reports once: no touches made from the mouse, no mouse
    // events made from touches.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
}

void SDLEventSource::attach(SDL_Window* window, InputHandler* handler) {
    if (!window || !handler) {
        return;
    }
    detach(handler);
    _attached.push_back({window, SDL_GetWindowID(window), handler, {}});
    if (!currentTextInput()->isActive()) {
        SDL_StopTextInput();
    }
}

bool SDLEventSource::watchControllers() {
    return SDL_WasInit(SDL_INIT_GAMECONTROLLER) || SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

void SDLEventSource::detach(InputHandler* handler) {
    _attached.erase(std::remove_if(_attached.begin(), _attached.end(),
                                   [handler](const Attached& a) { return a.handler == handler; }),
                    _attached.end());
}

SDLEventSource::Attached* SDLEventSource::find(std::uint32_t windowId) {
    for (Attached& view : _attached) {
        if (view.windowId == windowId) {
            return &view;
        }
    }
    // Events without a window (some touch devices) go to the only view.
    return _attached.size() == 1 ? &_attached.front() : nullptr;
}

void SDLEventSource::pump() {
    // A request to end (SIGTERM, SIGINT, or a hang-up: the terminal or
    // session went away) ends the application as closing the window does.
    if (takeEndRequest()) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        handle(quit);
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        handle(event);
    }
}

void SDLEventSource::dropInputHeldByBox() {
    // The touches down as the box came are over, whether or not their
    // release came while it was up.
    cancelTouches();
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_KEYDOWN, SDL_MOUSEWHEEL) > 0 ||
           SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FINGERDOWN, SDL_FINGERMOTION) > 0) {
        holdUnderBox(event);
    }
}

void SDLEventSource::holdUnderBox(const SDL_Event& event) {
    // A message box is modal over the game, as the platform's alert is:
    // nothing under it takes a touch or a key until the player has
    // dismissed it, and a touch it came over is gone.
    cancelTouches();
    if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_FINGERDOWN) ++_heldPresses;
}

void SDLEventSource::touch(Attached& view, TouchPhase phase, const TouchPoint& point) {
    if (phase == TouchPhase::Began) {
        view.down[point.id] = point;
    } else if (!view.down.count(point.id)) {
        return;
    } else if (phase == TouchPhase::Moved) {
        view.down[point.id] = point;
    } else {
        view.down.erase(point.id);
    }
    view.handler->touches(phase, {point});
}

void SDLEventSource::cancelTouches() {
    for (Attached& view : _attached) {
        if (view.down.empty()) {
            continue;
        }
        std::vector<TouchPoint> points;
        for (const auto& entry : view.down) {
            points.push_back(entry.second);
        }
        view.down.clear();
        view.handler->touches(TouchPhase::Cancelled, points);
    }
}

void SDLEventSource::windowEvent(const SDL_Event& event) {
    ApplicationState& app = ApplicationState::shared();
    switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            app.moveTo(AppState::Active);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // A touch cannot go on in a window that no longer has the input.
            cancelTouches();
            if (app.state() == AppState::Active) {
                app.moveTo(AppState::Inactive);
            }
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            cancelTouches();
            app.moveTo(AppState::Background);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            if (app.state() == AppState::Background) {
                Attached* view = find(event.window.windowID);
                const bool focused = view && (SDL_GetWindowFlags(view->window) & SDL_WINDOW_INPUT_FOCUS);
                app.moveTo(focused ? AppState::Active : AppState::Inactive);
            }
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (Attached* view = find(event.window.windowID)) {
                view->handler->layoutChanged();
            }
            break;
        default:
            break;
    }
}

void SDLEventSource::keyEvent(const SDL_Event& event) {
    Attached* view = find(event.key.windowID);
    if (!view) {
        return;
    }
    const bool pressed = event.type == SDL_KEYDOWN;
    const SDL_Keycode key = event.key.keysym.sym;
    if (key == SDLK_ESCAPE || key == SDLK_AC_BACK) {
        if (!event.key.repeat) {
            view->handler->backKey(pressed);
        }
        return;
    }
    if (!pressed || !currentTextInput()->isActive()) {
        return;
    }
    // Keys that type nothing themselves but edit the text, held down to
    // repeat as on an on-screen keyboard.
    if (key == SDLK_BACKSPACE) {
        view->handler->deleteBackward();
    } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        view->handler->insertText("\n");
    }
}

void SDLEventSource::controllerEvent(const SDL_Event& event) {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    if (event.type == SDL_CONTROLLERDEVICEADDED) {
        // An added event carries the device's index, valid until the next
        // pump of SDL's devices; a controller gone meanwhile has no id.
        // A mapping added for a controller already there announces it again.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(event.cdevice.which);
        if (id < 0 || _controllers.count(id)) return;
        const char* name = SDL_GameControllerNameForIndex(event.cdevice.which);
        _controllers[id] = name ? name : "";
        center.post(Notification{kControllerDidConnect, GameControllerInfo{_controllers[id]}});
    } else {
        auto found = _controllers.find(event.cdevice.which);
        if (found == _controllers.end()) return;
        const GameControllerInfo controller{found->second};
        _controllers.erase(found);
        center.post(Notification{kControllerDidDisconnect, controller});
    }
}

bool SDLEventSource::isInput(std::uint32_t type) {
    switch (type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
        case SDL_TEXTEDITING:
            return true;
        default:
            return false;
    }
}

void SDLEventSource::handle(const SDL_Event& event) {
    if (isInput(event.type) && currentAlertBox()->isShowing()) {
        holdUnderBox(event);
        return;
    }
    switch (event.type) {
        case SDL_QUIT:
            cancelTouches();
            ApplicationState::shared().terminate();
            RunLoop::main().stop();
            break;
        case SDL_WINDOWEVENT:
            windowEvent(event);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT) {
                if (Attached* view = find(event.button.windowID)) {
                    touch(*view, event.type == SDL_MOUSEBUTTONDOWN ? TouchPhase::Began : TouchPhase::Ended,
                          {kMouseTouchId, float(event.button.x), float(event.button.y)});
                }
            }
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which != SDL_TOUCH_MOUSEID && (event.motion.state & SDL_BUTTON_LMASK)) {
                if (Attached* view = find(event.motion.windowID)) {
                    touch(*view, TouchPhase::Moved, {kMouseTouchId, float(event.motion.x), float(event.motion.y)});
                }
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            Attached* view = find(event.tfinger.windowID);
            if (!view) {
                break;
            }
            int width = 0;
            int height = 0;
            SDL_GetWindowSize(view->window, &width, &height);
            // Finger positions come normalised to the window.
            TouchPoint point{fingerTouchId(event.tfinger.touchId, event.tfinger.fingerId),
                             event.tfinger.x * float(width), event.tfinger.y * float(height), event.tfinger.pressure,
                             1.0f};
            const TouchPhase phase = event.type == SDL_FINGERDOWN     ? TouchPhase::Began
                                     : event.type == SDL_FINGERMOTION ? TouchPhase::Moved
                                                                      : TouchPhase::Ended;
            touch(*view, phase, point);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            keyEvent(event);
            break;
        case SDL_TEXTINPUT:
            if (currentTextInput()->isActive()) {
                if (Attached* view = find(event.text.windowID)) {
                    view->handler->insertText(event.text.text);
                }
            }
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
            controllerEvent(event);
            break;
        case SDL_TEXTEDITING:
            if (currentTextInput()->isActive()) {
                if (Attached* view = find(event.edit.windowID)) {
                    view->handler->setMarkedText(event.edit.text);
                }
            }
            break;
        default:
            break;
    }
}

}  // namespace kit
