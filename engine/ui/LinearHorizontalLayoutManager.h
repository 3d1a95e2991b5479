// Stacks the widget children of a horizontal layout in the order of its
// children list, by their linear parameters. Engine thread only.
#pragma once

#include "ui/LayoutManager.h"

namespace mosaic {
namespace ui {

class LinearHorizontalLayoutManager : public LayoutManager {
public:
    // Autoreleased; null when allocation fails.
    static LinearHorizontalLayoutManager* create();

    void doLayout(LayoutProtocol* layout) override;

protected:
    LinearHorizontalLayoutManager() = default;
};

}  // namespace ui
}  // namespace mosaic
