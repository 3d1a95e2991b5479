// Listener base. Engine thread only.
#include "core/EventListener.h"

namespace mosaic {

// Holds the state every listener kind shares; init stores the callback and id, then leaves the
// listener enabled, not paused and unregistered until the dispatcher takes it.
EventListener::EventListener() {}

EventListener::~EventListener() {}

bool EventListener::init(Type type, const std::string& listenerID, const std::function<void(Event*)>& callback) {
    _onEvent = callback;
    _type = type;
    _listenerID = listenerID;
    _isRegistered = false;
    _paused = false;
    _isEnabled = true;
    return true;
}

bool EventListener::isAvailable() const { return _onEvent != nullptr; }

}  // namespace mosaic
