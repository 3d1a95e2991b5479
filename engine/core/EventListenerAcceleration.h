// An accelerometer listener: onAccelerationEvent receives each sample. It is
// available even with an empty callback; such a listener is simply never
// called. Engine thread only.
#pragma once

#include <functional>
#include <string>

#include "core/EventAcceleration.h"
#include "core/EventListener.h"

namespace mosaic {

class EventListenerAcceleration : public EventListener {
public:
    static const std::string LISTENER_ID;  // "__mo_acceleration"

    using AccelerationCallback = std::function<void(Acceleration*, Event*)>;

    // Autoreleased; null when it cannot be made.
    static EventListenerAcceleration* create(const AccelerationCallback& callback);

    bool isAvailable() const override;
    EventListenerAcceleration* clone() override;

    AccelerationCallback onAccelerationEvent;

protected:
    EventListenerAcceleration();
    bool init(const AccelerationCallback& callback);
};

}  // namespace mosaic
