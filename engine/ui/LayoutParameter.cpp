// The base layout parameter: margins and kind. Engine thread only.
#include "ui/LayoutParameter.h"

#include <new>

namespace mosaic {
namespace ui {

LayoutParameter* LayoutParameter::create() {
    auto* parameter = new (std::nothrow) LayoutParameter();
    if (parameter) parameter->autorelease();
    return parameter;
}

LayoutParameter* LayoutParameter::createCloneInstance() { return create(); }

void LayoutParameter::copyProperties(LayoutParameter* source) {
    if (source) _margin = source->_margin;
}

LayoutParameter* LayoutParameter::clone() {
    LayoutParameter* copy = createCloneInstance();
    if (copy) copy->copyProperties(this);
    return copy;
}

}  // namespace ui
}  // namespace mosaic
