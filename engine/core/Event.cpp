// Event base. Engine thread only.
#include "core/Event.h"

namespace mosaic {

Event::Event(Type type) : _type(type) {}

Event::~Event() {}

}  // namespace mosaic
