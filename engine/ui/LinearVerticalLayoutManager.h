// Stacks the widget children of a vertical layout in the order of its
// children list, by their linear parameters. Engine thread only.
#pragma once

#include "ui/LayoutManager.h"

namespace mosaic {
namespace ui {

class LinearVerticalLayoutManager : public LayoutManager {
public:
    // Autoreleased; null when allocation fails.
    static LinearVerticalLayoutManager* create();

    void doLayout(LayoutProtocol* layout) override;

protected:
    LinearVerticalLayoutManager() = default;
};

}  // namespace ui
}  // namespace mosaic
