// Custom events. Engine thread only.
#include "core/EventCustom.h"

namespace mosaic {

EventCustom::EventCustom(const std::string& eventName) : Event(Type::CUSTOM), _eventName(eventName) {}

}  // namespace mosaic
