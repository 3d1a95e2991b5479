// What a widget inside a layout asks of the layout's manager: its margins and
// the kind of layout it is meant for. Widgets keep one parameter per kind and
// clone them with themselves. Engine thread only.
#pragma once

#include "core/Ref.h"
#include "ui/Margin.h"

namespace mosaic {
namespace ui {

class LayoutParameter : public Ref {
public:
    // 0 none, 1 linear, 2 relative: the key a widget files the parameter under.
    enum class Kind : int { NONE = 0, LINEAR = 1, RELATIVE = 2 };

    // A parameter of kind none; autoreleased, null when allocation fails.
    static LayoutParameter* create();

    ~LayoutParameter() override = default;
    // A new autoreleased parameter of the same class.
    virtual LayoutParameter* createCloneInstance();
    virtual void copyProperties(LayoutParameter* source);

    // createCloneInstance, then copyProperties (this) on it.
    LayoutParameter* clone();
    void setMargin(const Margin& margin) { _margin = margin; }
    const Margin& getMargin() const { return _margin; }
    Kind getParameterKind() const { return _kind; }

protected:
    LayoutParameter() = default;

    Margin _margin;
    Kind _kind = Kind::NONE;
};

// The interface through which layout managers read a child's parameter.
class LayoutParameterProtocol {
public:
    virtual ~LayoutParameterProtocol() = default;
    virtual LayoutParameter* getLayoutParameter() const = 0;
};

}  // namespace ui
}  // namespace mosaic
