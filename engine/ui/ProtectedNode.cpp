// The protected child list and its share in the node's life cycle, drawing,
// colour and opacity. Engine thread only.
#include "ui/ProtectedNode.h"

#include "core/Director.h"
#include "core/Log.h"

namespace mosaic {

namespace {

// Calls fn on each protected child still held by node, over a copy: a
// life-cycle callback may add or remove protected children.
template <class Fn>
void forEachProtectedChild(const Node* node, const Vector<Node*>& children, Fn fn) {
    // Returning early avoids building a copy for a node that has no protected children.
    if (children.empty()) return;
    const Vector<Node*> copy(children);
    for (Node* child : copy) {
        // The copy may still hold a child that an earlier callback removed. Its parent is then no
        // longer this node, so it is passed over.
        if (child->getParentConst() == node) fn(child);
    }
}

}  // namespace

// Children that others still hold must not keep a parent pointer to a destroyed node, so each one
// is exited if need be, cleaned up and detached here.
ProtectedNode::~ProtectedNode() { removeAllProtectedChildrenWithCleanup(true); }

// --- Protected children ---

void ProtectedNode::addProtectedChild(Node* child) {
    // The callee tests for null as well, but the arguments of the call below already read the
    // child, so the test has to come first.
    if (!child) {
        log("ProtectedNode::addProtectedChild error: child is nullptr");
        return;
    }
    addProtectedChildWithTag(child, child->getLocalZOrder(), child->getTag());
}

void ProtectedNode::addProtectedChildWithZOrder(Node* child, int localZOrder) {
    if (!child) {
        log("ProtectedNode::addProtectedChild error: child is nullptr");
        return;
    }
    addProtectedChildWithTag(child, localZOrder, child->getTag());
}

void ProtectedNode::addProtectedChildWithTag(Node* child, int localZOrder, int tag) {
    if (!child) {
        log("ProtectedNode::addProtectedChild error: child is nullptr");
        return;
    }
    // A second parent would leave the first one holding a child that points
    // elsewhere; adopting an ancestor would make the tree a loop.
    if (child->getParentConst()) {
        log("ProtectedNode::addProtectedChild error: child already has a parent");
        return;
    }
    // The walk starts at this node, so adding a node to itself is refused too. An ancestor that
    // has a parent was already turned away above, which leaves the parentless root for this loop
    // to catch.
    for (const Node* node = this; node; node = node->getParentConst()) {
        if (node == child) {
            log("ProtectedNode::addProtectedChild error: child is this node or one of its ancestors");
            return;
        }
    }

    if (_protectedChildren.empty()) _protectedChildren.reserve(4);
    // Nothing is sorted on insertion. The flag defers that to the next sortAllProtectedChildren,
    // so adding several children in a row costs one sort.
    _reorderProtectedChildDirty = true;
    _protectedChildren.pushBack(child);
    child->setLocalZOrder(localZOrder);
    child->setTag(tag);
    child->setGlobalZOrder(_globalZOrder);
    child->setParent(this);
    // The insertion order breaks ties between children of equal z-order, so the newcomer is drawn
    // after those already there.
    child->assignInsertionOrder();

    // A running node has already had its own enter callbacks, so the child catches up here, in the
    // same order. This comes after setParent, so the callbacks can see the parent.
    if (_running) {
        child->onEnter();
        if (_transitionFinished) child->onEnterTransitionDidFinish();
    }
    if (_cascadeColorEnabled) updateCascadeColor();
    if (_cascadeOpacityEnabled) updateCascadeOpacity();
}

Node* ProtectedNode::getProtectedChildByTag(int tag) {
    // With duplicate tags the first in list order wins, and a sort may change which one that is.
    for (Node* child : _protectedChildren) {
        if (child && child->getTag() == tag) return child;
    }
    return nullptr;
}

void ProtectedNode::removeProtectedChild(Node* child, bool cleanup) {
    if (_protectedChildren.empty() || !child || !_protectedChildren.contains(child)) return;
    // Its exit callbacks may drop the last other reference.
    child->retain();
    // The exit callbacks and the cleanup run while the child is still listed and still has its
    // parent; it is detached only afterwards.
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) child->cleanup();
    // A callback may have removed it already.
    const std::ptrdiff_t index = _protectedChildren.getIndex(child);
    if (index >= 0) {
        child->setParent(nullptr);
        _protectedChildren.erase(static_cast<size_t>(index));
    }
    // Balances the retain above. This may destroy the child, so nothing may touch it after this
    // line.
    child->release();
}

