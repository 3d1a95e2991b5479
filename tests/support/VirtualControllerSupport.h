// A game controller plugged in and out without hardware: SDL's virtual
// joystick, of the game-controller kind, so SDL reports its arrival and
// removal as it does a real one's. For the tests of the controller
// notifications. Test thread only.
#pragma once

#include <SDL2/SDL.h>

#include <string>

namespace testsupport {

class VirtualController {
public:
    // Plugged in; SDL reports it on the next pump of its events. A name
    // of the test's own keeps it apart from real controllers the machine
    // may have.
    explicit VirtualController(const std::string& name) : _name(name) {
        SDL_VirtualJoystickDesc pad{};
        pad.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        pad.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        pad.naxes = SDL_CONTROLLER_AXIS_MAX;
        pad.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        pad.name = _name.c_str();
        _index = SDL_JoystickAttachVirtualEx(&pad);
    }
    ~VirtualController() { unplug(); }
    VirtualController(const VirtualController&) = delete;
    VirtualController& operator=(const VirtualController&) = delete;

    bool plugged() const { return _index >= 0; }
    // SDL reports the removal on the next pump.
    bool unplug() {
        if (_index < 0) return false;
        const bool done = SDL_JoystickDetachVirtual(_index) == 0;
        _index = -1;
        return done;
    }

private:
    std::string _name;
    int _index = -1;
};

}  // namespace testsupport
