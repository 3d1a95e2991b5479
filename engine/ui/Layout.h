// The container widget. This first form is what the game's plain layouts
// need (an invisible, sizeable, clickable rectangle anchored at its lower
// left corner) plus the clipping flag that widgets inside consult when they
// are hit; clipped drawing, backgrounds, layout types and focus navigation
// are still to come. Engine thread only.
#pragma once

#include "ui/Widget.h"

namespace mosaic {
namespace ui {

class Layout : public Widget {
public:
    static ObjectFactory::TypeRecord typeRecord;  // "Layout"

    // Autoreleased; null when allocation or init fails.
    static Layout* create();

    // --- Virtual operations, in slot order after the widget's ---
    virtual void setClippingEnabled(bool enabled) { _clippingEnabled = enabled; }
    virtual bool isClippingEnabled() const { return _clippingEnabled; }

    // --- Widget operations ---
    // "Layout".
    std::string describe() const override;
    bool init() override;
    Widget* createCloneInstance() override;
    void copySubclassProperties(Widget* source) override;

protected:
    Layout() = default;

    bool _clippingEnabled = false;
};

}  // namespace ui
}  // namespace mosaic