void ProtectedNode::removeProtectedChildByTag(int tag, bool cleanup) {
    if (Node* child = getProtectedChildByTag(tag)) removeProtectedChild(child, cleanup);
}

void ProtectedNode::removeAllProtectedChildren() { removeAllProtectedChildrenWithCleanup(true); }

void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup) {
    if (_protectedChildren.empty()) return;
    // The list is taken first, so callbacks that add or remove protected
    // children work on a list this walk no longer reads.
    Vector<Node*> children;
    // After the swap the member list is empty, so a callback that calls removeProtectedChild on
    // one of these children returns at once and the child does not exit twice. A child added by a
    // callback lands in the member list and survives this call.
    std::swap(children, _protectedChildren);
    for (Node* child : children) {
        if (_running) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup) child->cleanup();
        if (child->getParentConst() == this) child->setParent(nullptr);
    }
}

void ProtectedNode::reorderProtectedChild(Node* child, int localZOrder) {
    if (!child) return;
    // Only the keys change here; the list itself moves at the next sort. With A, B and C all at
    // zero, reordering A to zero gives B, C, A.
    _reorderProtectedChildDirty = true;
    child->assignInsertionOrder();
    child->setLocalZOrder(localZOrder);
}

void ProtectedNode::sortAllProtectedChildren() {
    // Adding and reordering set the flag. Removal does not need to, since taking an element out
    // leaves the rest in order.
    if (!_reorderProtectedChildDirty) return;
    sortNodesByOrderKey(_protectedChildren.begin(), _protectedChildren.end());
    _reorderProtectedChildDirty = false;
}

// --- Life cycle ---

void ProtectedNode::onEnter() {
    Node::onEnter();
    forEachProtectedChild(this, _protectedChildren, [](Node* child) { child->onEnter(); });
}

void ProtectedNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    forEachProtectedChild(this, _protectedChildren, [](Node* child) { child->onEnterTransitionDidFinish(); });
}

void ProtectedNode::onExitTransitionDidStart() {
    Node::onExitTransitionDidStart();
    forEachProtectedChild(this, _protectedChildren, [](Node* child) { child->onExitTransitionDidStart(); });
}

void ProtectedNode::onExit() {
    Node::onExit();
    forEachProtectedChild(this, _protectedChildren, [](Node* child) { child->onExit(); });
}

void ProtectedNode::cleanup() {
    Node::cleanup();
    forEachProtectedChild(this, _protectedChildren, [](Node* child) { child->cleanup(); });
}

// --- Drawing ---

void ProtectedNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // An invisible node skips its whole subtree, and its lists stay unsorted until it is visited
    // while visible.
    if (!_visible) return;
    bool drawable = false;
    const uint32_t flags = prepareVisitTransform(parentTransform, parentFlags, &drawable);

    Director* director = Director::getInstance();
    // The push must be matched by the pop below, or the nodes visited later would start from this
    // node's matrix. A new return between the two would break that.
    director->pushMatrix(Director::MatrixStackType::MODELVIEW);
    director->loadMatrix(Director::MatrixStackType::MODELVIEW, _modelViewTransform);

    visitInZOrder(renderer, flags, drawable);
    director->popMatrix(Director::MatrixStackType::MODELVIEW);
}

