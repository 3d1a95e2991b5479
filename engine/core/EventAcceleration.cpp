// Acceleration events. Engine thread only.
#include "core/EventAcceleration.h"

namespace mosaic {

EventAcceleration::EventAcceleration(const Acceleration& acceleration)
    : Event(Type::ACCELERATION), _acc(acceleration) {}

}  // namespace mosaic
