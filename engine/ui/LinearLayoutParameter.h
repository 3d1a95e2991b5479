// The parameter of a widget inside a vertical or horizontal layout: margins
// and a gravity across the stacking axis. Engine thread only.
#pragma once

#include "ui/LayoutParameter.h"

namespace mosaic {
namespace ui {

class LinearLayoutParameter : public LayoutParameter {
public:
    enum class Gravity : int {
        NONE = 0,
        LEFT = 1,
        TOP = 2,
        RIGHT = 3,
        BOTTOM = 4,
        CENTER_VERTICAL = 5,
        CENTER_HORIZONTAL = 6
    };

    // Kind linear, gravity none; autoreleased, null when allocation fails.
    static LinearLayoutParameter* create();

    LayoutParameter* createCloneInstance() override;
    // The margin from any parameter, the gravity from a linear one.
    void copyProperties(LayoutParameter* source) override;

    void setGravity(Gravity gravity) { _gravity = gravity; }
    Gravity getGravity() const { return _gravity; }

protected:
    LinearLayoutParameter() { _kind = Kind::LINEAR; }

    Gravity _gravity = Gravity::NONE;
};

}  // namespace ui
}  // namespace mosaic
