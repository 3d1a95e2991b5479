// The linear layout parameter. Engine thread only.
#include "ui/LinearLayoutParameter.h"

#include <new>

namespace mosaic {
namespace ui {

// Makes linear parameters and copies them; the base clone calls createCloneInstance, then
// copyProperties, so both are overridden to keep the gravity.
LinearLayoutParameter* LinearLayoutParameter::create() {
    auto* parameter = new (std::nothrow) LinearLayoutParameter();
    if (parameter) parameter->autorelease();
    return parameter;
}

LayoutParameter* LinearLayoutParameter::createCloneInstance() { return create(); }

void LinearLayoutParameter::copyProperties(LayoutParameter* source) {
    LayoutParameter::copyProperties(source);
    // A source of another kind, or null, leaves the gravity as it was.
    if (auto* linear = dynamic_cast<LinearLayoutParameter*>(source)) _gravity = linear->_gravity;
}

}  // namespace ui
}  // namespace mosaic
