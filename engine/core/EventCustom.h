// An event with a name and an untyped pointer; reaches the custom listeners
// filed under that name. What the pointer means is agreed between sender and
// listeners; it is valid only during the synchronous dispatch, so listeners
// copy what they keep. Engine thread only.
#pragma once

#include <string>

#include "core/Event.h"

namespace mosaic {

class EventCustom : public Event {
public:
    explicit EventCustom(const std::string& eventName);

    const std::string& getEventName() const { return _eventName; }
    // Not owned.
    void* getUserData() const { return _userData; }
    void setUserData(void* userData) { _userData = userData; }

protected:
    void* _userData = nullptr;
    std::string _eventName;
};

}  // namespace mosaic
