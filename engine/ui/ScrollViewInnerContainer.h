// The scroll view's inner container: the plain layout that holds the content
// and moves under the view. It tells its scroll view when a child leaves it,
// whatever took the child out (the view's removeChild, the container's, or
// the child's own removeFromParent), so that a list view's items always are
// the container's children. Engine thread only.
#pragma once

#include "ui/Layout.h"

namespace mosaic {
namespace ui {

class ScrollView;

class ScrollViewInnerContainer : public Layout {
public:
    // Autoreleased; null when allocation or init fails. owner is not retained.
    static ScrollViewInnerContainer* create(ScrollView* owner);
    // The scroll view is going away: nothing more reaches it.
    void forgetOwner() { _owner = nullptr; }

    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

private:
    explicit ScrollViewInnerContainer(ScrollView* owner) : _owner(owner) {}

    ScrollView* _owner;
};

}  // namespace ui
}  // namespace mosaic
