// The container widget's first form. Engine thread only.
#include "ui/Layout.h"

#include <new>

namespace mosaic {
namespace ui {

ObjectFactory::TypeRecord Layout::typeRecord("Layout", +[]() -> Ref* { return Layout::create(); });

Layout* Layout::create() {
    auto* layout = new (std::nothrow) Layout();
    if (!layout) return nullptr;
    if (!layout->init()) {
        delete layout;
        return nullptr;
    }
    layout->autorelease();
    return layout;
}

std::string Layout::describe() const { return "Layout"; }

bool Layout::init() {
    if (!Widget::init()) return false;
    setUseRendererSize(false);
    setContentSize(Size::ZERO);
    setAnchorPoint(Vec2::ZERO);
    return true;
}

Widget* Layout::createCloneInstance() { return Layout::create(); }

void Layout::copySubclassProperties(Widget* source) {
    if (auto* layout = dynamic_cast<Layout*>(source)) setClippingEnabled(layout->isClippingEnabled());
}

}  // namespace ui
}  // namespace mosaic