void ProtectedNode::visitInZOrder(Renderer* renderer, uint32_t flags, bool drawable) {
    // Both lists must be sorted before the loops, because each of the first two stops at the first
    // child whose z-order is not negative.
    sortAllChildren();
    sortAllProtectedChildren();

    // Indexes, re-read each step: a visit that changes a list must not leave
    // these loops reading freed storage.
    size_t i = 0;
    // The index outlives its loop: it marks where the last loop resumes. With ordinary children at
    // -1 and 2 it stops at 1, the child at 2 being visited after everything else.
    for (; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (child->getLocalZOrder() >= 0) break;
        child->visit(renderer, _modelViewTransform, flags);
    }
    size_t j = 0;
    for (; j < _protectedChildren.size(); ++j) {
        Node* child = _protectedChildren.at(j);
        if (child->getLocalZOrder() >= 0) break;
        child->visit(renderer, _modelViewTransform, flags);
    }
    if (drawable) draw(renderer, _modelViewTransform, flags);
    for (; j < _protectedChildren.size(); ++j) _protectedChildren.at(j)->visit(renderer, _modelViewTransform, flags);
    for (; i < _children.size(); ++i) _children.at(i)->visit(renderer, _modelViewTransform, flags);
}

void ProtectedNode::setGlobalZOrder(float globalZOrder) {
    Node::setGlobalZOrder(globalZOrder);
    // Protected children share the node's global z-order, which addProtectedChildWithTag also
    // gives to each newcomer.
    for (Node* child : _protectedChildren) child->setGlobalZOrder(globalZOrder);
}

void ProtectedNode::setCameraMask(unsigned short mask, bool applyToChildren) {
    Node::setCameraMask(mask, applyToChildren);
    if (applyToChildren) {
        for (Node* child : _protectedChildren) child->setCameraMask(mask, true);
    }
}

// --- Colour and opacity ---

void ProtectedNode::updateDisplayedOpacity(uint8_t parentOpacity) {
    // The product is scaled back to 0 to 255 and truncated: 128 under a parent at 128 gives 64.25,
    // stored as 64. It starts from the real opacity, so repeated updates do not add up.
    _displayedOpacity = static_cast<uint8_t>(_realOpacity * parentOpacity / 255.0);
    updateColor();
    if (_cascadeOpacityEnabled) {
        for (Node* child : _children) child->updateDisplayedOpacity(_displayedOpacity);
    }
    for (Node* child : _protectedChildren) child->updateDisplayedOpacity(_displayedOpacity);
}

void ProtectedNode::updateDisplayedColor(const Color3B& parentColor) {
    // Each channel is scaled on its own, as opacity is: 200 under a parent channel of 100 gives
    // 78.
    _displayedColor.r = static_cast<uint8_t>(_realColor.r * parentColor.r / 255.0);
    _displayedColor.g = static_cast<uint8_t>(_realColor.g * parentColor.g / 255.0);
    _displayedColor.b = static_cast<uint8_t>(_realColor.b * parentColor.b / 255.0);
    updateColor();
    if (_cascadeColorEnabled) {
        for (Node* child : _children) child->updateDisplayedColor(_displayedColor);
    }
    for (Node* child : _protectedChildren) child->updateDisplayedColor(_displayedColor);
}

void ProtectedNode::disableCascadeOpacity() {
    _displayedOpacity = _realOpacity;
    // 255 is the neutral factor in the formula of updateDisplayedOpacity: a child at 128 gets 128
    // * 255 / 255 and shows its own opacity again.
    for (Node* child : _children) child->updateDisplayedOpacity(255);
    for (Node* child : _protectedChildren) child->updateDisplayedOpacity(255);
}

void ProtectedNode::disableCascadeColor() {
    // White is the neutral parent colour, as 255 is for opacity, so children return to their own
    // colours.
    for (Node* child : _children) child->updateDisplayedColor(Color3B::WHITE);
    for (Node* child : _protectedChildren) child->updateDisplayedColor(Color3B::WHITE);
}

}  // namespace mosaic
