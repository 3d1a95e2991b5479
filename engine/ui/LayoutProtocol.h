// What a layout manager sees of the layout it places children in: the size
// to fill, the children, and the pass itself. Engine thread only.
#pragma once

#include "core/Geometry.h"
#include "core/Vector.h"

namespace mosaic {

class Node;

namespace ui {

class LayoutManager;

class LayoutProtocol {
public:
    virtual ~LayoutProtocol() = default;
    virtual LayoutManager* createLayoutManager() = 0;
    virtual Size getLayoutContentSize() const = 0;
    virtual const Vector<Node*>& getLayoutElements() const = 0;
    virtual void doLayout() = 0;
};

}  // namespace ui
}  // namespace mosaic
