// The base of the objects that place a layout's widget children from their
// layout parameters; one is made for every layout pass. Engine thread only.
#pragma once

#include "core/Ref.h"

namespace mosaic {
namespace ui {

class LayoutProtocol;

class LayoutManager : public Ref {
public:
    ~LayoutManager() override = default;
    virtual void doLayout(LayoutProtocol* layout) = 0;
};

}  // namespace ui
}  // namespace mosaic
