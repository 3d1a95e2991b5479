// The relative layout parameter. Engine thread only.
#include "ui/RelativeLayoutParameter.h"

#include <new>

namespace mosaic {
namespace ui {

RelativeLayoutParameter* RelativeLayoutParameter::create() {
    auto* parameter = new (std::nothrow) RelativeLayoutParameter();
    if (parameter) parameter->autorelease();
    return parameter;
}

// Goes through create, so the clone is autoreleased too and may be null.
LayoutParameter* RelativeLayoutParameter::createCloneInstance() { return create(); }

void RelativeLayoutParameter::copyProperties(LayoutParameter* source) {
    LayoutParameter::copyProperties(source);
    // A source of another kind leaves the alignment and names as they were. The placed flag is not
    // copied, since it belongs to a running layout pass.
    if (auto* relative = dynamic_cast<RelativeLayoutParameter*>(source)) {
        _align = relative->_align;
        _relativeName = relative->_relativeName;
        _relativeToWidgetName = relative->_relativeToWidgetName;
    }
}

}  // namespace ui
}  // namespace mosaic
