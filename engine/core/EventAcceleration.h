// One accelerometer sample and the event that carries it. The accelerometer
// driver builds the event from a copy of its latest sample. Engine thread
// only.
#pragma once

#include "core/Event.h"
#include "core/Ref.h"

namespace mosaic {

// In g along each device axis; the timestamp is in seconds.
class Acceleration : public Ref {
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

class EventAcceleration : public Event {
public:
    explicit EventAcceleration(const Acceleration& acceleration);

    // The event's own copy.
    Acceleration* getAcceleration() { return &_acc; }

protected:
    Acceleration _acc;
};

}  // namespace mosaic
