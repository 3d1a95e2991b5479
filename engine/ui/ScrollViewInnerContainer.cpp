#include "ui/ScrollViewInnerContainer.h"

#include <new>

#include "core/Vector.h"
#include "ui/ScrollView.h"

namespace mosaic {
namespace ui {

ScrollViewInnerContainer* ScrollViewInnerContainer::create(ScrollView* owner) {
    auto* container = new (std::nothrow) ScrollViewInnerContainer(owner);
    if (!container) return nullptr;
    return autoreleaseIfInitialized(container, container->init());
}

void ScrollViewInnerContainer::removeChild(Node* child, bool cleanup) {
    if (!child || child->getParent() != this) {
        Layout::removeChild(child, cleanup);
        return;
    }
    // Alive until the scroll view has heard of it.
    child->retain();
    Layout::removeChild(child, cleanup);
    if (_owner && child->getParent() != this) _owner->onInnerContainerChildRemoved(child);
    child->release();
}

void ScrollViewInnerContainer::removeAllChildrenWithCleanup(bool cleanup) {
    // The copy keeps every child alive until the scroll view has heard of it.
    const Vector<Node*> children(getChildrenConst());
    Layout::removeAllChildrenWithCleanup(cleanup);
    if (!_owner) return;
    for (Node* child : children) {
        if (child->getParent() != this) _owner->onInnerContainerChildRemoved(child);
    }
}

}  // namespace ui
}  // namespace mosaic
