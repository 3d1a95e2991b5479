// A touch event: one phase (began, moved, ended, cancelled) of the touches
// that changed together. The GL view fills the phase and the touch list
// before it dispatches; the touches belong to the GL view and are not
// retained here. Engine thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Event.h"

namespace mosaic {

class Touch;

class EventTouch : public Event {
public:
    // The GL view never tracks more than this many touches at once.
    static const int MAX_TOUCHES = 15;

    enum class EventCode : int32_t { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELLED = 3 };

    EventTouch();

    EventCode getEventCode() const { return _eventCode; }
    void setEventCode(EventCode eventCode) { _eventCode = eventCode; }
    const std::vector<Touch*>& getTouches() const { return _touches; }
    void setTouches(const std::vector<Touch*>& touches) { _touches = touches; }
    void addTouch(Touch* touch) { _touches.push_back(touch); }

protected:
    EventCode _eventCode = EventCode::BEGAN;
    std::vector<Touch*> _touches;
};

}  // namespace mosaic
