// Clipping-rectangle nodes: the scissor box from the node's world position
// and accumulated scale.
#include "core/ClippingRectangleNode.h"

#include <new>

#include "core/Director.h"
#include "platform/GLView.h"
#include "renderer/GL.h"
#include "renderer/Renderer.h"

namespace mosaic {

// A node whose init fails is deleted directly, since it has not been handed to the autorelease
// pool yet.
ClippingRectangleNode* ClippingRectangleNode::create(const Rect& clippingRegion) {
    auto* node = new (std::nothrow) ClippingRectangleNode();
    if (!node) return nullptr;
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->_clippingRegion = clippingRegion;
    node->autorelease();
    return node;
}

// Both callbacks capture this and the commands are members, so the node has to be alive when the
// renderer runs them.
ClippingRectangleNode::ClippingRectangleNode() {
    _beforeVisitCmdScissor.setCallback([this] { onBeforeVisitScissor(); });
    _afterVisitCmdScissor.setCallback([this] { onAfterVisitScissor(); });
}

// Runs when the renderer reaches the command, not during visit, so the box comes from the region,
// position and scales as they are at that moment.
void ClippingRectangleNode::onBeforeVisitScissor() {
    GLView* view = Director::getInstance()->getGLView();
    // Without a view there is no scissor box to set.
    if (!view) return;
    // The region is in the node's own coordinates, so its own scale counts as well as each
    // ancestor's. With a scale of 2 under a parent of 1.5, a width of 100 becomes 300.
    float scaleX = _scaleX;
    float scaleY = _scaleY;
    for (const Node* ancestor = _parent; ancestor; ancestor = ancestor->getParentConst()) {
        scaleX *= ancestor->getScaleX();
        scaleY *= ancestor->getScaleY();
    }
    // The origin goes through the full world transform, while the size below uses only the
    // multiplied scales.
    const Vec2 origin = convertToWorldSpace(_clippingRegion.origin);
    gl::Enable(GL_SCISSOR_TEST);
    view->setScissorInPoints(origin.x, origin.y, _clippingRegion.size.width * scaleX,
                             _clippingRegion.size.height * scaleY);
}

void ClippingRectangleNode::onAfterVisitScissor() { gl::Disable(GL_SCISSOR_TEST); }

void ClippingRectangleNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Set on every visit, so a global order changed since the last frame reaches both commands.
    _beforeVisitCmdScissor.setGlobalOrder(_globalZOrder);
    renderer->addCommand(&_beforeVisitCmdScissor);
    Node::visit(renderer, parentTransform, parentFlags);
    _afterVisitCmdScissor.setGlobalOrder(_globalZOrder);
    renderer->addCommand(&_afterVisitCmdScissor);
}

}  // namespace mosaic
