// A touch listener that receives every touch of a phase in one call: the
// touches that no swallowing one-by-one listener took. Engine thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/EventListener.h"

namespace mosaic {

class Touch;

class EventListenerTouchAllAtOnce : public EventListener {
public:
    static const std::string LISTENER_ID;  // "__mo_touch_all_at_once"

    using TouchesCallback = std::function<void(const std::vector<Touch*>&, Event*)>;

    // Autoreleased, with every callback empty; null when it cannot be made.
    static EventListenerTouchAllAtOnce* create();

    // Available once any of the four callbacks is set.
    bool isAvailable() const override;
    EventListenerTouchAllAtOnce* clone() override;

    TouchesCallback onTouchesBegan;
    TouchesCallback onTouchesMoved;
    TouchesCallback onTouchesEnded;
    TouchesCallback onTouchesCancelled;

protected:
    EventListenerTouchAllAtOnce();
    bool init();
};

}  // namespace mosaic
