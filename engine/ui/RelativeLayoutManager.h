// Places the widget children of a relative layout against the layout or
// against named siblings, sweeping again for widgets whose sibling was not
// placed yet. Engine thread only.
#pragma once

#include "core/Vec2.h"
#include "core/Vector.h"
#include "ui/LayoutManager.h"
#include "ui/Widget.h"

namespace mosaic {
namespace ui {

class RelativeLayoutParameter;

class RelativeLayoutManager : public LayoutManager {
public:
    // Autoreleased; null when allocation fails.
    static RelativeLayoutManager* create();

    void doLayout(LayoutProtocol* layout) override;

protected:
    RelativeLayoutManager() = default;

    // Collects the widget children (retained) and clears their placed flags.
    void collectWidgets(LayoutProtocol* layout);
    // The first collected widget whose relative name is the one the widget
    // refers to; null when the name is empty or matches nobody.
    Widget* findRelativeWidget(const RelativeLayoutParameter* parameter);
    // The position before margins; false while the sibling is not placed.
    bool calculateFinalPosition(LayoutProtocol* layout, Widget* child, Vec2* position);
    void applyMargin(const RelativeLayoutParameter* parameter, Vec2* position);

    int _unplacedCount = 0;
    Vector<Widget*> _widgetChildren;
    Widget* _widget = nullptr;
    Vec2 _finalPosition;
    RelativeLayoutParameter* _relativeWidgetParameter = nullptr;
};

}  // namespace ui
}  // namespace mosaic
